/*
 * Turns speech atom ids into the words a synthesiser has to say, with a flag for English or
 * Chinese. Ids under "atom/en/" go to an English matcher, the rest to Chinese number patterns and
 * then to a few fixed ids. Meter numbers have their own Chinese reading, built recursively from
 * digit words. An id that matches nothing yields an empty optional.
 */
#include "AtomWords.h"

#include "timeline/CueTexts.h"
#include "timeline/SpeechAtomIds.h"

namespace quillbeat::speechpack
{
namespace
{
constexpr int kLargestTableNumber = 16;

bool isSingleDigit (const juce::String& text)
{
    return text.length () == 1 && juce::CharacterFunctions::isDigit (text[0]);
}

// At most six digits, which keeps the later getIntValue within the range of int.
bool isDecimal (const juce::String& text)
{
    return text.isNotEmpty () && text.containsOnly ("0123456789") && text.length () <= 6;
}

// Takes the id without its "atom/en/" prefix; the substring offsets below equal the lengths of the
// prefixes just matched.
std::optional<AtomWords> english (const juce::String& rest)
{
    if (rest.startsWith ("concise/") && isSingleDigit (rest.substring (8)))
        return AtomWords{true, englishPlainDigitWord (rest.getLastCharacter ())};
    if (rest.startsWith ("military/") && isSingleDigit (rest.substring (9)))
        return AtomWords{true, englishRadioDigitWord (rest.getLastCharacter ())};
    if (rest == "timesig/beat")
        return AtomWords{true, "time"};
    if (rest.startsWith ("timesig/") && isDecimal (rest.substring (8)))
        return AtomWords{true, englishCardinal (rest.substring (8).getIntValue ())};
    if (rest == "tempo/fast" || rest == "tempo/slow")
        return AtomWords{true, rest.substring (6)};
    return std::nullopt;
}

std::optional<AtomWords> chineseNumbers (const juce::String& id)
{
    int32_t digit = 0, count = 0, n = 0;
    juce::String base;
    // A run atom is one text with a repeated digit: digit 5 with count 3 gives the word for 5
    // three times.
    if (parseRunAtom (id, digit, count))
        return AtomWords{false, juce::String::repeatedString (chinesePlainDigitWord ('0' + digit), count)};
    if (parseConciseDigitsAtom (id, base) && isSingleDigit (base.fromLastOccurrenceOf ("/", false, false)))
        return AtomWords{false, chinesePlainDigitWord (base.getLastCharacter ())};
    if (parseCardinalPhraseAtom (id, n))
        return AtomWords{false, chineseCardinal (n)};
    if (id.startsWith ("atom/concise/") && isSingleDigit (id.substring (13)))
        return AtomWords{false, chinesePlainDigitWord (id.getLastCharacter ())};
    if (id.startsWith ("atom/military/") && isSingleDigit (id.substring (14)))
        return AtomWords{false, chineseRadioDigitWord (id.getLastCharacter ())};
    return std::nullopt;
}
} // namespace

juce::String chineseMeterNumber (int n)
{
    if (n >= 1 && n <= kLargestTableNumber)
        return chineseNumberWord (n);
    const auto digit = [] (int d) { return chinesePlainDigitWord (static_cast<juce::juce_wchar> ('0' + d)); };
    // Outside 1 to 999 the number stays in plain figures, so 0 gives "0".
    if (n < 1 || n > 999)
        return juce::String (n);
    // The tens digit is spoken only from 20 up: 17 gives "十七", and 20 gives "二十" with no units
    // word.
    if (n < 100)
        return (n >= 20 ? digit (n / 10) : juce::String ()) + juce::String::fromUTF8 ("十") +
               (n % 10 != 0 ? digit (n % 10) : juce::String ());
    const auto rest = n % 100;
    auto text = digit (n / 100) + juce::String::fromUTF8 ("百");
    if (rest == 0)
        return text;
    // A zero word fills the empty tens place, as in "一百零五" for 105.
    if (rest < 10)
        return text + digit (0) + digit (rest);
    // After a hundred the ten needs a leading one, which the recursive call leaves out: 118 is
    // "一百", then "一", then "十八".
    if (rest < 20)
        return text + digit (1) + chineseMeterNumber (rest);
    return text + chineseMeterNumber (rest);
}

std::optional<AtomWords> wordsForAtom (const juce::String& id)
{
    // Returns directly, so an unknown English id never reaches the Chinese patterns.
    if (id.startsWith ("atom/en/"))
        return english (id.substring (8));
    if (auto numbers = chineseNumbers (id))
        return numbers;
    if (id == "atom/cardinal/bai")
        return AtomWords{false, juce::String::fromUTF8 ("百")};
    if (id == "atom/timesig/beat")
        return AtomWords{false, juce::String::fromUTF8 ("拍")};
    if (id.startsWith ("atom/timesig/") && isDecimal (id.substring (13)))
        return AtomWords{false, chineseMeterNumber (id.substring (13).getIntValue ())};
    if (id == "atom/tempo/fast")
        return AtomWords{false, juce::String::fromUTF8 ("快")};
    if (id == "atom/tempo/slow")
        return AtomWords{false, juce::String::fromUTF8 ("慢")};
    return std::nullopt;
}

} // namespace quillbeat::speechpack
