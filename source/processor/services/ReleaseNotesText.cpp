/*
 * Prepares release notes for display: one function takes out the part between the client markers,
 * one flattens Markdown line by line, one limits the length. They do not call each other, so the
 * caller chains them.
 */
#include "processor/services/ReleaseNotesText.h"

#include <cstring>

namespace quillbeat
{
namespace
{
constexpr const char* kClientOpen = "<!-- client -->";
constexpr const char* kClientClose = "<!-- /client -->";

juce::String plainLine (juce::String line)
{
    line = line.trim ();
    if (line.startsWithChar ('>'))
        line = line.substring (1).trim ();
    if (line.startsWithChar ('#'))
        line = line.containsChar (' ') ? line.fromFirstOccurrenceOf (" ", false, false).trim () : juce::String ();
    // Bold marks must go before the bullet test below, or "**Fixed** crash" would be taken for a
    // list item. A heading without a space, such as "#Title", is already empty here.
    line = line.replace ("**", "").replace ("`", "");
    if (line.startsWithChar ('-') || line.startsWithChar ('*'))
        line = juce::String::charToString (0x2022) + " " + line.substring (1).trim ();
    return line;
}
} // namespace

juce::String extractClientSection (const juce::String& text)
{
    const auto t = text.trim ();
    const int open = t.indexOf (kClientOpen);
    if (open < 0)
        return {};
    const int start = open + (int)std::strlen (kClientOpen);
    // Searching from the end of the opening marker ignores a closing one that stands before it.
    const int close = t.indexOf (start, kClientClose);
    if (close < 0)
        return {};
    return t.substring (start, close).trim ();
}

juce::String markdownToPlainText (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);

    juce::String result;
    for (const auto& line : lines)
    {
        const auto plain = plainLine (line);
        if (plain.isNotEmpty ())
            result << plain << "\n";
    }
    return result.trim ();
}

juce::String truncateReleaseNotes (const juce::String& text)
{
    const auto t = text.trim ();
    if (t.length () <= kReleaseNotesMaxCharacters)
        return t;
    return t.substring (0, kReleaseNotesMaxCharacters) + "...";
}
} // namespace quillbeat
