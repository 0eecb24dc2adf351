#include "processor/services/LogLineText.h"

namespace quillbeat
{
juce::String escapeControlCharacters (const juce::String& text)
{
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

juce::String cutAndEscapeForLog (const juce::String& text, int maxCharacters)
{
    if (text.length () <= maxCharacters)
        return escapeControlCharacters (text);
    return escapeControlCharacters (text.substring (0, maxCharacters)) + "...";
}
} // namespace quillbeat
