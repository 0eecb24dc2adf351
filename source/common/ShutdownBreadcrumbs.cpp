/*
 * Appends lines that start with a millisecond counter to a log in the user's diagnostics folder.
 * Each call checks the folder with ensurePrivateFolder, opens the file, writes one line and closes
 * it, so no state is kept between calls.
 */
#include "common/ShutdownBreadcrumbs.h"

#include "common/PrivateFolder.h"
#include "common/UserPrefs.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace quillbeat
{
namespace
{
constexpr const char* kBreadcrumbFileName = "quillbeat-shutdown.log";

juce::File breadcrumbFolder ()
{
    return userProductFolder ().getChildFile ("diagnostics");
}
} // namespace

juce::File shutdownBreadcrumbPath ()
{
    return breadcrumbFolder ().getChildFile (kBreadcrumbFileName);
}

void appendShutdownBreadcrumb (const char* tag)
{
    const auto folder = breadcrumbFolder ();
    juce::String problem;
    if (!ensurePrivateFolder (folder, problem))
        return;

    const auto path = folder.getChildFile (kBreadcrumbFileName).getFullPathName ();
    // O_APPEND places each write at the current end of the file, so callers do not overwrite one
    // another's lines.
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
