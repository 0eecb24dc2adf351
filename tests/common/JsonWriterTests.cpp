/*
 * Checks the exact text toSingleLineJson produces for each kind of juce::var, then feeds such text
 * to JUCE's own parser to see that the values survive. The small builders at the top make nested
 * objects and arrays readable inside the tables. Expected texts are compared character by
 * character, so spacing after colons and commas is part of the contract.
 */
#include "common/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillbeat;

namespace
{
// Sets the members in list order, which the "object keeps order" row relies on: "z" has to come
// out before "a".
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    // DynamicObject is reference counted, so the raw pointer needs no delete: the juce::var
    // returned below takes the reference and frees the object with its last copy.
    auto* created = new juce::DynamicObject ();
    for (const auto& [key, value] : members)
        created->setProperty (key, value);
    return juce::var (created);
}

juce::var array (std::initializer_list<juce::var> elements)
{
    return juce::var (juce::Array<juce::var> (elements));
}

// Needed for text beyond ASCII, because juce::String's plain const char* constructor does not
// decode UTF-8.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

TEST (JsonWriter, WritesEveryValueKindOnOneLine)
{
    const struct
    {
        const char* name;
        juce::var value;
        // Numbers are where an exact text matters most. 9007199254740993 is 2^53 + 1, which no
        // double can hold, so it would change if it were written through one. 120.0 keeps its ".0"
        // to stay a double, and infinity and NaN become null because JSON has no form for them.
        const char* expected;
    } cases[] = {
        {"null", juce::var (), "null"},
        {"undefined", juce::var::undefined (), "null"},
        {"true", true, "true"},
        {"false", false, "false"},
        {"int", -42, "-42"},
        {"int64", juce::var ((juce::int64)9007199254740993LL), "9007199254740993"},
        {"whole double", 120.0, "120.0"},
        {"fraction", 0.1, "0.1"},
        {"round trip", 1.0 / 3.0, "0.3333333333333333"},
        {"negative double", -2.5, "-2.5"},
        {"large double", 1.0e21, "1e+21"},
        {"infinity", std::numeric_limits<double>::infinity (), "null"},
        {"nan", std::numeric_limits<double>::quiet_NaN (), "null"},
        {"empty string", "", "\"\""},
        {"escapes", utf8 ("a\"b\\c\n\r\t\b\f"), "\"a\\\"b\\\\c\\n\\r\\t\\b\\f\""},
        {"control", utf8 ("\x01\x07\x1f"), "\"\\u0001\\u0007\\u001f\""},
        {"slash kept", "a/b", "\"a/b\""},
        {"empty array", juce::Array<juce::var> (), "[]"},
        {"array", array ({1, "two", 3.5, juce::var ()}), "[1, \"two\", 3.5, null]"},
        {"empty object", juce::var (new juce::DynamicObject ()), "{}"},
        {"object keeps order", object ({{"z", 1}, {"a", false}}), "{\"z\": 1, \"a\": false}"},
        {"nested", object ({{"list", array ({object ({{"k", "v"}})})}}), "{\"list\": [{\"k\": \"v\"}]}"},
        {"binary", juce::var (juce::MemoryBlock (4, true)), "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (toSingleLineJson (c.value), utf8 (c.expected)) << c.name;
}

TEST (JsonWriter, WritesNonAsciiAsUtf8NotEscapes)
{
    const auto text = utf8 ("第 1 小节「拍号」— ⌥ 😀");
    const auto json = toSingleLineJson (object ({{"名字", text}}));
    EXPECT_EQ (json, utf8 ("{\"名字\": \"第 1 小节「拍号」— ⌥ 😀\"}"));
    // Looks for a backslash followed by "u", the start of a JSON unicode escape. Only control
    // characters are expected in that form, as the "control" row shows.
    EXPECT_FALSE (json.contains ("\\u"));
}

TEST (JsonWriter, ReadsBackThroughTheParser)
{
    const auto original = object ({{"text", utf8 ("a\"\\\n\x01—中")},
                                   {"samples", juce::var ((juce::int64)123456789012LL)},
                                   {"ratio", 1.25},
                                   {"whole", 3.0},
                                   {"flags", array ({true, false})}});
    const auto parsed = juce::JSON::parse (toSingleLineJson (original));
    // Stops here if parsing failed, since the member lookups below need an object.
    ASSERT_TRUE (parsed.isObject ());
    EXPECT_EQ (parsed["text"].toString (), original["text"].toString ());
    // 123456789012 is larger than 32 bits can hold, so this would fail if the number were narrowed
    // on either side.
    EXPECT_EQ ((juce::int64)parsed["samples"], 123456789012LL);
    EXPECT_DOUBLE_EQ ((double)parsed["ratio"], 1.25);
    // Holds only because the writer put "3.0": a bare "3" would come back as an integer.
    EXPECT_TRUE (parsed["whole"].isDouble ());
    EXPECT_EQ (parsed["flags"].size (), 2);
}
