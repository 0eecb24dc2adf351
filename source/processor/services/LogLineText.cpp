/*
 * Makes outside text fit for one log line. Both functions first pass it through withValidUtf8,
 * because walking or cutting a string made from unchecked bytes could run past its end.
 */
#include "processor/services/LogLineText.h"

#include "common/Utf8Text.h"

namespace quillbeat
{
juce::String escapeControlCharacters (const juce::String& unchecked)
{
    // A string made from unchecked bytes would lead the walk past its end.
    const auto text = withValidUtf8 (unchecked);
    juce::String escaped;
    escaped.preallocateBytes (text.getNumBytesAsUTF8 ());
    for (auto c : text)
    {
        if (c == '\n')
            escaped << "\\n";
        else if (c == '\r')
            escaped << "\\r";
        else if (c == '\t')
            escaped << "\\t";
        else if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
            escaped << "\\x" << juce::String::toHexString ((int)c).paddedLeft ('0', 2).toUpperCase ();
        else
            escaped << juce::String::charToString (c);
    }
    return escaped;
}

// Cutting before escaping means an escape is never split, but the result may exceed maxCharacters:
// with a limit of 2, a tab followed by "ab" becomes \ta... here.
juce::String cutAndEscapeForLog (const juce::String& unchecked, int maxCharacters)
{
    const auto text = withValidUtf8 (unchecked);
    if (text.length () <= maxCharacters)
        return escapeControlCharacters (text);
    return escapeControlCharacters (text.substring (0, maxCharacters)) + "...";
}
} // namespace quillbeat
