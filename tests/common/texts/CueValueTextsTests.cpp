#include "common/texts/CueValueTexts.h"

#include "common/ScopedUiLanguage.h"

#include <gtest/gtest.h>

#include <climits>

using namespace quillbeat;
using quillbeat::testing::ScopedUiLanguage;

TEST (FormatBeatPosition, RoundsHundredthsHalfToEvenAndClamps)
{
    const struct
    {
        int beat;
        int ticks;
        const char* expected;
    } cases[] = {
        {2, 480, "2.50"},  // exact
        {1, 24, "1.02"},   // 2.5 hundredths: tie goes to the even 2
        {1, 72, "1.08"},   // 7.5: tie goes to the even 8
        {1, 120, "1.12"},  // 12.5: tie goes to the even 12
        {1, 33, "1.03"},   // 3.4375 rounds down
        {1, 38, "1.04"},   // 3.958 rounds up
        {3, 959, "3.99"},  // 99.9 clamps to 99
        {3, 2000, "3.99"}, // past the beat
        {1, -5, "1.00"},   // negative clamps to 0
        {-1, 0, "-1.00"},  // signed beat
        {0, 9, "0.01"},    // leading zero of the hundredths
        {12, INT_MAX, "12.99"}, {7, INT_MIN, "7.00"},
    };
    for (const auto& c : cases)
    {
        for (const auto language : {quillbeat::testing::kEnglish, quillbeat::testing::kChinese})
        {
            ScopedUiLanguage scope (language);
            EXPECT_EQ (formatBeatPosition (c.beat, c.ticks), c.expected) << c.beat << " " << c.ticks;
        }
    }
}

TEST (RatioTexts, WriteTwoDecimalsWhateverTheLocale)
{
    ScopedUiLanguage english (quillbeat::testing::kEnglish);
    const struct
    {
        double value;
        const char* times;
        const char* beats;
    } cases[] = {
        {1.25, "1.25x", "1.25 beats"},     {0.755, "0.76x", "0.76 beats"}, // 0.755 is stored just above the half
        {2.675, "2.67x", "2.67 beats"},                                    // 2.675 is stored just below the half
        {3.0, "3.00x", "3.00 beats"},      {1234567.0, "1234567.00x", "1234567.00 beats"},
        {-0.001, "-0.00x", "-0.00 beats"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (textTimesSign (c.value), c.times) << c.value;
        EXPECT_EQ (textBeatsSuffix (c.value), c.beats) << c.value;
    }
}
