/*
 * Builds the new content of a file in a hidden temporary file in the same folder and renames it
 * over the target once it is synced. ReplacementFile owns the temporary's descriptor, and the
 * streams it hands out write through duplicates of it and share one error slot with it. A stream
 * has to be finished before commit(), which syncs only what has been written by then. The process
 * id in the name and the lock on the file let a later ReplacementFile for the same target
 * recognise and remove leftovers.
 */
#include "common/FileReplace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>

namespace quillbeat
{
namespace
{
constexpr int kNameAttempts = 8;
constexpr const char* kPartialSuffix = ".partial";

// Writes straight to a descriptor of its own, so the stream can never open a different file than the one
// that was created exclusively.
class DescriptorOutputStream final : public juce::OutputStream
{
public:
    DescriptorOutputStream (int fdToOwn, std::shared_ptr<int> errorOfFirstFailure)
        : fd (fdToOwn), firstError (std::move (errorOfFirstFailure))
    {
    }
    ~DescriptorOutputStream () override { ::close (fd); }

    // Forces the data to disk, not just out of a buffer: write() keeps none. A failure cannot be
    // returned from here, so it is only noted.
    void flush () override
    {
        if (::fsync (fd) != 0)
            noteFailure ();
    }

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
        // The system may take fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on until all are written or a real error comes.
        while (bytes > 0)
        {
            const auto written = ::write (fd, p, bytes);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
            {
                noteFailure ();
                return false;
            }
            p += written;
            bytes -= static_cast<size_t> (written);
            position += written;
        }
        return true;
    }

private:
    void noteFailure ()
    {
        // Keeps the first cause, since later failures may only follow from it. EIO stands in when
        // errno holds nothing, because 0 means no failure.
        if (*firstError == 0)
            *firstError = errno != 0 ? errno : EIO;
    }

    int fd;
    std::shared_ptr<int> firstError;
    juce::int64 position = 0;
};

juce::String randomSuffix ()
{
    std::random_device source;
    std::uniform_int_distribution<unsigned long long> pick;
    return juce::String::toHexString (static_cast<juce::int64> (pick (source)));
}

// The writer's process id in a replacement file's name, with the target's name before it: "." + target +
// "." + digits + "-" + hex + ".partial".
struct ReplacementName
{
    juce::String target;
    pid_t writer = 0;
};

// Splits at the last dot and the last dash, as neither the digits nor the hex can contain one
// while the target's name may have both. ".my-song.wav.4312-9f3a.partial" gives the target
// "my-song.wav" and the writer 4312.
std::optional<ReplacementName> splitReplacementName (const juce::String& name)
{
    if (!name.startsWithChar ('.') || !name.endsWith (kPartialSuffix))
        return std::nullopt;
    const auto stem = name.substring (1, name.length () - juce::String (kPartialSuffix).length ());
    const auto dot = stem.lastIndexOfChar ('.');
    const auto dash = stem.lastIndexOfChar ('-');
    // Requires at least one character of target name, one digit and one hex digit.
    if (dot < 1 || dash < dot + 2 || dash == stem.length () - 1)
        return std::nullopt;
    const auto digits = stem.substring (dot + 1, dash);
    const auto hex = stem.substring (dash + 1);
    // At most nine digits, so the process id cannot overflow an int.
    if (digits.length () > 9 || !digits.containsOnly ("0123456789") || !hex.containsOnly ("0123456789abcdef"))
        return std::nullopt;
    return ReplacementName{stem.substring (0, dot), static_cast<pid_t> (digits.getIntValue ())};
}

// Signal 0 delivers nothing and only tests for the process. Any error but ESRCH, such as EPERM for
// another user's process, counts as running, so in doubt a file is kept.
bool isRunning (pid_t process)
{
    return process == ::getpid () || ::kill (process, 0) == 0 || errno != ESRCH;
}
} // namespace

