#include "processor/automation/LocalPathText.h"

namespace quillbeat::Automation
{

namespace
{
bool endsPath (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace (c) || c == '"' || c == '\'' || c == '`';
}

// A path starts a word: at the start of the text or after a blank, a quote, a bracket, "=" or ":".
bool startsWord (const juce::String& text, int index)
{
    if (index == 0)
        return true;
    const auto before = text[index - 1];
    return endsPath (before) || before == '(' || before == '[' || before == '<' || before == '=' || before == ':';
}

bool startsPath (const juce::String& text, int index)
{
    if (!startsWord (text, index))
        return false;
    return text[index] == '/' || (text[index] == '~' && text[index + 1] == '/');
}
} // namespace

juce::String withoutLocalPaths (const juce::String& text)
{
    juce::String out;
    const auto length = text.length ();
    for (int i = 0; i < length;)
    {
        if (!startsPath (text, i))
        {
            out += text[i++];
            continue;
        }
        while (i < length && !endsPath (text[i]))
            ++i;
        out += "[local path]";
    }
    return out;
}

} // namespace quillbeat::Automation
