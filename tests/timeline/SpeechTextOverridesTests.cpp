/*
 * Feeds typed cue texts to overrideTextToAtoms and single characters to parseDigitCharacter, and
 * compares what comes back with tables of expected results. A row of the first table carries the
 * bar's own number, the reading mode, the language and the whole-number switch along with the
 * text, because the same text can be accepted, refused or not needed depending on them. An
 * accepted text must give the exact atom ids in speaking order. The other two outcomes are both
 * "not accepted" and differ in the message alone. The second table settles which characters count
 * as a digit.
 */
#include "timeline/SpeechTextOverrides.h"

#include "common/UiTexts.h"

#include <gtest/gtest.h>

namespace quillbeat
{
namespace
{
constexpr auto zh = AnnouncementLanguage::chinese;
constexpr auto en = AnnouncementLanguage::english;
constexpr auto concise = BarReadingMode::concise;
constexpr auto military = BarReadingMode::military;

// The function answers with a flag and a message, so these stand for the pairs a row can expect:
// true with an empty message, false with an empty message, and false with the error text.
enum class Outcome
{
    accepted,
    notNeeded, // not accepted, no message
    refused    // not accepted, "Unrecognized cue text"
};

struct OverrideCase
{
    const char* text;
    int32_t bar;
    BarReadingMode mode;
    AnnouncementLanguage language;
    // Whether whole-number words such as 十 and 百 may be used: 二十一 typed for bar 21 is refused with
    // false and accepted with true.
    bool cardinal;
    Outcome outcome;
    const char* atoms; // space-separated, for accepted texts
};

TEST (SpeechTextOverrides, TypedTextsAcceptedAndRefused)
{
    // Outer spaces and leading zeros do not count, so "012" for bar 12 is not needed and " 21 "
    // gives 2 and 1. With whole numbers on, what is not needed depends on the bar: 十 for bar 10
    // and 二一 for bar 21 need no override, while 二十 for bar 20 and 二二 for bar 22 are accepted as
    // one.
    const OverrideCase cases[] = {
        {"", 12, concise, en, false, Outcome::notNeeded, ""},
        {"   ", 12, concise, en, false, Outcome::notNeeded, ""},
        {"12", 12, concise, en, false, Outcome::notNeeded, ""},
        {"012", 12, concise, en, false, Outcome::notNeeded, ""},
        {" 21 ", 12, concise, en, false, Outcome::accepted, "atom/en/concise/2 atom/en/concise/1"},
        {"0", 12, concise, en, false, Outcome::refused, ""},
        {"1.5", 12, concise, en, false, Outcome::refused, ""},
        {"twelve", 12, concise, en, false, Outcome::refused, ""},
        {"1 2", 12, concise, en, false, Outcome::refused, ""},
        {"-12", 12, concise, en, false, Outcome::refused, ""},
        {"7", 12, military, en, false, Outcome::accepted, "atom/en/military/7"},
        // Numbers too long to be a bar number are refused instead of overflowing.
        {"1234567890", 12, concise, en, false, Outcome::refused, ""},
        {"99999999999999999999", 12, military, zh, false, Outcome::refused, ""},
        {"999999999", 12, concise, en, false, Outcome::accepted,
         "atom/en/concise/9 atom/en/concise/9 atom/en/concise/9 atom/en/concise/9 atom/en/concise/9 "
         "atom/en/concise/9 atom/en/concise/9 atom/en/concise/9 atom/en/concise/9"},
        {"0000000000021", 12, concise, en, false, Outcome::accepted, "atom/en/concise/2 atom/en/concise/1"},
        // Military reading in Chinese takes ASCII digits only, and never reads whole numbers.
        {"一二", 12, military, zh, true, Outcome::refused, ""},
        {"21", 12, military, zh, true, Outcome::accepted, "atom/military/2 atom/military/1"},
        // Chinese concise digit by digit.
        {"二一", 21, concise, zh, false, Outcome::notNeeded, ""},
        {"21", 21, concise, zh, false, Outcome::notNeeded, ""},
        {"三五", 21, concise, zh, false, Outcome::accepted, "atom/concise/3 atom/concise/5"},
        {"3五", 21, concise, zh, false, Outcome::accepted, "atom/concise/3 atom/concise/5"},
        {"二十一", 21, concise, zh, false, Outcome::refused, ""},
        {"两一", 21, concise, zh, false, Outcome::refused, ""},
        {"３五", 21, concise, zh, false, Outcome::refused, ""},
        {"〇一", 21, concise, zh, false, Outcome::refused, ""},
        // Chinese concise with whole numbers.
        {"二十一", 21, concise, zh, true, Outcome::accepted, "atom/concise/2 atom/timesig/10 atom/concise/1"},
        {"一百零一", 21, concise, zh, true, Outcome::accepted,
         "atom/concise/1 atom/cardinal/bai atom/concise/0 atom/concise/1"},
        {"十", 21, concise, zh, true, Outcome::accepted, "atom/timesig/10"},
        {"十", 10, concise, zh, true, Outcome::notNeeded, ""},
        {"二一", 21, concise, zh, true, Outcome::notNeeded, ""},
        {"二十", 20, concise, zh, true, Outcome::accepted, "atom/concise/2 atom/timesig/10"},
        {"二二", 22, concise, zh, true, Outcome::accepted, "atom/concise/2 atom/concise/2"},
        {"十x", 21, concise, zh, true, Outcome::refused, ""},
        // Chinese readings hold a bar number too: at most nine digits, not zero, and whole numbers as written.
        {"一二三四五六七八九", 21, concise, zh, false, Outcome::accepted,
         "atom/concise/1 atom/concise/2 atom/concise/3 atom/concise/4 atom/concise/5 atom/concise/6 atom/concise/7 "
         "atom/concise/8 atom/concise/9"},
        {"一二三四五六七八九零", 21, concise, zh, false, Outcome::refused, ""},
        {"1234567890", 21, concise, zh, true, Outcome::refused, ""},
        {"零", 21, concise, zh, false, Outcome::refused, ""},
        {"零零", 21, concise, zh, true, Outcome::refused, ""},
        {"十十百百", 21, concise, zh, true, Outcome::refused, ""},
        {"百", 21, concise, zh, true, Outcome::refused, ""},
        {"十百", 21, concise, zh, true, Outcome::refused, ""},
        {"零十", 21, concise, zh, true, Outcome::refused, ""},
        {"二十零", 21, concise, zh, true, Outcome::refused, ""},
        {"一百零", 21, concise, zh, true, Outcome::refused, ""},
        {"一百零十", 21, concise, zh, true, Outcome::refused, ""},
        {"二十一百", 21, concise, zh, true, Outcome::refused, ""},
        {"一百", 21, concise, zh, true, Outcome::accepted, "atom/concise/1 atom/cardinal/bai"},
        {"九百九十九", 21, concise, zh, true, Outcome::accepted,
         "atom/concise/9 atom/cardinal/bai atom/concise/9 atom/timesig/10 atom/concise/9"},
        {"一百一十", 21, concise, zh, true, Outcome::accepted,
         "atom/concise/1 atom/cardinal/bai atom/concise/1 atom/timesig/10"},
    };
    for (const auto& c : cases)
    {
        // The table holds Chinese characters as UTF-8 bytes, so they have to be decoded
        // explicitly; the atom ids further down are plain ASCII and need no such step.
        const auto text = juce::String::fromUTF8 (c.text);
        // Starts non-empty, so a row that expects no message proves that the call clears the
        // string itself.
        juce::String message = "left over";
        const auto result = overrideTextToAtoms (text, c.bar, c.mode, c.language, c.cardinal, message);

        EXPECT_EQ (result.accepted, c.outcome == Outcome::accepted) << c.text;
        EXPECT_EQ (message, c.outcome == Outcome::refused ? textUnrecognizedCueText () : juce::String ()) << c.text;
        if (c.outcome == Outcome::accepted)
        {
            // Joined into one string, the ids are checked for number, order and spelling in a
            // single comparison.
            const juce::StringArray atoms (result.atomIds.data (), static_cast<int> (result.atomIds.size ()));
            EXPECT_EQ (atoms.joinIntoString (" "), juce::String (c.atoms)) << c.text;
        }
    }
}

// The result is the ASCII digit's character code, not its value: 零 gives '0', which is 48. That
// leaves 0 free in the table to mean "not a digit". Texts of two characters, the empty text, 两, 〇
// and full-width digits belong to that group.
TEST (SpeechTextOverrides, DigitCharacters)
{
    const std::pair<const char*, int> cases[] = {
        {"零", '0'}, {"一", '1'}, {"二", '2'}, {"三", '3'}, {"四", '4'}, {"五", '5'}, {"六", '6'},
        {"七", '7'}, {"八", '8'}, {"九", '9'}, {"0", '0'},  {"9", '9'},  {"两", 0},   {"〇", 0},
        {"５", 0},   {"十", 0},   {"12", 0},   {"", 0},     {"a", 0},
    };
    for (const auto& [character, expected] : cases)
    {
        const auto digit = parseDigitCharacter (juce::String::fromUTF8 (character));
        EXPECT_EQ (digit.has_value (), expected != 0) << character;
        // EXPECT_EQ does not stop the test, and reading an empty optional is undefined, so the
        // value is compared only when there is one.
        if (digit)
        {
            EXPECT_EQ (static_cast<int> (*digit), expected) << character;
        }
    }
}

} // namespace
} // namespace quillbeat
