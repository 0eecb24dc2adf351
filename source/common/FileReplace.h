#pragma once

// Replacing a file so that a reader sees either the old content or the new one, never half of it, and so
// that a failed write leaves the old file as it was.

#include <juce_core/juce_core.h>

#include <memory>

namespace quillbeat
{

// A new, empty file beside a target, created exclusively (never an existing file or a link), that takes
// the target's place by one rename once it is complete. Removed again unless committed. Its name is
// "." + the target's name + "." + the writer's process id + "-" + random hex + ".partial", and the writer
// holds a lock on it for as long as it lives, so that the file of a writer that was killed can be told
// from a running one's; making one removes such files left beside the same target.
class ReplacementFile
{
public:
    explicit ReplacementFile (const juce::File& target);
    ~ReplacementFile ();

    ReplacementFile (const ReplacementFile&) = delete;
    ReplacementFile& operator= (const ReplacementFile&) = delete;

    // False when the temporary file could not be created (a missing or read-only folder).
    bool isOpen () const noexcept { return descriptor >= 0; }
    const juce::File& getFile () const noexcept { return temporary; }
    const juce::File& getTarget () const noexcept { return target; }

    // A stream that writes into the temporary file from its start; null when not open.
    std::unique_ptr<juce::OutputStream> createOutputStream () const;

    // Puts the written content on disk and renames it over the target. False, with the target as it was
    // and the temporary removed, when any step fails or the target is not replaceable (below).
    bool commit ();

    // The system's error number of the first write or sync to the temporary file that failed (a full
    // disk: ENOSPC), or 0.
    int writeError () const noexcept { return *firstWriteError; }

private:
    void discard ();

    juce::File target;
    juce::File temporary;
    int descriptor = -1;
    // Shared with the streams, which may outlive this object inside an audio writer.
    std::shared_ptr<int> firstWriteError = std::make_shared<int> (0);
};

// Removes the files that ReplacementFiles of the target left behind when their writers were killed: a
// file is removed only when the process its name gives is gone and no one holds its lock.
void removeAbandonedReplacements (const juce::File& target);

// The name of the target a ReplacementFile of this name was made for, or empty when the name is not one a
// ReplacementFile makes.
juce::String replacementTargetName (const juce::String& fileName);

// Removes a replacement file when its writer is gone (as above); true when it was removed.
bool removeIfAbandoned (const juce::File& replacement);

// True when the path names nothing yet, a regular file or a symbolic link (which a rename replaces
// without following it): the things a ReplacementFile may take the place of.
bool isReplaceablePath (const juce::File& target);

// Writes the text to a temporary file beside the target and renames it over the target. False, with the
// target as it was, when any step fails (a folder that cannot be written, a full disk).
bool replaceFileWithText (const juce::File& target, const juce::String& text);

} // namespace quillbeat
