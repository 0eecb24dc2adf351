#pragma once

#include <juce_core/juce_core.h>

// Release notes as the update dialog shows them: the client section of the notes, light Markdown
// reduced to plain lines, and a bounded length.
namespace quillbeat
{
inline constexpr int kReleaseNotesMaxCharacters = 600;

// The trimmed text between the first "<!-- client -->" and the next "<!-- /client -->"; empty
// when either marker is missing.
juce::String extractClientSection (const juce::String& text);

// One plain line per non-empty line: quote marks, heading marks, "**" and "`" removed, list
// items as "• " lines; lines joined by "\n", no blank lines.
juce::String markdownToPlainText (const juce::String& text);

// Trimmed; longer than kReleaseNotesMaxCharacters code points: that many followed by "...".
juce::String truncateReleaseNotes (const juce::String& text);
} // namespace quillbeat
