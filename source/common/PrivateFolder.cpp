/*
 * Makes sure a folder exists that belongs to this user and is closed to others. It creates what is
 * missing from the top down, then opens the folder and does the owner and mode checks on that
 * descriptor, so they concern the same folder even if the path changes meanwhile.
 */
#include "common/PrivateFolder.h"

#include "common/SystemErrorText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillbeat
{
bool ensurePrivateFolder (const juce::File& folder, juce::String& problem)
{
    const auto parent = folder.getParentDirectory ();
    // The root is its own parent, which ends the recursion. A parent that already exists is taken
    // as it is.
    if (parent != folder && !parent.isDirectory () && !ensurePrivateFolder (parent, problem))
        return false;

    const auto fullPath = folder.getFullPathName ();
    const auto* path = fullPath.toRawUTF8 ();
    // EEXIST goes on to the checks below, which decide whether what is there will do.
    if (::mkdir (path, 0700) != 0 && errno != EEXIST)
    {
        problem = withSystemReason ("cannot be created", errno);
        return false;
    }

    const int fd = ::open (path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        // With O_DIRECTORY a link to a folder fails as ENOTDIR, like a file does.
        const auto openError = errno;
        // openError was saved first because lstat may overwrite errno.
        struct stat link
        {
        };
        if (::lstat (path, &link) == 0 && S_ISLNK (link.st_mode))
            problem = "is a symbolic link";
        else
            problem = openError == ENOTDIR ? juce::String ("is not a folder")
                                           : withSystemReason ("cannot be opened", openError);
        return false;
    }

    struct stat info
    {
    };
    bool accepted = false;
    // In the mode test 0755 & 077 leaves 055 and leads to fchmod, while 0700 leaves 0.
    if (::fstat (fd, &info) != 0)
        problem = withSystemReason ("cannot be read", errno);
    else if (!S_ISDIR (info.st_mode))
        problem = "is not a folder";
    else if (info.st_uid != ::geteuid ())
        problem = "belongs to another user";
    else if ((info.st_mode & 077) != 0 && ::fchmod (fd, 0700) != 0)
        problem = withSystemReason ("cannot be made private", errno);
    else
        accepted = true;
    ::close (fd);
    return accepted;
}
} // namespace quillbeat
