/*
 * Feeds accepted and refused texts to parseStrictJson and checks both its return value and the
 * juce::var it fills. Accepted values are written back with toSingleLineJson, so one string
 * comparison covers type, order and content. Refused texts must also leave the output void. The
 * limits kMaxJsonDepth and kMaxJsonNumberLength are used to build inputs just inside or outside
 * the allowed range.
 */
#include "common/StrictJson.h"

#include "common/JsonWriter.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillbeat;

namespace
{
// Hands over the exact byte count, which lets a text contain a NUL. The result comes back through
// the reference and the return value says whether it was accepted.
bool parse (const std::string& text, juce::var& value)
{
    return parseStrictJson (text.data (), text.size (), value);
}

std::string nested (int depth)
{
    return std::string (static_cast<size_t> (depth), '[') + std::string (static_cast<size_t> (depth), ']');
}

// Text and written form may differ where JSON allows several spellings: "25E-1" comes back as
// "2.5", "-0" as "0" and an escaped slash as a plain one.
struct Accepted
{
    const char* name;
    std::string text;
    std::string written; // the value as the product's writer writes it back
};

// Needs no expected value, because a refusal has a single outcome: false and a void result.
struct Refused
{
    const char* name;
    std::string text;
};
} // namespace

TEST (StrictJson, ReadsWhatRfc8259Writes)
{
    // The row for nesting at the limit builds its input from kMaxJsonDepth but spells out 64
    // brackets in the answer, so changing the constant makes it fail.
    const Accepted cases[] = {
        {"an object with members in order", R"( {"b": 1, "a": [true, false, null]} )",
         R"({"b": 1, "a": [true, false, null]})"},
        {"the largest 64-bit integer", "9223372036854775807", "9223372036854775807"},
        {"the smallest 64-bit integer", "-9223372036854775808", "-9223372036854775808"},
        {"minus zero", "-0", "0"},
        {"a fraction", "1.5", "1.5"},
        {"an exponent", "25E-1", "2.5"},
        {"escapes", R"("a\"b\\c\/d\b\f\n\r\t")", R"("a\"b\\c/d\b\f\n\r\t")"},
        {"an escaped surrogate pair", R"("\ud83c\udfb5")", "\"\xf0\x9f\x8e\xb5\""},
        {"raw UTF-8 of every length", "\"A\xc3\xa9\xe2\x99\xa9\xf0\x9f\x8e\xb5\"",
         "\"A\xc3\xa9\xe2\x99\xa9\xf0\x9f\x8e\xb5\""},
        {"the highest code point", "\"\xf4\x8f\xbf\xbf\"", "\"\xf4\x8f\xbf\xbf\""},
        {"nesting at the limit", nested (kMaxJsonDepth), std::string (64, '[') + std::string (64, ']')},
        {"an empty string member", R"({"a": ""})", R"({"a": ""})"},
    };
    for (const auto& c : cases)
    {
        // Names the row in any failure below. The ASSERT in this loop ends the whole test, so the
        // trace is what shows which row stopped it.
        SCOPED_TRACE (c.name);
        juce::var value;
        ASSERT_TRUE (parse (c.text, value));
        // Converts by byte count and as UTF-8, since some expected texts hold raw multi-byte
        // sequences.
        EXPECT_EQ (toSingleLineJson (value),
                   juce::String::fromUTF8 (c.written.data (), static_cast<int> (c.written.size ())));
    }
}

