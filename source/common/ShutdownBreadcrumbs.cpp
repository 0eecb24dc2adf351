#include "common/ShutdownBreadcrumbs.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quillbeat
{
namespace
{
constexpr const char* kBreadcrumbFileName = "quillbeat-shutdown.log";

juce::File breadcrumbFolder ()
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    return appData.getChildFile ("Quillbeat").getChildFile ("diagnostics");
}

// Creates the folder and its missing parents owner-only, and accepts it only when it is a real
// folder (not a link) owned by this user.
bool ensurePrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName ();
    struct stat info
    {
    };
    if (::lstat (path.toRawUTF8 (), &info) != 0)
    {
        const auto parent = folder.getParentDirectory ();
        if (parent != folder && !parent.isDirectory () && !ensurePrivateFolder (parent))
            return false;
        if (::mkdir (path.toRawUTF8 (), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat (path.toRawUTF8 (), &info) != 0)
            return false;
    }
    return S_ISDIR (info.st_mode) && info.st_uid == ::getuid ();
}
} // namespace

juce::File shutdownBreadcrumbPath ()
{
    return breadcrumbFolder ().getChildFile (kBreadcrumbFileName);
}

void appendShutdownBreadcrumb (const char* tag)
{
    const auto folder = breadcrumbFolder ();
    if (!ensurePrivateFolder (folder))
        return;

    const auto path = folder.getChildFile (kBreadcrumbFileName).getFullPathName ();
    const int fd = ::open (path.toRawUTF8 (), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;

    std::string line = std::to_string (juce::Time::getMillisecondCounter ());
    line += ' ';
    line += tag != nullptr ? tag : "?";
    line += '\n';

    // One write call, so lines of concurrent callers never interleave inside a line.
    [[maybe_unused]] const auto written = ::write (fd, line.data (), line.size ());
    ::close (fd);
}
} // namespace quillbeat
