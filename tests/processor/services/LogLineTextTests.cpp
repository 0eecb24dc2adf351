/*
 * Checks the helpers that make foreign text fit for a single log line. One replaces control
 * characters by visible escapes, and the other cuts the text to a limit before it does the same.
 * Tables pair inputs with exact outputs, and malformed UTF-8 goes through both helpers.
 */
#include "processor/services/LogLineText.h"

#include <gtest/gtest.h>

using namespace quillbeat;

TEST (LogLineText, ControlCharactersAreEscapedSoALineStaysOneLine)
{
    // Line feed, carriage return and tab get short escapes; other control characters, U+0085
    // included, become \x and two upper-case hex digits. Printable non-ASCII text passes
    // unchanged.
    const std::pair<juce::String, juce::String> cases[] = {
        {"plain text", "plain text"},
        {"two\nlines\r\n", "two\\nlines\\r\\n"},
        {"tab\there", "tab\\there"},
        {juce::String::charToString (0x1b) + "[31m", "\\x1B[31m"},
        {juce::String::charToString (0x7f) + juce::String::charToString (0x85), "\\x7F\\x85"},
        {juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x80\x94"), juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x80\x94")},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (escapeControlCharacters (text), expected) << text;
}

// Text a string was made of without a check: the walk stops at its end, a broken sequence becomes U+FFFD.
TEST (LogLineText, UncheckedBytesAreReadOnlyToTheirEnd)
{
    const auto replacement = juce::String::charToString (0xfffd);
    // In these rows a broken sequence yields one replacement per byte: e4 b8, which lacks its
    // third byte, gives two, and the encoded surrogate ed a0 80 gives three.
    const std::pair<const char*, juce::String> cases[] = {
        {"oops \xf0", "oops " + replacement},
        {"\xe4\xb8", replacement + replacement},
        {"a\xc0\xaf"
         "b\n",
         "a" + replacement + replacement + "b\\n"},
        {"\xed\xa0\x80!", replacement + replacement + replacement + "!"},
        {"\xff", replacement},
    };
    for (const auto& [bytes, expected] : cases)
    {
        const auto unchecked = juce::String (juce::CharPointer_UTF8 (bytes));
        EXPECT_EQ (escapeControlCharacters (unchecked), expected) << bytes;
        EXPECT_EQ (cutAndEscapeForLog (unchecked, 200), expected) << bytes;
    }
}

TEST (LogLineText, CutBeforeEscaping)
{
    EXPECT_EQ (cutAndEscapeForLog ("short", 200), "short");
    EXPECT_EQ (cutAndEscapeForLog (juce::String::repeatedString ("x", 200), 200),
               juce::String::repeatedString ("x", 200));
    // The limit counts input characters: 300 line feeds are cut to 200, which grow to 400
    // characters when escaped, and the dots come on top.
    EXPECT_EQ (cutAndEscapeForLog (juce::String::repeatedString ("\n", 300), 200),
               juce::String::repeatedString ("\\n", 200) + "...");
}
