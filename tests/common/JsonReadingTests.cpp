/*
 * Runs text and juce::var tables through parseJsonText and the jsonDouble, jsonInt64, jsonInt32
 * and jsonBool conversions, and compares each row with a written-out answer. An empty optional
 * means the input was refused, while a held void value or a zero is an accepted result, and the
 * checks keep the two apart. The parsing table looks at acceptance alone; what was read is checked
 * only for blank text. The conversion tables start from ready-made values, so they do not depend
 * on the parser.
 */
#include "common/JsonReading.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace quillbeat;

namespace
{
// Passes the length along with the pointer, so a NUL byte inside the text reaches the parser
// instead of ending the text early.
std::optional<juce::var> parse (const std::string& text)
{
    return parseJsonText (text.data (), text.size ());
}

// Puts all opening brackets before all closing ones, so the text is balanced and twice as many
// bytes long as it has levels: nested (2) is "[[]]".
std::string nested (int levels)
{
    return std::string (static_cast<size_t> (levels), '[') + std::string (static_cast<size_t> (levels), ']');
}
} // namespace

TEST (JsonReading, OutsideTextIsParsedOnlyWhenItIsSafeToParse)
{
    const struct
    {
        const char* name;
        // A std::string because the NUL row needs a counted length: the eight characters of the
        // object plus the NUL make the 9 given there. A plain literal would stop at the NUL and
        // the row would test valid JSON.
        std::string text;
        bool parses;
    } cases[] = {
        {"an object", R"({"a": [1, 2.5, "x"]})", true},
        {"UTF-8 text", "{\"a\": \"\xe4\xb8\x8a\"}", true},
        {"empty text", "", true},
        {"a NUL byte", std::string ("{\"a\": 1}\0", 9), false},
        {"an overlong slash", "{\"a\": \"\xc0\xaf\"}", false},
        {"a cut sequence", "{\"a\": \"\xe4\xb8\"}", false},
        {"a surrogate", "{\"a\": \"\xed\xa0\x80\"}", false},
        {"beyond U+10FFFF", "{\"a\": \"\xf4\x90\x80\x80\"}", false},
        {"60,000 levels", nested (60'000), false},
        {"not JSON", "not json", false},
        {"a bare number at the top", "12", false},
        {"64 levels", nested (64), true},
        {"65 levels", nested (65), false},
        {"brackets inside strings", R"({"a": "[[[[{{{{"})", true},
        {"an escaped quote inside a string", R"(["a\"]]]]"])", true},
        {"nesting hidden between single-quoted strings", "{\"a\": ['\"', " + nested (60'000) + ", '\"']}", false},
        {"a single-quoted string", "{\"a\": 'x'}", false},
        {"a closing bracket first", "]", false},
        {"brackets of two kinds", "[}", false},
        {"an unclosed string", R"(["a)", false},
        {"an unclosed array", "[1, 2", false},
        {"text after the value", "[1] [2]", false},
        {"a repeated name", R"({"a": 1, "a": 2})", false},
        {"the largest 64-bit integer", "[9223372036854775807]", true},
        {"beyond 64 bits", "[9223372036854775808]", false},
        {"a long fraction", "[0.1234567890123456789012345678]", true},
        {"an exponent beyond a double", "[1e400]", false},
        {"long digit runs inside strings", R"(["123456789012345678901234567890"])", true},
        {"a minus sign before a string", R"([- "9213372036854775809"])", false},
        {"a minus sign at the end", "[1, -", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (parse (c.text).has_value (), c.parses) << c.name;
    // Blank text counts as accepted, but holds a void value. Callers therefore have to tell
    // "nothing there" from "refused" by looking inside the optional.
    EXPECT_TRUE (parse ("")->isVoid ());
    EXPECT_TRUE (parse (" \r\n\t")->isVoid ());
    // The third argument replaces the default depth limit, which the table pins at 64. The 48 is
    // the byte length: 24 opening and 24 closing brackets.
    EXPECT_TRUE (parseJsonText (nested (24).data (), 48, 24).has_value ());
    // One level over the given limit is enough to refuse text that is far below the default one.
    EXPECT_FALSE (parseJsonText (nested (25).data (), 50, 24).has_value ());
}

TEST (JsonReading, NumbersConvertOnlyWhenTheyFit)
{
    const auto infinity = std::numeric_limits<double>::infinity ();
    const struct
    {
        const char* name;
        juce::var value;
        // Each target type has its own answer, and std::nullopt means the value does not fit that
        // type. 2147483648 fits a double and 64 bits but not 32. For text, the integer columns
        // stop at the first character that is not a digit, so "1e400" yields 1 while its double is
        // refused.
        std::optional<double> real;
        std::optional<std::int64_t> int64;
        std::optional<std::int32_t> int32;
    } cases[] = {
        {"an int", 42, 42.0, 42, 42},
        {"a fraction truncates toward zero", -7.9, -7.9, -7, -7},
        {"the largest int", 2147483647, 2147483647.0, 2147483647, 2147483647},
        {"one past it", static_cast<juce::int64> (2147483648LL), 2147483648.0, 2147483648LL, std::nullopt},
        {"a double past 64 bits", 9.3e18, 9.3e18, std::nullopt, std::nullopt},
        {"infinity", infinity, std::nullopt, std::nullopt, std::nullopt},
        {"NaN", std::numeric_limits<double>::quiet_NaN (), std::nullopt, std::nullopt, std::nullopt},
        {"true", true, 1.0, 1, 1},
        {"null", juce::var (), 0.0, 0, 0},
        {"leading digits of a text", " -12 cells", -12.0, -12, -12},
        {"a text fraction", "2.5", 2.5, 2, 2},
        {"a text beyond 64 bits", "99999999999999999999", std::nullopt, std::nullopt, std::nullopt},
        {"the lowest 64-bit text", "-9223372036854775808", std::nullopt, std::numeric_limits<std::int64_t>::min (),
         std::nullopt},
        {"a text exponent the framework would overflow", "1e99999999999", std::nullopt, 1, 1},
        {"a text of infinity", "1e400", std::nullopt, 1, 1},
        {"words", "many", 0.0, 0, 0},
    };
    for (const auto& c : cases)
    {
        // Compares whole optionals, so the 0.0 expected for "many" would not match an empty
        // result, nor the other way round.
        EXPECT_EQ (jsonDouble (c.value), c.real) << c.name;
        EXPECT_EQ (jsonInt64 (c.value), c.int64) << c.name;
        EXPECT_EQ (jsonInt32 (c.value), c.int32) << c.name;
    }
}

TEST (JsonReading, BooleansFollowTheFrameworksRule)
{
    const struct
    {
        // Text counts as true for words such as "yes" and " TRUE ", or when it starts with a
        // nonzero number, as "7 days" does. The 20-digit row is true here although jsonInt64
        // refuses the same text, so the rule cannot be built on that conversion.
        juce::var value;
        bool expected;
    } cases[] = {
        {true, true},
        {0, false},
        {3, true},
        {0.0, false},
        {"yes", true},
        {" TRUE ", true},
        {"0", false},
        {"7 days", true},
        {"no", false},
        {juce::var (), false},
        {"-2147483648", true},
        {"99999999999999999999", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ (jsonBool (c.value), c.expected) << c.value.toString ();
}