ReplacementFile::ReplacementFile (const juce::File& targetFile) : target (targetFile)
{
    if (target == juce::File ())
        return;
    removeAbandonedReplacements (target);
    const auto folder = target.getParentDirectory ();
    const auto writer = juce::String (static_cast<int> (::getpid ()));
    for (int attempt = 0; attempt < kNameAttempts && descriptor < 0; ++attempt)
    {
        temporary =
            folder.getChildFile ("." + target.getFileName () + "." + writer + "-" + randomSuffix () + kPartialSuffix);
        // O_EXCL makes the call fail on an existing name, a link included, instead of opening what
        // is there.
        descriptor = ::open (temporary.getFullPathName ().toRawUTF8 (),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name clash is worth another random suffix; a missing or read-only folder would
        // fail the same way each time.
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    // Held until the last descriptor of the file closes, however this process ends.
    if (descriptor >= 0)
        ::flock (descriptor, LOCK_EX | LOCK_NB);
    if (descriptor < 0)
        temporary = juce::File ();
}

ReplacementFile::~ReplacementFile ()
{
    discard ();
}

void ReplacementFile::discard ()
{
    // After a commit the descriptor is -1, so the destructor ends here and removes nothing.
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
    // The duplicate shares the lock and the file offset with the original. The offset therefore
    // has to be rewound for each stream, and two streams must not be used at once. The file's
    // length is not reset.
    const auto fd = ::fcntl (descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || ::lseek (fd, 0, SEEK_SET) != 0)
    {
        if (fd >= 0)
            ::close (fd);
        return nullptr;
    }
    return std::make_unique<DescriptorOutputStream> (fd, firstWriteError);
}

bool ReplacementFile::commit ()
{
    if (descriptor < 0)
        return false;
    // On disk before the rename, so a crash never leaves the target replaced by an empty file.
    const bool stored = ::fsync (descriptor) == 0;
    if (!stored && *firstWriteError == 0)
        *firstWriteError = errno;
    // The target is checked right before the rename, which would otherwise also replace things
    // such as a named pipe.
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

juce::String replacementTargetName (const juce::String& fileName)
{
    const auto name = splitReplacementName (fileName);
    return name.has_value () ? name->target : juce::String ();
}

bool removeIfAbandoned (const juce::File& replacement)
{
    const auto name = splitReplacementName (replacement.getFileName ());
    // A file of this very process counts as running and is never removed here, even if its
    // ReplacementFile is gone.
    if (!name.has_value () || isRunning (name->writer))
        return false;
    const auto path = replacement.getFullPathName ();
    // O_NONBLOCK keeps the open from waiting on a named pipe that happens to bear such a name;
    // O_NOFOLLOW refuses a link.
    const int fd = ::open (path.toRawUTF8 (), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    // A writer on another machine sharing the folder still holds its lock.
    const bool removed = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && ::flock (fd, LOCK_EX | LOCK_NB) == 0 &&
                         ::unlink (path.toRawUTF8 ()) == 0;
    ::close (fd);
    return removed;
}

void removeAbandonedReplacements (const juce::File& target)
{
    const auto folder = target.getParentDirectory ();
    const auto prefix = "." + target.getFileName () + ".";
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto& file = entry.getFile ();
        // The prefix alone is not enough: for the target "a" it also fits ".a.b.12-ff.partial",
        // which belongs to "a.b".
        if (file.getFileName ().startsWith (prefix) &&
            replacementTargetName (file.getFileName ()) == target.getFileName ())
            removeIfAbandoned (file);
    }
}

bool isReplaceablePath (const juce::File& target)
{
    if (target == juce::File ())
        return false;
    struct stat info
    {
    };
    // lstat looks at a link itself, not at what it points to. Errors other than ENOENT leave the
    // path's state unknown and count as not replaceable.
    if (::lstat (target.getFullPathName ().toRawUTF8 (), &info) != 0)
        return errno == ENOENT;
    return S_ISREG (info.st_mode) || S_ISLNK (info.st_mode);
}

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    // On an early return the destructor removes the temporary. The inner block ends the stream
    // before commit().
    ReplacementFile replacement (target);
    {
        const auto out = replacement.createOutputStream ();
        // The arguments ask for UTF-8 without a byte order mark and leave line endings as they
        // are.
        if (out == nullptr || !out->writeText (text, false, false, nullptr))
            return false;
    }
    return replacement.commit ();
}

} // namespace quillbeat
