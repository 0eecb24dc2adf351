/*
 * Puts cue contents into words by table lookup: digits are found by their character, meter numbers
 * by their value. Bar numbers, meters and tempo changes are then joined from those words in the
 * order the language calls for. Input that has no word gives empty text or plain decimal digits,
 * not an error. The bar caption is separate: it reads tempo and meter from the timeline and uses
 * no word table.
 */
#include "timeline/CueTexts.h"

#include "timeline/ProjectTimeline.h"

#include <cmath>

namespace quillbeat
{
namespace
{
// Shared by the tempo word and the caption: differences below it count as no tempo change and as a
// whole-number tempo.
constexpr double kTempoEpsilon = 0.01;
constexpr int32_t kLargestNumberWord = 16;

// Our literals are UTF-8; juce::String (const char*) would take them for ASCII.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// The position in each digit table is the digit's value, so the order of the entries must not
// change.
const char* const kEnglishRadioDigits[] = {"o", "one", "two", "tree", "four", "fife", "six", "seven", "eight", "niner"};
const char* const kEnglishPlainDigits[] = {"o", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
const char* const kChineseRadioDigits[] = {"洞", "幺", "两", "三", "四", "五", "六", "拐", "八", "勾"};
const char* const kChinesePlainDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

const char* const kEnglishNumbers[] = {"one",  "two", "three",  "four",   "five",     "six",      "seven",   "eight",
                                       "nine", "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen"};
const char* const kChineseNumbers[] = {"一", "二", "三",   "四",   "五",   "六",   "七",   "八",
                                       "九", "十", "十一", "十二", "十三", "十四", "十五", "十六"};

const char* const kChineseTen = "十";
const char* const kChineseHundred = "百";

juce::String digitWord (const char* const (&table)[10], juce::juce_wchar digit)
{
    // Keeps the table index within 0 to 9. A minus sign therefore adds nothing to a text spelled
    // digit by digit.
    if (digit < '0' || digit > '9')
        return {};
    return utf8 (table[digit - '0']);
}

juce::String numberWord (const char* const (&table)[kLargestNumberWord], int32_t n)
{
    // The tables start at one, so n is found at n - 1; 17 comes back as "17".
    if (n < 1 || n > kLargestNumberWord)
        return juce::String (n);
    return utf8 (table[n - 1]);
}

juce::String plainDigit (int32_t digit)
{
    return chinesePlainDigitWord (static_cast<juce::juce_wchar> ('0' + digit));
}
} // namespace

juce::String englishRadioDigitWord (juce::juce_wchar digit)
{
    return digitWord (kEnglishRadioDigits, digit);
}
juce::String englishPlainDigitWord (juce::juce_wchar digit)
{
    return digitWord (kEnglishPlainDigits, digit);
}
juce::String chineseRadioDigitWord (juce::juce_wchar digit)
{
    return digitWord (kChineseRadioDigits, digit);
}
juce::String chinesePlainDigitWord (juce::juce_wchar digit)
{
    return digitWord (kChinesePlainDigits, digit);
}

juce::String englishCardinal (int32_t n)
{
    return numberWord (kEnglishNumbers, n);
}
juce::String chineseNumberWord (int32_t n)
{
    return numberWord (kChineseNumbers, n);
}

juce::String barNumberText (int32_t n, BarReadingMode readingMode, AnnouncementLanguage language, bool cardinal)
{
    // Only this combination reads the number as a cardinal. In every other case the flag has no
    // effect and the digits are spelled one by one.
    if (language == AnnouncementLanguage::chinese && readingMode == BarReadingMode::concise && cardinal)
        return chineseCardinal (n);

    auto wordOf = isEnglish (language) ? (isMilitary (readingMode) ? englishRadioDigitWord : englishPlainDigitWord)
                                       : (isMilitary (readingMode) ? chineseRadioDigitWord : chinesePlainDigitWord);

    // The words run together with no separator, in English too: they mirror the atoms, not prose.
    juce::String text;
    // For example, 105 with the Chinese radio words becomes "幺洞五".
    const auto digits = juce::String (n);
    for (auto p = digits.getCharPointer (); !p.isEmpty (); ++p)
        text << wordOf (*p);
    return text;
}

juce::String chineseCardinal (int32_t n)
{
    if (n <= 0)
        return {};
    if (n <= 9)
        return plainDigit (n);
    if (n == 10)
        return utf8 (kChineseTen);
    // The teens start with the bare ten word: 15 is "十五", with no digit before it.
    if (n <= 19)
        return utf8 (kChineseTen) + plainDigit (n % 10);
    // Round tens keep the ten word, so 20 is "二十", but other numbers drop it and name two digits:
    // 25 is "二五".
    if (n <= 99)
    {
        if (n % 10 == 0)
            return plainDigit (n / 10) + utf8 (kChineseTen);
        return plainDigit (n / 10) + plainDigit (n % 10);
    }
    // Only whole hundreds up to 900 use the hundred word. 300 is "三百", while 120 falls through to
    // its digits, "一二零".
    if (n <= 999 && n % 100 == 0)
        return plainDigit (n / 100) + utf8 (kChineseHundred);
    return chineseDigitsText (n);
}

juce::String chineseDigitsText (int32_t n)
{
    juce::String text;
    const auto digits = juce::String (n);
    for (auto p = digits.getCharPointer (); !p.isEmpty (); ++p)
        text << chinesePlainDigitWord (*p);
    return text;
}

juce::String meterText (int32_t num, int32_t den, AnnouncementLanguage language)
{
    // 6/8 reads "six eight time" here and "八六拍" in Chinese.
    if (isEnglish (language))
        return englishCardinal (num) + " " + englishCardinal (den) + " time";
    // Chinese names the note value first.
    return chineseNumberWord (den) + chineseNumberWord (num) + utf8 ("拍");
}

juce::String tempoChangeWord (double oldBpm, double newBpm, AnnouncementLanguage language)
{
    // A step from 120 to 120.005 gives no word, since it stays within the tolerance; so does an
    // unchanged tempo.
    if (newBpm > oldBpm + kTempoEpsilon)
        return isEnglish (language) ? juce::String ("fast") : utf8 ("快");
    if (newBpm < oldBpm - kTempoEpsilon)
        return isEnglish (language) ? juce::String ("slow") : utf8 ("慢");
    return {};
}

juce::String barCaptionText (const ProjectTimeline& timeline, int32_t bar)
{
    // The negated comparison also turns away a sample rate that is not a number.
    if (timeline.totalBars < 1 || timeline.totalSamples < 1 || !(timeline.sampleRate > 0.0) || bar < 1)
        return {};

    const double tempo = timeline.tempoAtBarStart (bar);
    const auto meter = timeline.meterAtBar (bar);
    const auto whole = std::llround (tempo);
    // 119.995 is shown as "120", while 92.48 lies too far from 92 and is shown with one decimal,
    // "92.5".
    const auto tempoText =
        std::abs (tempo - static_cast<double> (whole)) < kTempoEpsilon ? juce::String (whole) : juce::String (tempo, 1);
    return tempoText + " | " + juce::String (meter.num) + "/" + juce::String (meter.den);
}

} // namespace quillbeat
