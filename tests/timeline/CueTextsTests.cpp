#include "timeline/CueTexts.h"

#include "timeline/ProjectTimeline.h"

#include <gtest/gtest.h>

namespace quillbeat
{
namespace
{
constexpr auto zh = AnnouncementLanguage::chinese;
constexpr auto en = AnnouncementLanguage::english;
constexpr auto concise = BarReadingMode::concise;
constexpr auto military = BarReadingMode::military;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// These readings are deliberate: the words mirror the atoms, digit by digit and with no separator.
struct BarTextRow
{
    int32_t n;
    const char* englishConcise;
    const char* englishMilitary;
    const char* chineseConcise;
    const char* chineseMilitary;
    const char* chineseCardinal;
};

TEST (CueTexts, BarNumbersInEveryReadingAndLanguage)
{
    const BarTextRow rows[] = {
        {0, "o", "o", "零", "洞", ""},
        {3, "three", "tree", "三", "三", "三"},
        {7, "seven", "seven", "七", "拐", "七"},
        {10, "oneo", "oneo", "一零", "幺洞", "十"},
        {11, "oneone", "oneone", "一一", "幺幺", "十一"},
        {12, "onetwo", "onetwo", "一二", "幺两", "十二"},
        {15, "onefive", "onefife", "一五", "幺五", "十五"},
        {20, "twoo", "twoo", "二零", "两洞", "二十"},
        {21, "twoone", "twoone", "二一", "两幺", "二一"},
        {22, "twotwo", "twotwo", "二二", "两两", "二二"},
        {23, "twothree", "twotree", "二三", "两三", "二三"},
        {35, "threefive", "treefife", "三五", "三五", "三五"},
        {90, "nineo", "ninero", "九零", "勾洞", "九十"},
        {100, "oneoo", "oneoo", "一零零", "幺洞洞", "一百"},
        {101, "oneoone", "oneoone", "一零一", "幺洞幺", "一零一"},
        {109, "oneonine", "oneoniner", "一零九", "幺洞勾", "一零九"},
        {110, "oneoneo", "oneoneo", "一一零", "幺幺洞", "一一零"},
        {300, "threeoo", "treeoo", "三零零", "三洞洞", "三百"},
        {999, "nineninenine", "ninerninerniner", "九九九", "勾勾勾", "九九九"},
        {1000, "oneooo", "oneooo", "一零零零", "幺洞洞洞", "一零零零"},
        {9999, "ninenineninenine", "ninerninerninerniner", "九九九九", "勾勾勾勾", "九九九九"},
    };
    for (const auto& r : rows)
    {
        EXPECT_EQ (barNumberText (r.n, concise, en, false), utf8 (r.englishConcise)) << r.n;
        EXPECT_EQ (barNumberText (r.n, military, en, false), utf8 (r.englishMilitary)) << r.n;
        EXPECT_EQ (barNumberText (r.n, concise, zh, false), utf8 (r.chineseConcise)) << r.n;
        EXPECT_EQ (barNumberText (r.n, military, zh, false), utf8 (r.chineseMilitary)) << r.n;
        EXPECT_EQ (barNumberText (r.n, concise, zh, true), utf8 (r.chineseCardinal)) << r.n;
        // The cardinal flag only changes the Chinese concise reading.
        EXPECT_EQ (barNumberText (r.n, concise, en, true), utf8 (r.englishConcise)) << r.n;
        EXPECT_EQ (barNumberText (r.n, military, en, true), utf8 (r.englishMilitary)) << r.n;
        EXPECT_EQ (barNumberText (r.n, military, zh, true), utf8 (r.chineseMilitary)) << r.n;
    }
}

TEST (CueTexts, DigitWordTables)
{
    const char* const rows[][5] = {
        {"0", "o", "o", "洞", "零"},        {"1", "one", "one", "幺", "一"},     {"2", "two", "two", "两", "二"},
        {"3", "tree", "three", "三", "三"}, {"4", "four", "four", "四", "四"},   {"5", "fife", "five", "五", "五"},
        {"6", "six", "six", "六", "六"},    {"7", "seven", "seven", "拐", "七"}, {"8", "eight", "eight", "八", "八"},
        {"9", "niner", "nine", "勾", "九"},
    };
    for (const auto& r : rows)
    {
        const auto digit = static_cast<juce::juce_wchar> (r[0][0]);
        EXPECT_EQ (englishRadioDigitWord (digit), utf8 (r[1])) << r[0];
        EXPECT_EQ (englishPlainDigitWord (digit), utf8 (r[2])) << r[0];
        EXPECT_EQ (chineseRadioDigitWord (digit), utf8 (r[3])) << r[0];
        EXPECT_EQ (chinesePlainDigitWord (digit), utf8 (r[4])) << r[0];
    }
    EXPECT_EQ (englishPlainDigitWord ('-'), "");
    EXPECT_EQ (chinesePlainDigitWord ('a'), "");
    EXPECT_EQ (chineseDigitsText (2040), utf8 ("二零四零"));
    EXPECT_EQ (chineseCardinal (-3), "");
}

TEST (CueTexts, MetersNameTheNoteValueFirstInChinese)
{
    const std::tuple<int32_t, int32_t, const char*, const char*> rows[] = {
        {3, 4, "three four time", "四三拍"},
        {6, 8, "six eight time", "八六拍"},
        {12, 8, "twelve eight time", "八十二拍"},
        {17, 16, "17 sixteen time", "十六17拍"},
        {16, 16, "sixteen sixteen time", "十六十六拍"},
        {0, 4, "0 four time", "四0拍"},
        {5, 32, "five 32 time", "32五拍"},
    };
    for (const auto& [num, den, english, chinese] : rows)
    {
        EXPECT_EQ (meterText (num, den, en), utf8 (english)) << num << "/" << den;
        EXPECT_EQ (meterText (num, den, zh), utf8 (chinese)) << num << "/" << den;
    }
    EXPECT_EQ (englishCardinal (11), "eleven");
    EXPECT_EQ (chineseNumberWord (-2), "-2");
}

TEST (CueTexts, TempoWords)
{
    EXPECT_EQ (tempoChangeWord (120.0, 120.005, en), "");
    EXPECT_EQ (tempoChangeWord (120.0, 121.0, en), "fast");
    EXPECT_EQ (tempoChangeWord (121.0, 120.0, en), "slow");
    EXPECT_EQ (tempoChangeWord (140.0, 120.0, zh), utf8 ("慢"));
    EXPECT_EQ (tempoChangeWord (120.0, 140.0, zh), utf8 ("快"));
    EXPECT_EQ (tempoChangeWord (120.0, 140.0, static_cast<AnnouncementLanguage> (3)), utf8 ("快"));
}

ProjectTimeline captionTimeline (double bpm, int num, int den)
{
    ProjectTimeline timeline;
    timeline.sampleRate = 48000.0;
    timeline.totalBars = 4;
    timeline.totalSamples = 48000 * 20;
    timeline.tempoChanges = {TempoChange{1, 1.0, 100.0, 100.0}, TempoChange{3, 1.0, bpm, bpm}};
    timeline.timeSigChanges = {TimeSigChange{3, num, den}};
    return timeline;
}

TEST (CueTexts, BarCaptions)
{
    EXPECT_EQ (barCaptionText (captionTimeline (119.996, 4, 4), 3), "120 | 4/4");
    EXPECT_EQ (barCaptionText (captionTimeline (92.5, 6, 8), 3), "92.5 | 6/8");
    EXPECT_EQ (barCaptionText (captionTimeline (92.5, 6, 8), 2), "100 | 4/4");
    EXPECT_EQ (barCaptionText (captionTimeline (92.5, 6, 8), 0), "");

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
