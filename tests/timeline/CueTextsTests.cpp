/*
 * Pins down the words spoken or shown for bar numbers, meters, tempo changes and bar captions, in
 * English and Chinese. Expected texts are mostly rebuilt from the single-digit and small-number
 * words by a simple rule and compared over wide ranges. Those words are then checked on their own,
 * for being distinct, not empty and, in a few places, for their exact text, since a wrong word
 * would otherwise appear on both sides of a comparison.
 */
#include "timeline/CueTexts.h"

#include "timeline/ProjectTimeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillbeat
{
namespace
{
constexpr auto zh = AnnouncementLanguage::chinese;
constexpr auto en = AnnouncementLanguage::english;
constexpr auto concise = BarReadingMode::concise;
constexpr auto military = BarReadingMode::military;

// The literals hold UTF-8 bytes, which have to be decoded explicitly to become the right
// characters in a juce::String.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

using DigitWord = juce::String (*) (juce::juce_wchar);

// The rule every digit reading follows: n in decimal, each digit replaced by its word, nothing between.
juce::String digitByDigit (int32_t n, DigitWord word)
{
    juce::String text;
    for (const auto digit : juce::String (n))
        text << word (digit);
    return text;
}

std::vector<int32_t> barNumbers ()
{
    // Each number up to 1200 covers the teens, tens and hundreds and the step to four digits; the
    // larger ones end at the greatest int32_t value.
    std::vector<int32_t> numbers;
    for (int32_t n = 0; n <= 1200; ++n)
        numbers.push_back (n);
    for (const int32_t n : {1999, 2040, 9999, 10000, 123456, 2147483647})
        numbers.push_back (n);
    return numbers;
}

TEST (CueTexts, BarNumbersReadDigitByDigitInEveryReading)
{
    const struct
    {
        const char* name;
        BarReadingMode mode;
        AnnouncementLanguage language;
        DigitWord word;
    } readings[] = {
        {"English concise", concise, en, englishPlainDigitWord},
        {"English military", military, en, englishRadioDigitWord},
        {"Chinese concise", concise, zh, chinesePlainDigitWord},
        {"Chinese military", military, zh, chineseRadioDigitWord},
    };
    for (const auto n : barNumbers ())
        for (const auto& r : readings)
        {
            // ASSERT stops at the first mismatch, so one broken rule does not report thousands of
            // numbers.
            ASSERT_EQ (barNumberText (n, r.mode, r.language, false), digitByDigit (n, r.word)) << r.name << " " << n;
            // The cardinal flag changes only the Chinese concise reading.
            if (!(r.mode == concise && r.language == zh))
            {
                ASSERT_EQ (barNumberText (n, r.mode, r.language, true), digitByDigit (n, r.word)) << r.name << " " << n;
            }
        }
}

TEST (CueTexts, ChineseCardinalsCoverTeensWholeTensAndWholeHundredsOnly)
{
    const auto plain = [] (int32_t digit)
    { return chinesePlainDigitWord (static_cast<juce::juce_wchar> ('0' + digit)); };
    const auto ten = utf8 ("十");
    const auto hundred = utf8 ("百");
    for (const auto n : barNumbers ())
    {
        // The order of the branches matters, since each relies on the earlier ones having taken
        // the smaller numbers. So 10 is the ten word alone, 14 is ten then four, 40 is four then
        // ten, and 300 is three then hundred. Others such as 45, 110 and 1000 are read digit by
        // digit. Zero and negative numbers give an empty text, unlike the plain digit reading,
        // which has a word for 0.
        juce::String expected;
        if (n <= 0)
            expected = {};
        else if (n <= 9)
            expected = plain (n);
        else if (n <= 19)
            expected = ten + (n == 10 ? juce::String () : plain (n % 10));
        else if (n <= 99 && n % 10 == 0)
            expected = plain (n / 10) + ten;
        else if (n <= 999 && n % 100 == 0)
            expected = plain (n / 100) + hundred;
        else
            expected = chineseDigitsText (n);
        ASSERT_EQ (barNumberText (n, concise, zh, true), expected) << n;
        ASSERT_EQ (chineseCardinal (n), expected) << n;
    }
    // The loop above takes chineseDigitsText as given for its last branch, so it is compared here
    // with the independent digit rule.
    EXPECT_EQ (chineseDigitsText (2040), digitByDigit (2040, chinesePlainDigitWord));
    EXPECT_EQ (chineseCardinal (-3), "");
}

TEST (CueTexts, TheDigitWordsSpeakEachDigitOnce)
{
    // The radio words differ from the plain ones only where radio speech says so: 3, 5 and 9 in English,
    // 0, 1, 2, 7 and 9 in Chinese; and no two digits share a word.
    const DigitWord tables[] = {englishPlainDigitWord, englishRadioDigitWord, chinesePlainDigitWord,
                                chineseRadioDigitWord};
    for (const auto word : tables)
    {
        juce::StringArray words;
        for (juce::juce_wchar d = '0'; d <= '9'; ++d)
        {
            EXPECT_TRUE (word (d).isNotEmpty ());
            // Repeated words are dropped, so a final size of 10 proves that the ten words differ
            // from each other.
            words.addIfNotAlreadyThere (word (d));
        }
        EXPECT_EQ (words.size (), 10);
        EXPECT_TRUE (word ('-').isEmpty () && word ('a').isEmpty () && word (' ').isEmpty ());
    }
    for (juce::juce_wchar d = '0'; d <= '9'; ++d)
    {
        // The listed digits must match in both tables and the unlisted ones must differ, so the
        // comparison catches a change in either direction.
        const bool sameInEnglish = juce::String ("0124678").containsChar (d);
        EXPECT_EQ (englishPlainDigitWord (d) == englishRadioDigitWord (d), sameInEnglish) << static_cast<char> (d);
        const bool sameInChinese = juce::String ("34568").containsChar (d);
        EXPECT_EQ (chinesePlainDigitWord (d) == chineseRadioDigitWord (d), sameInChinese) << static_cast<char> (d);
    }
    // What the speech atoms say for the digits that differ.
    EXPECT_EQ (englishRadioDigitWord ('9'), "niner");
    EXPECT_EQ (englishPlainDigitWord ('0'), "o");
    EXPECT_EQ (chineseRadioDigitWord ('1'), utf8 ("幺"));
}

TEST (CueTexts, MetersSayTheirTwoNumbersAndTheChineseNameTheNoteValueFirst)
{
    // Numbers from 1 to 16 are spoken as words and the rest stay in decimal, so 17/8 reads "17
    // eight time" and a numerator of -1 or 0 is still printed as a number.
    const auto english = [] (int32_t n) { return n >= 1 && n <= 16 ? englishCardinal (n) : juce::String (n); };
    const auto chinese = [] (int32_t n) { return n >= 1 && n <= 16 ? chineseNumberWord (n) : juce::String (n); };
    for (int32_t num = -1; num <= 33; ++num)
        for (const int32_t den : {0, 1, 2, 4, 8, 16, 32, 64})
        {
            ASSERT_EQ (meterText (num, den, en), english (num) + " " + english (den) + " time") << num << "/" << den;
            ASSERT_EQ (meterText (num, den, zh), chinese (den) + chinese (num) + utf8 ("拍")) << num << "/" << den;
        }
    // The expected meters use these same word functions, so this makes sure that they return words
    // and not digits.
    for (int32_t n = 1; n <= 16; ++n)
    {
        EXPECT_FALSE (englishCardinal (n).containsAnyOf ("0123456789")) << n;
        EXPECT_FALSE (chineseNumberWord (n).containsAnyOf ("0123456789")) << n;
    }
    EXPECT_EQ (meterText (6, 8, en), "six eight time");
    EXPECT_EQ (meterText (6, 8, zh), utf8 ("八六拍"));
}

TEST (CueTexts, TempoWords)
{
    // A change of 0.005 BPM is too small to announce, while 1 BPM is enough in either direction.
    EXPECT_EQ (tempoChangeWord (120.0, 120.005, en), "");
    EXPECT_EQ (tempoChangeWord (120.0, 121.0, en), "fast");
    EXPECT_EQ (tempoChangeWord (121.0, 120.0, en), "slow");
    EXPECT_EQ (tempoChangeWord (140.0, 120.0, zh), utf8 ("慢"));
    EXPECT_EQ (tempoChangeWord (120.0, 140.0, zh), utf8 ("快"));
    // A language value cast from 3 gets the Chinese word, not an empty text.
    EXPECT_EQ (tempoChangeWord (120.0, 140.0, static_cast<AnnouncementLanguage> (3)), utf8 ("快"));
}

ProjectTimeline captionTimeline (double bpm, int num, int den)
{
    ProjectTimeline timeline;
    timeline.sampleRate = 48000.0;
    timeline.totalBars = 4;
    timeline.totalSamples = 48000 * 20;
    // The given tempo and meter start at bar 3. Bar 2 therefore still has 100 BPM and, with no
    // meter entry before it, 4/4.
    timeline.tempoChanges = {TempoChange{1, 1.0, 100.0, 100.0}, TempoChange{3, 1.0, bpm, bpm}};
    timeline.timeSigChanges = {TimeSigChange{3, num, den}};
    return timeline;
}

TEST (CueTexts, BarCaptions)
{
    // The tempo is rounded for display without trailing zeros: 119.996 shows as 120, while 92.5
    // keeps its decimal.
    EXPECT_EQ (barCaptionText (captionTimeline (119.996, 4, 4), 3), "120 | 4/4");
    EXPECT_EQ (barCaptionText (captionTimeline (92.5, 6, 8), 3), "92.5 | 6/8");
    EXPECT_EQ (barCaptionText (captionTimeline (92.5, 6, 8), 2), "100 | 4/4");
    EXPECT_EQ (barCaptionText (captionTimeline (92.5, 6, 8), 0), "");

    // Bar 3 has a caption in the intact timeline, so the empty text here comes from the missing
    // length or sample rate alone.
    auto noSamples = captionTimeline (92.5, 6, 8);
    noSamples.totalSamples = 0;
    EXPECT_EQ (barCaptionText (noSamples, 3), "");
    auto noRate = captionTimeline (92.5, 6, 8);
    noRate.sampleRate = 0.0;
    EXPECT_EQ (barCaptionText (noRate, 3), "");
    EXPECT_EQ (barCaptionText (ProjectTimeline (), 1), "");
}

} // namespace
} // namespace quillbeat
