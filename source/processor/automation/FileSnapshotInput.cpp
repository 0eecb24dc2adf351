/*
 * Reads one regular file through a descriptor that stays open from construction to destruction.
 * The constructor records the file's identity, and reads are bounded by the size in it. A failed
 * read or a cancel is remembered, and from then on the stream yields nothing. To learn whether the
 * file was altered meanwhile, a caller finishes reading and then asks identityStillMatches.
 */
#include "processor/automation/FileSnapshotInput.h"

#include "processor/automation/ArtifactReceipt.h"

#include "speech/CancelCheck.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillbeat::AutomationArtifacts
{

namespace
{
constexpr std::int64_t kMaxReadBytes = 65536;
constexpr std::int64_t kNanosPerSecond = 1000000000;

std::int64_t birthTimeNs (int fileDescriptor)
{
    struct statx info
    {
    };
    // The empty name with AT_EMPTY_PATH asks about the descriptor itself, so the path is not
    // resolved again. The mask is tested because the call can succeed on a file system that
    // reports no birth time.
    if (statx (fileDescriptor, "", AT_EMPTY_PATH, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0)
        return 0;
    return static_cast<std::int64_t> (info.stx_btime.tv_sec) * kNanosPerSecond + info.stx_btime.tv_nsec;
}

bool failOpen (ErrorInfo& error, const juce::String& path, int errorNumber)
{
    if (errorNumber == ELOOP) // O_NOFOLLOW met a symbolic link
        return setArtifactError (error, "artifact_changed", path, "Artifact is not a regular file with a bounded size");
    // ENOTDIR counts as missing too: a parent in the path is not a folder, so the file cannot
    // exist.
    const bool missing = errorNumber == ENOENT || errorNumber == ENOTDIR;
    return setArtifactError (error, missing ? "artifact_missing" : "io_error", path, "Cannot open the file snapshot");
}
} // namespace

bool readFileSnapshotIdentity (int fileDescriptor, const juce::String& path, FileSnapshotIdentity& identity,
                               ErrorInfo& error)
{
    struct stat info
    {
    };
    if (fstat (fileDescriptor, &info) != 0 || !S_ISREG (info.st_mode) || info.st_size < 0)
        return setArtifactError (error, "artifact_changed", path, "Artifact is not a regular file with a bounded size");

    identity.size = static_cast<std::int64_t> (info.st_size);
    identity.device = static_cast<std::uint64_t> (info.st_dev);
    identity.inode = static_cast<std::uint64_t> (info.st_ino);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    identity.lastWriteTimeNs = static_cast<std::int64_t> (info.st_mtim.tv_sec) * kNanosPerSecond + info.st_mtim.tv_nsec;
    identity.birthTimeNs = birthTimeNs (fileDescriptor);
    return true;
}

FileSnapshotInput::FileSnapshotInput (const juce::String& filePath, ErrorInfo& error,
                                      std::function<bool ()> cancelPredicate)
    : path (filePath), shouldCancel (std::move (cancelPredicate))
{
    // Non-blocking only for the open itself, so a FIFO in the file's place cannot hang the caller.
    fileDescriptor = ::open (path.toRawUTF8 (), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fileDescriptor < 0)
    {
        failOpen (error, path, errno);
        return;
    }
    // On failure the descriptor stays open until the destructor closes it, but opened remains
    // false and nothing is read from it.
    opened = readFileSnapshotIdentity (fileDescriptor, path, identity, error);
    if (opened)
    {
        // Clears this one flag and keeps the others as they are.
        fcntl (fileDescriptor, F_SETFL, fcntl (fileDescriptor, F_GETFL) & ~O_NONBLOCK);
        posix_fadvise (fileDescriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
}

FileSnapshotInput::~FileSnapshotInput ()
{
    if (fileDescriptor >= 0)
        ::close (fileDescriptor);
}

juce::int64 FileSnapshotInput::getTotalLength ()
{
    return identity.size;
}

bool FileSnapshotInput::isExhausted ()
{
    // Also true after a failure or a cancel, so a loop that reads until exhausted ends; it is no
    // proof that the whole file was read.
    return !opened || readFailed || cancelled || position >= identity.size;
}

int FileSnapshotInput::read (void* destBuffer, int bytesWanted)
{
    if (bytesWanted <= 0 || !opened || readFailed || cancelled || position >= identity.size)
        return 0;
    if (isCancelled (shouldCancel))
    {
        cancelled = true;
        return 0;
    }

    // The smallest of the three limits wins: in a file of 100000 bytes, at position 65536, a
    // request for 65536 bytes reads 34464.
    const auto count = std::min ({static_cast<std::int64_t> (bytesWanted), identity.size - position, kMaxReadBytes});
    ssize_t got = 0;
    do
        got = ::read (fileDescriptor, destBuffer, static_cast<size_t> (count));
    while (got < 0 && errno == EINTR);

    // Fewer bytes than the size seen at opening means the file was cut short.
    if (got <= 0)
    {
        readFailed = true;
        return 0;
    }
    position += got;
    return static_cast<int> (got);
}

juce::int64 FileSnapshotInput::getPosition ()
{
    return position;
}

bool FileSnapshotInput::setPosition (juce::int64 newPosition)
{
    if (!opened || newPosition < 0 || newPosition > identity.size)
        return false;
    // The descriptor's offset moves first and position follows only on success, so the two stay in
    // step. An earlier failure or cancel is not undone by seeking.
    if (lseek (fileDescriptor, static_cast<off_t> (newPosition), SEEK_SET) < 0)
        return false;
    position = newPosition;
    return true;
}

bool FileSnapshotInput::identityStillMatches (ErrorInfo& error)
{
    if (!opened || readFailed)
        return false;
    FileSnapshotIdentity now;
    // Looks through the open descriptor, so it tells whether the opened file changed, not whether
    // the path now names another one. A plain mismatch returns false without filling the error.
    return readFileSnapshotIdentity (fileDescriptor, path, now, error) && now == identity;
}

} // namespace quillbeat::AutomationArtifacts
