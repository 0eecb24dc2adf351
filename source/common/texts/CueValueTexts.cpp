/*
 * Turns plain numbers of the cue plan, such as kinds, rungs, grid sizes, ratios and tick
 * positions, into short labels. Words are picked by the UI language on each call, while note
 * values and digits shared by both languages are returned directly. Out-of-range codes are clamped
 * or given a default label, so callers need not check them first.
 */
#include "common/texts/CueValueTexts.h"

#include "common/UiLanguage.h"
#include "common/texts/TextLiterals.h"
#include <charconv>
#include <cmath>

namespace quillbeat
{
juce::String textListSeparator ()
{
    return pickUiText ("，", ", ");
}

namespace
{
constexpr double kTicksPerBeat = 960.0;

juce::String fixedTwoDecimals (double value)
{
    // to_chars rounds like the C library's fixed conversion but never uses the locale's decimal point.
    char buffer[512];
    // The longest finite double has 309 digits before the point, so with sign, point and two
    // decimals it fits the buffer.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 2);
    if (result.ec != std::errc ())
        return juce::String (value, 2);
    // to_chars writes no terminating NUL, so the length has to come from the end pointer.
    return juce::String (buffer, static_cast<size_t> (result.ptr - buffer));
}
} // namespace

juce::String textCueKindName (int kind)
{
    if (kind == 1)
        return pickUiText ("拍号预告", "Time signature preview");
    if (kind == 2)
        return pickUiText ("速度预告", "Tempo preview");
    return pickUiText ("小节报号", "Bar cue");
}

juce::String textRateRungShort (int rung)
{
    static constexpr const char* kChinese[] = {"最慢", "较慢", "中速", "较快", "很快", "最快"};
    static constexpr const char* kEnglish[] = {"1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T"};
    // Keeps the index inside both six-entry tables: -1 reads as 0 and 9 as 5. The upper bound must
    // change with the tables, which have to stay the same length.
    const auto index = juce::jlimit (0, 5, rung);
    return pickUiText (kChinese[index], kEnglish[index]);
}

juce::String textRateSourceName (int source)
{
    switch (source)
    {
    case 1:
        return pickUiText ("档位", "rate");
    case 2:
        return pickUiText ("端点", "endpoint");
    case 3:
        return pickUiText ("自动", "auto");
    default:
        return pickUiText ("跟随", "follow");
    }
}

juce::String textGridValueName (int cells)
{
    // Twelve cells per whole note are three per quarter, hence the eighth triplet; a count outside
    // the list, such as 20, shows as "20".
    switch (cells)
    {
    case 4:
        return "1/4";
    case 6:
        return "1/4T";
    case 8:
        return "1/8";
    case 12:
        return pickUiText ("1/8 三连音", "1/8 triplet");
    case 16:
        return "1/16";
    case 24:
        return pickUiText ("1/16 三连音", "1/16 triplet");
    case 32:
        return "1/32";
    case 48:
        return pickUiText ("1/32 三连音", "1/32 triplet");
    default:
        return juce::String (cells);
    }
}

juce::String textTimesSign (double ratio)
{
    return fixedTwoDecimals (ratio) + pickUiText ("×", "x");
}

juce::String textBeatsSuffix (double beats)
{
    return fixedTwoDecimals (beats) + pickUiText (" 拍", " beats");
}

// With beat 3, 480 ticks give "3.50" and 24 ticks, exactly 2.5 hundredths, give "3.02". At 959
// ticks the rounding reaches 100, which the clamp holds at 99 so that the fraction keeps two
// digits and the beat is not carried.
juce::String formatBeatPosition (int beat, int ticks)
{
    // nearbyint rounds in the default mode, to nearest with ties to even.
    const auto hundredths =
        juce::jlimit (0.0, 99.0, std::nearbyint (static_cast<double> (ticks) * 100.0 / kTicksPerBeat));
    return juce::String (beat) + "." + juce::String (static_cast<int> (hundredths)).paddedLeft ('0', 2);
}

juce::String textBarNumberFineTune (int bar)
{
    using textliterals::utf8;
    const juce::String number (bar);
    if (isEnglishUi ())
        return utf8 ("Bar ") + number;
    return utf8 ("第 ") + number + " 小节";
}

juce::String textAppliedSkippedSummary (int applied, int skipped)
{
    using textliterals::utf8;
    if (isEnglishUi ())
        return juce::String (applied) + " applied, " + juce::String (skipped) + " skipped";
    return utf8 ("已应用 ") + juce::String (applied) + " 个，跳过 " + juce::String (skipped) + " 个";
}

juce::String textCuesSelectedSummary (int count, int kind, bool sameKind, int bar)
{
    using textliterals::utf8;
    // A count of 0 or 1 names the bar and kind instead of a number, whatever sameKind says: "Bar 7
    // Tempo preview". Above that, bar is ignored, and kind counts only when sameKind is set.
    if (count <= 1)
        return textBarNumberFineTune (bar) + "  " + textCueKindName (kind);

    const juce::String number (count);
    const bool english = isEnglishUi ();
    if (sameKind)
        return english ? number + " " + textCueKindName (kind) + " cues selected"
                       : utf8 ("已选择 ") + number + " 个" + textCueKindName (kind);
    return english ? number + " mixed cues selected" : utf8 ("已选择 ") + number + " 个混合报号";
}
} // namespace quillbeat
