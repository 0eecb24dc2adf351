#pragma once

// A read-only stream over one file as it was when it was opened: it fixes the file's identity at opening
// and never reads past the size it saw then, so a file that changes while it is read can be told apart
// from the file that was opened.

#include "processor/automation/ErrorInfo.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace quillbeat::AutomationArtifacts
{

// Size, which file on which device, and when its content was last written. Never the change time: a
// chmod is not a change of content.
struct FileSnapshotIdentity
{
    std::int64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t lastWriteTimeNs = 0;
    std::int64_t birthTimeNs = 0; // 0 where the file system keeps no birth time

    bool operator== (const FileSnapshotIdentity&) const = default;
};

// Fails as "artifact_changed" for anything but a regular file.
bool readFileSnapshotIdentity (int fileDescriptor, const juce::String& path, FileSnapshotIdentity& identity,
                               ErrorInfo& error);

class FileSnapshotInput final : public juce::InputStream
{
public:
    // A symbolic link is opened as the link (and refused), never as its target. A failure is written into
    // the error and leaves the snapshot closed.
    FileSnapshotInput (const juce::String& path, ErrorInfo& error, std::function<bool ()> shouldCancel);
    ~FileSnapshotInput () override;

    juce::int64 getTotalLength () override;
    bool isExhausted () override;
    // At most 64 KiB per call; polls the cancel predicate once per call.
    int read (void* destBuffer, int bytesWanted) override;
    juce::int64 getPosition () override;
    bool setPosition (juce::int64 newPosition) override;

    bool isOpen () const { return opened; }
    bool wasCancelled () const { return cancelled; }
    const FileSnapshotIdentity& getIdentity () const { return identity; }
    // False when closed or a read failed; otherwise compares the identity read again through the open file.
    bool identityStillMatches (ErrorInfo& error);

private:
    juce::String path;
    std::function<bool ()> shouldCancel;
    FileSnapshotIdentity identity;
    std::int64_t position = 0;
    bool opened = false;
    bool readFailed = false;
    bool cancelled = false;
    int fileDescriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (FileSnapshotInput)
};

} // namespace quillbeat::AutomationArtifacts
