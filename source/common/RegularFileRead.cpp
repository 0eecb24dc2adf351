/*
 * Reads a whole regular file into memory, or reports through FileReadStatus why it could not. The
 * path is opened once, and type, size and content are then taken from that descriptor, so a later
 * swap of the path has no effect. A second fstat after the read is compared with the first to
 * catch a file that changed in between.
 */
#include "common/RegularFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillbeat
{
namespace
{
// Closes the descriptor on every path out of the read.
struct FileDescriptor
{
    explicit FileDescriptor (int fdToOwn) : fd (fdToOwn) {}
    ~FileDescriptor ()
    {
        if (fd >= 0)
            ::close (fd);
    }
    // A copy would close the same descriptor twice.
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
        // A signal can interrupt a read before any data arrives; that is no failure, so the read
        // is repeated.
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

FileReadStatus statusOfFailedOpen (int error)
{
    switch (error)
    {
    case ENOENT:
    case ENOTDIR:
        return FileReadStatus::missing;
    // With O_NOFOLLOW, open fails this way when the last part of the path is a link.
    case ELOOP:
    case ENXIO: // a socket
        return FileReadStatus::notRegular;
    default:
        return FileReadStatus::cannotOpen;
    }
}
} // namespace

FileReadStatus readRegularFile (const juce::File& file, const FileReadRules& rules, std::vector<std::uint8_t>& bytes,
                                const std::function<void ()>& afterEachPiece)
{
    bytes.clear ();
    if (file == juce::File ())
        return FileReadStatus::missing;
    // O_NONBLOCK keeps a FIFO from stalling the open; it is refused as not regular right after.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (rules.followLinks ? 0 : O_NOFOLLOW);
    FileDescriptor handle (::open (file.getFullPathName ().toRawUTF8 (), flags));
    if (handle.fd < 0)
        return statusOfFailedOpen (errno);
    struct stat before
    {
    };
    if (::fstat (handle.fd, &before) != 0)
        return FileReadStatus::cannotOpen;
    if (S_ISDIR (before.st_mode))
        return FileReadStatus::folder;
    if (!S_ISREG (before.st_mode))
        return FileReadStatus::notRegular;
    // With the default rules both limits are 0, so only an empty file passes until the caller sets
    // maxBytes.
    if (before.st_size < rules.minBytes || before.st_size > rules.maxBytes)
        return FileReadStatus::sizeOutsideLimit;

    ::posix_fadvise (handle.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const auto size = static_cast<std::size_t> (before.st_size);
    std::vector<std::uint8_t> read (size);
    for (std::size_t done = 0; done < size;)
    {
        // A read may return less than asked, so done advances by what arrived. With 65536-byte
        // pieces a 150000-byte file takes at least three reads, the last for 18928 bytes when the
        // others come back full.
        const auto got = readRetrying (handle.fd, read.data () + done, std::min (rules.pieceBytes, size - done));
        if (got <= 0)
            return FileReadStatus::shortRead;
        done += static_cast<std::size_t> (got);
        if (afterEachPiece)
            afterEachPiece ();
    }

    std::uint8_t extra = 0;
    struct stat after
    {
    };
    // At the end of an unchanged file one more read gives 0 bytes; a byte here means the file has
    // grown.
    if (readRetrying (handle.fd, &extra, 1) != 0 || ::fstat (handle.fd, &after) != 0 ||
        !sameSizeAndTime (before, after))
        return FileReadStatus::changedWhileReading;
    bytes = std::move (read);
    return FileReadStatus::ok;
}

} // namespace quillbeat
