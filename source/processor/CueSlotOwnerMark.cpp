/*
 * Marks a cue slot folder with its owner's id and later answers whether a given id owns it.
 * Reserving makes the folder and then creates the mark; checking requires a real folder, reads the
 * mark back and compares it. The file system holds all the state, so exclusive creation decides
 * between two writers.
 */
#include "processor/CueSlotOwnerMark.h"

#include "common/Utf8Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillbeat
{
namespace
{
constexpr int kMaxMarkBytes = 128;

std::string markPath (const juce::File& slotFolder)
{
    return slotFolder.getChildFile (kCueSlotOwnerFileName).getFullPathName ().toStdString ();
}

bool readMark (const juce::File& slotFolder, juce::String& mark)
{
    const int fd = ::open (markPath (slotFolder).c_str (), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[kMaxMarkBytes + 1] = {};
    ssize_t total = 0;
    for (;;)
    {
        const auto got = ::read (fd, buffer + total, static_cast<size_t> (kMaxMarkBytes - total));
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and a read error both end the loop. An empty mark still returns true, but
        // cannot match because isSlotOwnedBy refuses an empty id.
        if (got <= 0)
            break;
        total += got;
        if (total >= kMaxMarkBytes)
            break;
    }
    ::close (fd);
    mark = textFromUtf8 (buffer, static_cast<size_t> (total)).trim ();
    return true;
}

bool isPlainFolder (const juce::File& folder)
{
    struct stat info
    {
    };
    // lstat looks at the entry itself, so a link to a folder is refused.
    return ::lstat (folder.getFullPathName ().toRawUTF8 (), &info) == 0 && S_ISDIR (info.st_mode);
}
} // namespace

bool writeSlotOwnerMark (const juce::File& slotFolder, const juce::String& ownerId)
{
    if (ownerId.isEmpty () || !isPlainFolder (slotFolder))
        return false;
    const auto path = markPath (slotFolder);
    const int fd = ::open (path.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const auto text = ownerId.toStdString ();
    const bool written = ::write (fd, text.data (), text.size ()) == static_cast<ssize_t> (text.size ());
    const bool closed = ::close (fd) == 0;
    // A partly written mark would block every later O_EXCL create and count as present in
    // hasSlotOwnerMark, so a failed attempt removes it.
    if (written && closed)
        return true;
    ::unlink (path.c_str ());
    return false;
}

bool isSlotOwnedBy (const juce::File& slotFolder, const juce::String& ownerId)
{
    juce::String mark;
    return ownerId.isNotEmpty () && isPlainFolder (slotFolder) && readMark (slotFolder, mark) && mark == ownerId;
}

bool hasSlotOwnerMark (const juce::File& slotFolder)
{
    struct stat info
    {
    };
    return ::lstat (markPath (slotFolder).c_str (), &info) == 0;
}

bool reserveSlotFolder (const juce::File& slotFolder, const juce::String& ownerId)
{
    // mkdir fails when anything already has the name, so an existing folder is never marked here.
    if (::mkdir (slotFolder.getFullPathName ().toRawUTF8 (), 0700) != 0)
        return false;
    return writeSlotOwnerMark (slotFolder, ownerId);
}
} // namespace quillbeat
