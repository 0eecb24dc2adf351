#pragma once

// Replacing a file so that a reader sees either the old content or the new one, never half of it, and so
// that a failed write leaves the old file as it was.

#include <juce_core/juce_core.h>

#include <memory>

namespace quillbeat
{

// A new, empty file beside a target, created exclusively (never an existing file or a link), that takes
// the target's place by one rename once it is complete. Removed again unless committed.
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

private:
    void discard ();

    juce::File target;
    juce::File temporary;
    int descriptor = -1;
};

// True when the path names nothing yet, a regular file or a symbolic link (which a rename replaces
// without following it): the things a ReplacementFile may take the place of.
bool isReplaceablePath (const juce::File& target);

// Writes the text to a temporary file beside the target and renames it over the target. False, with the
// target as it was, when any step fails (a folder that cannot be written, a full disk).
bool replaceFileWithText (const juce::File& target, const juce::String& text);

} // namespace quillbeat