TEST (StrictJson, KeepsIntegersApartFromDoublesAsJuceDoes)
{
    const struct
    {
        const char* text;
        // The type follows from the spelling and the size. 2147483647 is the last value kept as a
        // 32-bit int and 2147483648 moves to 64 bits, while "1.0" and "1e0" are doubles although
        // they are whole.
        bool isInt, isInt64, isDouble;
    } cases[] = {
        {"2147483647", true, false, false},  {"-2147483648", true, false, false}, {"2147483648", false, true, false},
        {"-2147483649", false, true, false}, {"1.0", false, false, true},         {"1e0", false, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::var value;
        ASSERT_TRUE (parse (c.text, value));
        EXPECT_EQ (value.isInt (), c.isInt);
        EXPECT_EQ (value.isInt64 (), c.isInt64);
        EXPECT_EQ (value.isDouble (), c.isDouble);
    }
}

TEST (StrictJson, RefusesWhatJuceWouldTurnIntoAnotherValue)
{
    // Two rows depend on lengths. The long number is "0." plus kMaxJsonNumberLength digits, so it
    // is two characters over the limit. The NUL row counts 7 bytes, "[1," then the NUL, a space,
    // "2" and "]", so the parser sees the text beyond the NUL.
    const Refused cases[] = {
        // JUCE's reader adds these digits up in 64 bits: the first becomes 1.
        {"an integer that wraps to 1", R"({"schemaVersion": 18446744073709551617})"},
        {"one past the largest integer", "9223372036854775808"},
        {"one below the smallest integer", "-9223372036854775809"},
        {"a number longer than any real one", "0." + std::string (kMaxJsonNumberLength, '1')},
        {"a double out of range", "1e999"},
        {"a leading zero", "01"},
        {"a plus sign", "+1"},
        {"a space after the minus", "- 1"},
        {"a bare fraction point", "1."},
        {"an exponent without digits", "1e"},
        {"NaN", "NaN"},
        {"single quotes", "'a'"},
        {"text after the value", "{} {}"},
        {"a trailing comma", "[1,]"},
        {"a repeated member", R"({"a": 1, "a": 2})"},
        {"an empty member name", R"({"": 1})"},
        {"nesting past the limit", nested (kMaxJsonDepth + 1)},
        {"nothing", ""},
        {"only whitespace", " \n "},
        {"an unfinished string", "\"abc"},
        {"an unknown escape", R"("\x41")"},
        {"a short unicode escape", R"("\u12")"},
        {"a lone high surrogate", R"("\ud83c")"},
        {"a lone low surrogate", R"("\udfb5")"},
        {"a high surrogate before another escape", R"("\ud83c\n")"},
        {"an escaped NUL", R"("a\u0000b")"},
        {"a raw control character", "\"a\x01\""},
        {"a raw line feed in a string", "\"a\nb\""},
        {"a stray continuation byte", "\"\x80\""},
        {"a truncated sequence", "\"\xc3\""},
        {"an overlong slash", "\"\xc0\xaf\""},
        {"an overlong three-byte form", "\"\xe0\x80\xaf\""},
        {"an encoded surrogate", "\"\xed\xa0\x80\""},
        {"a code point past U+10FFFF", "\"\xf4\x90\x80\x80\""},
        {"a byte that never starts a sequence", "\"\xff\""},
        {"a NUL byte between values", std::string ("[1,\0 2]", 7)},
        {"a misspelt literal", "nul"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts from a value that is not void, so the last check proves that a refusal clears the
        // output and does not merely leave it alone.
        juce::var value = 7;
        EXPECT_FALSE (parse (c.text, value));
        EXPECT_TRUE (value.isVoid ());
    }
}

TEST (StrictJson, ReadsOnlyTheGivenBytes)
{
    const std::string text = "[1]]";
    juce::var value;
    // Three bytes cover "[1]". The fourth, another "]", lies directly behind them and would make
    // the parse fail if it were read.
    EXPECT_TRUE (parseStrictJson (text.data (), 3, value));
    // With the full length, the extra bracket is text after the value and is refused.
    EXPECT_FALSE (parseStrictJson (text.data (), text.size (), value));
    // A null pointer with length zero is refused like empty text. parseJsonText differs here: it
    // accepts empty text and gives a void value.
    EXPECT_FALSE (parseStrictJson (nullptr, 0, value));
}
