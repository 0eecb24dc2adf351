#include "timeline/SpeechTextOverrides.h"

#include "common/UiTexts.h"
#include "timeline/SpeechAtomIds.h"

namespace quillbeat
{
namespace
{
// The largest bar number a typed text may name; longer numbers would overflow the conversion.
constexpr int64_t kLargestTypedNumber = 999'999'999;

const char* const kConcisePrefix = "atom/concise/";
const char* const kTenAtom = "atom/timesig/10";
const char* const kHundredAtom = "atom/cardinal/bai";

const juce::juce_wchar kChineseDigits[] = {0x96f6, 0x4e00, 0x4e8c, 0x4e09, 0x56db,
                                           0x4e94, 0x516d, 0x4e03, 0x516b, 0x4e5d}; // 零一二三四五六七八九
constexpr juce::juce_wchar kChineseTen = 0x5341;                                    // 十
constexpr juce::juce_wchar kChineseHundred = 0x767e;                                // 百

std::optional<juce::juce_wchar> digitOf (juce::juce_wchar c)
{
    if (c >= '0' && c <= '9')
        return c;
    for (int digit = 0; digit < 10; ++digit)
        if (kChineseDigits[digit] == c)
            return static_cast<juce::juce_wchar> ('0' + digit);
    return std::nullopt;
}

juce::String conciseAtomFor (juce::juce_wchar digit)
{
    return kConcisePrefix + juce::String::charToString (digit);
}

// ASCII digits only, as a bar number of at most nine significant digits; nothing when the text is not one.
std::optional<int32_t> typedBarNumber (const juce::String& text)
{
    int64_t value = 0;
    for (auto p = text.getCharPointer (); !p.isEmpty (); ++p)
    {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        value = value * 10 + (*p - '0');
        if (value > kLargestTypedNumber)
            return std::nullopt;
    }
    return static_cast<int32_t> (value);
}

std::optional<std::vector<juce::String>> digitCharacterAtoms (const juce::String& text)
{
    std::vector<juce::String> ids;
    for (auto p = text.getCharPointer (); !p.isEmpty (); ++p)
    {
        const auto digit = digitOf (*p);
        if (!digit)
            return std::nullopt;
        ids.push_back (conciseAtomFor (*digit));
    }
    return ids;
}

std::optional<std::vector<juce::String>> wholeNumberAtoms (const juce::String& text)
{
    std::vector<juce::String> ids;
    for (auto p = text.getCharPointer (); !p.isEmpty (); ++p)
    {
        if (*p == kChineseTen)
            ids.push_back (kTenAtom);
        else if (*p == kChineseHundred)
            ids.push_back (kHundredAtom);
        else if (const auto digit = digitOf (*p))
            ids.push_back (conciseAtomFor (*digit));
        else
            return std::nullopt;
    }
    if (ids.empty ())
        return std::nullopt;
    return ids;
}

std::optional<std::vector<juce::String>> candidateAtoms (const juce::String& text, BarReadingMode readingMode,
                                                         AnnouncementLanguage language, bool cardinal)
{
    if (isEnglish (language) || isMilitary (readingMode))
    {
        const auto value = typedBarNumber (text);
        if (!value || *value < 1)
            return std::nullopt;
        return barNumberAtoms (*value, readingMode, language, false);
    }
    if (!cardinal)
        return digitCharacterAtoms (text);
    return wholeNumberAtoms (text);
}
} // namespace

std::optional<juce::juce_wchar> parseDigitCharacter (const juce::String& character)
{
    if (character.length () != 1)
        return std::nullopt;
    return digitOf (character[0]);
}

AtomOverrideResult overrideTextToAtoms (const juce::String& text, int32_t n, BarReadingMode readingMode,
                                        AnnouncementLanguage language, bool cardinal, juce::String& message)
{
    message.clear ();
    const auto trimmed = text.trim ();
    if (trimmed.isEmpty ())
        return {};

    const auto planned = barNumberAtoms (n, readingMode, language, cardinal);
    const auto candidate = candidateAtoms (trimmed, readingMode, language, cardinal);
    if (!candidate)
    {
        message = textUnrecognizedCueText ();
        return {};
    }
    if (*candidate == planned)
        return {};
    return {*candidate, true};
}

} // namespace quillbeat
