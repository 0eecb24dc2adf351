#include "common/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace quillbeat
{
namespace
{
constexpr int kNameAttempts = 8;
// A long file is handed to the disk as it is written, so the sync before the rename waits for its tail only.
constexpr juce::int64 kWritebackBytes = 8 << 20;

// Writes straight to a descriptor of its own, so the stream can never open a different file than the one
// that was created exclusively.
class DescriptorOutputStream final : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream (int fdToOwn) : fd (fdToOwn) {}
    ~DescriptorOutputStream () override { ::close (fd); }

    void flush () override { ::fsync (fd); }

    bool setPosition (juce::int64 newPosition) override
    {
        if (::lseek (fd, static_cast<off_t> (newPosition), SEEK_SET) != static_cast<off_t> (newPosition))
            return false;
        position = newPosition;
        return true;
    }

    juce::int64 getPosition () override { return position; }

    bool write (const void* data, size_t bytes) override
    {
        const auto* p = static_cast<const char*> (data);
        while (bytes > 0)
        {
            const auto written = ::write (fd, p, bytes);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            p += written;
            bytes -= static_cast<size_t> (written);
            position += written;
        }
        startWriteback ();
        return true;
    }

private:
    void startWriteback ()
    {
#if defined(__linux__)
        if (position - writebackFrom < kWritebackBytes)
            return;
        // Starts the disk on what was written without waiting for it; a failure here only leaves it to the sync.
        ::sync_file_range (fd, writebackFrom, position - writebackFrom, SYNC_FILE_RANGE_WRITE);
        writebackFrom = position;
#endif
    }

    int fd;
    juce::int64 position = 0;
    juce::int64 writebackFrom = 0;
};

juce::String randomSuffix ()
{
    std::random_device source;
    std::uniform_int_distribution<unsigned long long> pick;
    return juce::String::toHexString (static_cast<juce::int64> (pick (source)));
}
} // namespace

ReplacementFile::ReplacementFile (const juce::File& targetFile) : target (targetFile)
{
    const auto folder = target.getParentDirectory ();
    for (int attempt = 0; attempt < kNameAttempts && descriptor < 0 && target != juce::File (); ++attempt)
    {
        temporary = folder.getChildFile ("." + target.getFileName () + "." + randomSuffix () + ".partial");
        descriptor = ::open (temporary.getFullPathName ().toRawUTF8 (),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    if (descriptor < 0)
        temporary = juce::File ();
}

ReplacementFile::~ReplacementFile ()
{
    discard ();
}

void ReplacementFile::discard ()
{
    if (descriptor < 0)
        return;
    ::close (descriptor);
    descriptor = -1;
    ::unlink (temporary.getFullPathName ().toRawUTF8 ());
}

std::unique_ptr<juce::OutputStream> ReplacementFile::createOutputStream () const
{
    if (descriptor < 0)
        return nullptr;
    const auto fd = ::fcntl (descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || ::lseek (fd, 0, SEEK_SET) != 0)
    {
        if (fd >= 0)
            ::close (fd);
        return nullptr;
    }
    return std::make_unique<DescriptorOutputStream> (fd);
}

bool ReplacementFile::commit ()
{
    if (descriptor < 0)
        return false;
    // On disk before the rename, so a crash never leaves the target replaced by an empty file.
    const bool stored = ::fsync (descriptor) == 0;
    if (!stored || !isReplaceablePath (target) ||
        ::rename (temporary.getFullPathName ().toRawUTF8 (), target.getFullPathName ().toRawUTF8 ()) != 0)
    {
        discard ();
        return false;
    }
    ::close (descriptor);
    descriptor = -1;
    return true;
}

bool isReplaceablePath (const juce::File& target)
{
    if (target == juce::File ())
        return false;
    struct stat info
    {
    };
    if (::lstat (target.getFullPathName ().toRawUTF8 (), &info) != 0)
        return errno == ENOENT;
    return S_ISREG (info.st_mode) || S_ISLNK (info.st_mode);
}

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    ReplacementFile replacement (target);
    {
        const auto out = replacement.createOutputStream ();
        if (out == nullptr || !out->writeText (text, false, false, nullptr))
            return false;
    }
    return replacement.commit ();
}

} // namespace quillbeat
