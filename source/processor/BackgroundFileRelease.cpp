/*
 * Keeps files alive through open descriptors and closes these on a detached job when the holder is
 * destroyed. Callers hold a file before removing or replacing it, since a descriptor opened
 * afterwards would not refer to the old data.
 */
#include "processor/BackgroundFileRelease.h"

#include "processor/ModulePin.h"
#include "processor/services/DetachedJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillbeat
{
namespace
{
void closeAll (const std::vector<int>& descriptors)
{
    for (const auto descriptor : descriptors)
        ::close (descriptor);
}
} // namespace

BackgroundFileRelease::~BackgroundFileRelease ()
{
    if (descriptors.empty ())
        return;
    pinModuleOnce ();
    // The job gets its own copy of the descriptors because this object is gone when it runs. If
    // the launch fails, they are closed here.
    if (!launchDetachedJob ([held = descriptors] { closeAll (held); }))
        closeAll (descriptors);
}

void BackgroundFileRelease::hold (const juce::File& file)
{
    const auto descriptor =
        ::open (file.getFullPathName ().toRawUTF8 (), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return;
    struct stat facts
    {
    };
    // O_NONBLOCK keeps the open from hanging on a pipe; this check then turns such entries away.
    if (::fstat (descriptor, &facts) != 0 || !S_ISREG (facts.st_mode))
    {
        ::close (descriptor);
        return;
    }
    descriptors.push_back (descriptor);
}

void BackgroundFileRelease::holdFilesIn (const juce::File& folder)
{
    if (!folder.isDirectory () || folder.isSymbolicLink ())
        return;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        hold (entry.getFile ());
}
} // namespace quillbeat
