#pragma once

#include <juce_core/juce_core.h>

// The paths a file drag hands over, as a file manager, a host or JUCE's own X11 receiver gives them:
// plain or quoted, now and then as "file:" URLs. Only a local absolute path is usable; a relative path or
// a URL naming another host names no file of this machine.
namespace quillbeat
{
// Trimmed and unquoted; a "file:///" or "file://localhost/" URL becomes its percent-decoded path. Empty when
// the text names no absolute local path.
juce::String normaliseDroppedPath (const juce::String& text);

// The extension after the last "." of the file name, in any case, is ".mid" or ".midi".
bool hasMidiExtension (const juce::String& path);

// Some usable path has a MIDI extension; the file need not exist.
bool containsMidiFile (const juce::StringArray& paths);

// The normalised form of the first path with a MIDI extension that names an existing file, not a folder;
// empty when there is none.
juce::String firstMidiFilePath (const juce::StringArray& paths);
} // namespace quillbeat
