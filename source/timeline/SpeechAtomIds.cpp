/*
 * Builds, parses and enumerates the string ids of spoken clips. A number becomes digits, runs of
 * equal digits, or a single phrase; the parsers take such ids apart again, and the weights are
 * estimated from what they find. listSpeechAtomIds feeds whole ranges through the same builders
 * and adds the parts and position-marked forms, so a change to a builder also changes the list.
 * Builders, parsers and enumeration share the prefixes below and have to agree on them.
 */
#include "timeline/SpeechAtomIds.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

namespace quillbeat
{
namespace
{
const char* const kConcisePrefix = "atom/concise/";
const char* const kMilitaryPrefix = "atom/military/";
const char* const kEnglishConcisePrefix = "atom/en/concise/";
const char* const kEnglishMilitaryPrefix = "atom/en/military/";
// Begins with the concise prefix as well, so code that matches concise digits must also check what
// follows; isAllDigits turns "run/3x2" away.
const char* const kRunPrefix = "atom/concise/run/";
const char* const kPhrasePrefix = "atom/cardinal/phrase/";
const char* const kHundredAtom = "atom/cardinal/bai";
// The ten of the meters also serves as the ten inside spoken numbers.
const char* const kTenAtom = "atom/timesig/10";
const char* const kTimeSigPrefix = "atom/timesig/";
const char* const kEnglishTimeSigPrefix = "atom/en/timesig/";
const char* const kTimeSigEnding = "atom/timesig/beat";
const char* const kEnglishTimeSigEnding = "atom/en/timesig/beat";
const char* const kTempoPrefix = "atom/tempo/";
const char* const kEnglishTempoPrefix = "atom/en/tempo/";

// Runs of more than three equal digits are spoken as several runs.
constexpr int32_t kMaxDigitRun = 3;
constexpr double kTempoEpsilon = 0.01;

bool isAsciiDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Empty text is refused, so a bare prefix with nothing behind it does not pass as a digit id.
bool isAllDigits (const juce::String& text)
{
    if (text.isEmpty ())
        return false;
    for (auto p = text.getCharPointer (); !p.isEmpty (); ++p)
        if (!isAsciiDigit (*p))
            return false;
    return true;
}

// Reads leading decimal digits the way a C integer conversion does; saturates instead of overflowing.
int32_t leadingInteger (const juce::String& text)
{
    // long has 32 or 64 bits depending on the platform. strtol itself stops at the limits of long,
    // and the tests below narrow a wider result to int32. Text without leading digits gives 0.
    const long value = std::strtol (text.toRawUTF8 (), nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max ())
        return std::numeric_limits<int32_t>::max ();
    if (value < std::numeric_limits<int32_t>::min ())
        return std::numeric_limits<int32_t>::min ();
    return static_cast<int32_t> (value);
}

const char* barDigitPrefix (BarReadingMode readingMode, AnnouncementLanguage language)
{
    if (isEnglish (language))
        return isMilitary (readingMode) ? kEnglishMilitaryPrefix : kEnglishConcisePrefix;
    return isMilitary (readingMode) ? kMilitaryPrefix : kConcisePrefix;
}

// 4 with "ini" gives "atom/concise/4/ini", while 12 has no digit clip and gives "atom/timesig/12"
// without a suffix.
juce::String chineseMeterNumberAtom (int32_t value, const char* suffix)
{
    if (value > 9 || value < 0)
        return kTimeSigPrefix + juce::String (value);
    return conciseDigitAtom (value) + "/" + suffix;
}
} // namespace

// The cardinal flag matters only for Chinese concise reading; the other combinations spell the
// number out. 120 in English concise becomes the ids for 1, 2 and 0, one clip per digit and
// without runs.
AtomIdList barNumberAtoms (int32_t n, BarReadingMode readingMode, AnnouncementLanguage language, bool cardinal)
{
    if (language == AnnouncementLanguage::chinese && readingMode == BarReadingMode::concise && cardinal)
        return cardinalAtoms (n);

    const juce::String prefix = barDigitPrefix (readingMode, language);
    AtomIdList ids;
    const auto digits = juce::String (n);
    // The digit test drops a minus sign, so -5 is read as 5.
    for (auto p = digits.getCharPointer (); !p.isEmpty (); ++p)
        if (isAsciiDigit (*p))
            ids.push_back (prefix + juce::String::charToString (*p));
    return ids;
}

// Prefers the single clip: 20 is one phrase id, while 21 has none and becomes the digits 2 and 1.
AtomIdList cardinalAtoms (int32_t n)
{
    if (hasCardinalPhrase (n))
        return {cardinalPhraseAtom (n)};
    return chineseNumberAtoms (n);
}

// 14 gives ten, 4; 40 gives 4, ten; 47 gives 4, 7; 300 gives 3, hundred. Zero and negative numbers
// give an empty list.
AtomIdList chineseNumberAtoms (int32_t n)
{
    AtomIdList ids;
    if (n <= 0)
        return ids;
    if (n <= 9)
    {
        appendDigitAtom (ids, n);
    }
    else if (n == 10)
    {
        ids.push_back (kTenAtom);
    }
    else if (n <= 19)
    {
        ids.push_back (kTenAtom);
        appendDigitAtom (ids, n % 10);
    }
    else if (n <= 99)
    {
        const int32_t tens = n / 10;
        const int32_t units = n % 10;
        if (units == 0)
        {
            appendDigitAtom (ids, tens);
            ids.push_back (kTenAtom);
        }
        else if (tens == units)
        {
            // Equal digits share one run clip: 33 becomes "atom/concise/run/3x2".
            appendRunChunks (ids, kMaxDigitRun, tens, 2);
        }
        else
        {
            appendDigitAtom (ids, tens);
            appendDigitAtom (ids, units);
        }
    }
    else if (n <= 999 && n % 100 == 0)
    {
        appendDigitAtom (ids, n / 100);
        ids.push_back (kHundredAtom);
    }
    else
    {
        // From 101 up, numbers other than whole hundreds below 1000 are read digit by digit: 120
        // gives 1, 2, 0, and 1000 gives 1 and the run "0x3".
        appendDigitRunAtoms (ids, kMaxDigitRun, n);
    }
    return ids;
}

// English keeps the written order, so 6/8 gives 6, 8, beat. Chinese 3/4 gives
// "atom/concise/4/ini", "atom/concise/3/mid" and the ending; "mid" fits because the ending still
// follows.
AtomIdList timeSigPhraseAtoms (int32_t num, int32_t den, AnnouncementLanguage language)
{
    if (isEnglish (language))
        return {kEnglishTimeSigPrefix + juce::String (num), kEnglishTimeSigPrefix + juce::String (den),
                kEnglishTimeSigEnding};

    // Chinese names the note value first ("four-three beat" for 3/4).
    return {chineseMeterNumberAtom (den, "ini"), chineseMeterNumberAtom (num, "mid"), kTimeSigEnding};
}

// Only the direction counts, not the size of the step. A difference within 0.01 gives no id, so
// rounding noise is not announced as a change.
AtomIdList tempoPhraseAtoms (double oldBpm, double newBpm, AnnouncementLanguage language)
{
    const juce::String prefix = isEnglish (language) ? kEnglishTempoPrefix : kTempoPrefix;
    if (newBpm > oldBpm + kTempoEpsilon)
        return {prefix + "fast"};
    if (newBpm < oldBpm - kTempoEpsilon)
        return {prefix + "slow"};
    return {};
}

juce::String conciseDigitAtom (int32_t digit)
{
    if (digit < 0 || digit > 9)
        return {};
    return kConcisePrefix + juce::String (digit);
}

juce::String runAtom (int32_t digit, int32_t length)
{
    if (digit < 0 || digit > 9 || length < 1)
        return {};
    // A run of one is the plain digit, in line with parseRunAtom, which refuses counts below 2.
    if (length == 1)
        return conciseDigitAtom (digit);
    return kRunPrefix + juce::String (digit) + "x" + juce::String (length);
}

// Does not check n: cardinalAtoms asks hasCardinalPhrase before it calls this.
juce::String cardinalPhraseAtom (int32_t n)
{
    return kPhrasePrefix + juce::String (n);
}

juce::String positionalDigitAtom (const juce::String& id, int32_t index, int32_t count)
{
    if (count < 2 || !id.startsWith (kConcisePrefix))
        return {};
    // Turns away run ids and ids that already carry a mark, such as "atom/concise/4/ini", so no id
    // is marked twice.
    if (!isAllDigits (id.substring (static_cast<int> (std::strlen (kConcisePrefix)))))
        return {};

    // Three ids get ini, mid, fin; two get ini and fin, with no mid.
    const char* suffix = index == 0 ? "ini" : (index == count - 1 ? "fin" : "mid");
    return id + "/" + suffix;
}

void appendDigitAtom (AtomIdList& list, int32_t digit)
{
    auto id = conciseDigitAtom (digit);
    if (id.isNotEmpty ())
        list.push_back (std::move (id));
}

// Seven zeros with a limit of 3 give two runs "0x3" and then the plain digit 0.
void appendRunChunks (AtomIdList& list, int32_t maxRun, int32_t digit, int32_t count)
{
    // A chunk limit below 1 would never finish the run; such a limit speaks digit by digit.
    const int32_t chunkLimit = std::max (1, maxRun);
    for (int32_t left = count; left > 0;)
    {
        const int32_t chunk = std::min (chunkLimit, left);
        auto id = runAtom (digit, chunk);
        if (id.isNotEmpty ())
            list.push_back (std::move (id));
        // Subtracted even when no id was added, so an invalid digit still lets the loop end.
        left -= chunk;
    }
}

// Gathers equal neighbours and hands each group to appendRunChunks: 11123 gives the run "1x3",
// then 2, then 3.
void appendDigitRunAtoms (AtomIdList& list, int32_t maxRun, int32_t n)
{
    const auto text = juce::String (n);
    // Equals no digit, so the first one always starts a new run.
    int32_t runDigit = -1;
    int32_t runLength = 0;
    for (auto p = text.getCharPointer (); !p.isEmpty (); ++p)
    {
        if (!isAsciiDigit (*p))
            continue;
        const auto digit = static_cast<int32_t> (*p - '0');
        if (digit == runDigit)
        {
            ++runLength;
            continue;
        }
        if (runLength > 0)
            appendRunChunks (list, maxRun, runDigit, runLength);
        runDigit = digit;
        runLength = 1;
    }
    // The loop writes a run only when a different digit follows, so the last one is written here;
    // without this, 1000 would lose its zeros.
    if (runLength > 0)
        appendRunChunks (list, maxRun, runDigit, runLength);
}

bool parseRunAtom (const juce::String& id, int32_t& digit, int32_t& count)
{
    if (!id.startsWith (kRunPrefix))
        return false;
    const auto rest = id.substring (static_cast<int> (std::strlen (kRunPrefix)));
    const int separator = rest.indexOfChar ('x');
    // Covers both a missing separator, which is -1, and one with no digit in front of it, which is
    // 0.
    if (separator < 1)
        return false;

    const int32_t parsedDigit = leadingInteger (rest.substring (0, separator));
    const int32_t parsedCount = leadingInteger (rest.substring (separator + 1));
    if (parsedDigit < 0 || parsedDigit > 9 || parsedCount < 2)
        return false;
    digit = parsedDigit;
    count = parsedCount;
    return true;
}

// "atom/concise/4/fin" gives the base "atom/concise/4". A plain digit id has no separator and does
// not match, and a run id fails because "run" is not a number.
bool parseConciseDigitsAtom (const juce::String& id, juce::String& baseId)
{
    if (!id.startsWith (kConcisePrefix))
        return false;
    const auto rest = id.substring (static_cast<int> (std::strlen (kConcisePrefix)));
    const int separator = rest.indexOfChar ('/');
    if (separator < 1)
        return false;

    const auto digits = rest.substring (0, separator);
    const auto suffix = rest.substring (separator + 1);
    if (!isAllDigits (digits) || (suffix != "ini" && suffix != "mid" && suffix != "fin"))
        return false;
    baseId = kConcisePrefix + digits;
    return true;
}

// Accepts any positive number that fits, including those for which hasCardinalPhrase is false,
// such as 21.
bool parseCardinalPhraseAtom (const juce::String& id, int32_t& n)
{
    if (!id.startsWith (kPhrasePrefix))
        return false;
    const auto rest = id.substring (static_cast<int> (std::strlen (kPhrasePrefix)));
    if (!isAllDigits (rest))
        return false;

    // A number that does not fit is no phrase of ours.
    int64_t value = 0;
    for (auto p = rest.getCharPointer (); !p.isEmpty (); ++p)
    {
        // Checking after each digit keeps value within int32 before the next multiplication, so
        // the 64-bit sum cannot overflow however long the text is.
        value = value * 10 + (*p - '0');
        if (value > std::numeric_limits<int32_t>::max ())
            return false;
    }
    if (value <= 0)
        return false;
    n = static_cast<int32_t> (value);
    return true;
}

// 10 is left out because chineseNumberAtoms already voices it with one clip. 30 and 200 qualify;
// 35 and 110 do not.
bool hasCardinalPhrase (int32_t n)
{
    if (n < 11 || n > 999)
        return false;
    if (n < 20)
        return true;
    if (n < 100)
        return n % 10 == 0;
    return n % 100 == 0;
}

// The cue for 1000 is the digit 1 and the run "0x3", which weigh 1 + 3 = 4, the same as four
// single digits.
int32_t atomWeight (const juce::String& id)
{
    int32_t digit = 0;
    int32_t count = 0;
    if (parseRunAtom (id, digit, count))
        return count;
    int32_t phrase = 0;
    if (parseCardinalPhraseAtom (id, phrase))
        return 2;
    return id.isNotEmpty () ? 1 : 0;
}

int32_t sumAtomWeights (const AtomIdList& ids)
{
    // Saturates: a run id from outside may carry a count near the int32 limit.
    int64_t total = 0;
    // Clamped at each step, so the 64-bit total never exceeds the int32 limit by more than one
    // weight before it is cut back.
    for (const auto& id : ids)
        total = std::min<int64_t> (total + atomWeight (id), std::numeric_limits<int32_t>::max ());
    return static_cast<int32_t> (total);
}

namespace
{
// The index counts ids of all kinds, not just digits: in ten, 4 the 4 stands at index 1 of 2 and
// gets "fin", while ten has no marked form.
void collectPositionalForms (std::set<juce::String>& out, const AtomIdList& ids)
{
    const auto count = static_cast<int32_t> (ids.size ());
    for (int32_t i = 0; i < count; ++i)
    {
        auto form = positionalDigitAtom (ids[static_cast<size_t> (i)], i, count);
        if (form.isNotEmpty ())
            out.insert (std::move (form));
    }
}

// The parts from which the renderer composes a run or phrase id that a pack lacks.
AtomIdList compositionParts (const juce::String& id)
{
    int32_t digit = 0;
    int32_t count = 0;
    // The run "3x2" gives two copies of the digit 3. The vector grows with the count in the id;
    // the builders that feed the enumeration stop at kMaxDigitRun.
    if (parseRunAtom (id, digit, count))
        return AtomIdList (static_cast<size_t> (count), conciseDigitAtom (digit));
    int32_t phrase = 0;
    if (parseCardinalPhraseAtom (id, phrase))
        return chineseNumberAtoms (phrase);
    return {};
}

// Marks are taken twice, among the parts of each id and among the ids of the cue. For 1000 the run
// gives 0 with ini, mid and fin, and the cue itself adds 1 with ini.
void collectCue (std::set<juce::String>& out, const AtomIdList& ids, bool withPositional)
{
    for (const auto& id : ids)
    {
        out.insert (id);
        const auto parts = compositionParts (id);
        out.insert (parts.begin (), parts.end ());
        if (withPositional)
            collectPositionalForms (out, parts);
    }
    if (withPositional)
        collectPositionalForms (out, ids);
}
} // namespace

AtomIdList listSpeechAtomIds (const SpeechAtomIdRanges& ranges)
{
    const AnnouncementLanguage languages[] = {AnnouncementLanguage::chinese, AnnouncementLanguage::english};
    const BarReadingMode modes[] = {BarReadingMode::concise, BarReadingMode::military};
    const bool withPositional = ranges.includePositionalForms;
    // The set removes the many repeats between cues and gives the result its sorted order.
    std::set<juce::String> ids;

    for (auto language : languages)
    {
        // The 64-bit counter lets the loop end even when lastBar is the largest int32; each n
        // still fits the cast.
        for (int64_t n = std::max (1, ranges.firstBar); n <= ranges.lastBar; ++n)
            for (auto mode : modes)
                for (bool cardinal : {false, true})
                    collectCue (ids, barNumberAtoms (static_cast<int32_t> (n), mode, language, cardinal),
                                withPositional);

        // Denominators are not limited to powers of two, so 3/5 is listed as well.
        for (int32_t num = 1; num <= ranges.maxMeterNumerator; ++num)
            for (int32_t den = 1; den <= ranges.maxMeterDenominator; ++den)
                collectCue (ids, timeSigPhraseAtoms (num, den, language), withPositional);

        // The two tempos are arbitrary: a rise yields the id for faster and a fall the one for
        // slower.
        collectCue (ids, tempoPhraseAtoms (120.0, 140.0, language), withPositional);
        collectCue (ids, tempoPhraseAtoms (140.0, 120.0, language), withPositional);
    }
    return AtomIdList (ids.begin (), ids.end ());
}

} // namespace quillbeat
