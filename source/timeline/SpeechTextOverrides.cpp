#include "timeline/SpeechTextOverrides.h"

#include "common/UiTexts.h"
#include "timeline/SpeechAtomIds.h"

#include <algorithm>

namespace quillbeat
{
namespace
{
// The largest bar number a typed text may name; longer numbers would overflow the conversion.
constexpr int64_t kLargestTypedNumber = 999'999'999;
constexpr std::ptrdiff_t kMaxTypedDigits = 9;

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

// One typed character of a Chinese reading: a digit, 十 or 百.
struct NumeralToken
{
    enum Kind
    {
        digit,
        ten,
        hundred
    } kind = digit;
    juce::juce_wchar value = '0'; // the digit, for digits
};

std::optional<std::vector<NumeralToken>> numeralTokens (const juce::String& text, bool wholeNumbers)
{
    std::vector<NumeralToken> tokens;
    for (auto p = text.getCharPointer (); !p.isEmpty (); ++p)
    {
        if (wholeNumbers && *p == kChineseTen)
            tokens.push_back ({NumeralToken::ten});
        else if (wholeNumbers && *p == kChineseHundred)
            tokens.push_back ({NumeralToken::hundred});
        else if (const auto digit = digitOf (*p))
            tokens.push_back ({NumeralToken::digit, *digit});
        else
            return std::nullopt;
    }
    return tokens;
}

// Digit by digit, as a bar number is: one to nine digits, not all of them zero.
bool isDigitRun (const std::vector<NumeralToken>& tokens)
{
    const auto digits = std::count_if (tokens.begin (), tokens.end (),
                                       [] (const NumeralToken& t) { return t.kind == NumeralToken::digit; });
    const auto zeros =
        std::count_if (tokens.begin (), tokens.end (),
                       [] (const NumeralToken& t) { return t.kind == NumeralToken::digit && t.value == '0'; });
    return digits == static_cast<std::ptrdiff_t> (tokens.size ()) && digits >= 1 && digits <= kMaxTypedDigits &&
           zeros < digits;
}

// A whole number below one thousand as it is written: [d]十[d], d百, d百零d, d百[d]十[d] (d one to nine).
bool isWholeNumber (const std::vector<NumeralToken>& tokens)
{
    size_t at = 0;
    const auto nonZeroDigit = [&tokens, &at]
    {
        if (at < tokens.size () && tokens[at].kind == NumeralToken::digit && tokens[at].value != '0')
        {
            ++at;
            return true;
        }
        return false;
    };
    const auto is = [&tokens, &at] (NumeralToken::Kind kind)
    {
        if (at < tokens.size () && tokens[at].kind == kind)
        {
            ++at;
            return true;
        }
        return false;
    };
    const auto tens = [&]
    {
        nonZeroDigit ();
        if (!is (NumeralToken::ten))
            return false;
        nonZeroDigit ();
        return at == tokens.size ();
    };

    const bool hasHundred = std::any_of (tokens.begin (), tokens.end (),
                                         [] (const NumeralToken& t) { return t.kind == NumeralToken::hundred; });
    if (!hasHundred)
        return tens ();
    if (!nonZeroDigit () || !is (NumeralToken::hundred))
        return false;
    if (at == tokens.size ())
        return true;
    if (tokens[at].kind == NumeralToken::digit && tokens[at].value == '0')
    {
        ++at;
        return nonZeroDigit () && at == tokens.size ();
    }
    return tens ();
}

std::vector<juce::String> atomsOf (const std::vector<NumeralToken>& tokens)
{
    std::vector<juce::String> ids;
    for (const auto& token : tokens)
        ids.push_back (token.kind == NumeralToken::ten       ? juce::String (kTenAtom)
                       : token.kind == NumeralToken::hundred ? juce::String (kHundredAtom)
                                                             : conciseAtomFor (token.value));
    return ids;
}

// The Chinese concise reading: the digits of a bar number, or with whole-number reading also the number
// written out with 十 and 百; anything else (十十百百, a 200-digit run) names no bar.
std::optional<std::vector<juce::String>> chineseConciseAtoms (const juce::String& text, bool wholeNumbers)
{
    const auto tokens = numeralTokens (text, wholeNumbers);
    if (!tokens || !(isDigitRun (*tokens) || (wholeNumbers && isWholeNumber (*tokens))))
        return std::nullopt;
    return atomsOf (*tokens);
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
    return chineseConciseAtoms (text, cardinal);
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
