#pragma once

#include <juce_core/juce_core.h>

// Outside text made fit for one diagnostic log line: the log goes into feedback mails, so a
// server's or a user's text must neither break the line nor fill the log.
namespace quillbeat
{
// Line feed, carriage return and tab as \n, \r and \t; every other control character
// (C0, DEL, C1) as \xNN.
juce::String escapeControlCharacters (const juce::String& text);

// At most maxCharacters code points of the text (followed by "..." when cut), then escaped.
juce::String cutAndEscapeForLog (const juce::String& text, int maxCharacters);
} // namespace quillbeat
