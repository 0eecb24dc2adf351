#include "speech/SpeechPackPath.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillbeat
{
namespace
{
const char* const kNotRegularFile = "Speech pack must be a readable regular file, not a link or device.";
const char* const kSizeOutsideLimit = "Speech pack file size is outside the supported limit.";
const char* const kShortRead = "Speech pack could not be read completely.";
const char* const kChangedWhileReading = "Speech pack changed while reading.";

// Closes the descriptor on every path out of the read.
struct FileDescriptor
{
    explicit FileDescriptor (int fdToOwn) : fd (fdToOwn) {}
    ~FileDescriptor ()
    {
        if (fd >= 0)
            ::close (fd);
    }
    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;
    int fd;
};

bool sameSizeAndTime (const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

ssize_t readRetrying (int fd, void* buffer, std::size_t bytes)
{
    for (;;)
    {
        const auto got = ::read (fd, buffer, bytes);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

juce::File fileFromLoaderName (const char* name)
{
    // The loader names the main program by how it was started, which may be relative: ask the kernel.
    if (name != nullptr && name[0] == '/')
        return juce::File (juce::CharPointer_UTF8 (name));

    char target[4096] = {};
    const auto length = ::readlink ("/proc/self/exe", target, sizeof (target) - 1);
    if (length > 0)
        return juce::File (juce::String::fromUTF8 (target, static_cast<int> (length)));

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}
} // namespace

juce::File currentModuleFile ()
{
    Dl_info info{};
    if (::dladdr (reinterpret_cast<const void*> (&currentModuleFile), &info) != 0)
        return fileFromLoaderName (info.dli_fname);
    return fileFromLoaderName (nullptr);
}

juce::File speechPackPath ()
{
    return currentModuleFile ()
        .getParentDirectory ()
        .getParentDirectory ()
        .getChildFile ("Resources")
        .getChildFile ("speech.pak");
}

std::optional<std::vector<std::uint8_t>> readSpeechPackFile (const juce::File& file, juce::String& error,
                                                             const std::function<void ()>& afterEachPiece)
{
    error.clear ();
    // O_NONBLOCK keeps a FIFO from stalling the open; it is refused as not regular right after.
    FileDescriptor handle (
        ::open (file.getFullPathName ().toRawUTF8 (), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat before
    {
    };
    if (handle.fd < 0 || ::fstat (handle.fd, &before) != 0 || !S_ISREG (before.st_mode))
    {
        error = kNotRegularFile;
        return std::nullopt;
    }

    if (before.st_size < kSpeechPackMinFileBytes || before.st_size > kSpeechPackMaxFileBytes)
    {
        error = kSizeOutsideLimit;
        return std::nullopt;
    }

    ::posix_fadvise (handle.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    const auto size = static_cast<std::size_t> (before.st_size);
    std::vector<std::uint8_t> bytes (size);
    for (std::size_t done = 0; done < size;)
    {
        const auto got =
            readRetrying (handle.fd, bytes.data () + done, std::min (kSpeechPackReadPieceBytes, size - done));
        if (got <= 0)
        {
            error = kShortRead;
            return std::nullopt;
        }
        done += static_cast<std::size_t> (got);
        if (afterEachPiece)
            afterEachPiece ();
    }

    std::uint8_t extra = 0;
    struct stat after
    {
    };
    if (readRetrying (handle.fd, &extra, 1) != 0 || ::fstat (handle.fd, &after) != 0 ||
        !sameSizeAndTime (before, after))
    {
        error = kChangedWhileReading;
        return std::nullopt;
    }

    return bytes;
}

} // namespace quillbeat
