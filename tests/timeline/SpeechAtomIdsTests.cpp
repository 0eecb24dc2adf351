/*
 * Pins the ids that spoken bar numbers, meters and tempo changes turn into, and the parsers and
 * weights that read those ids back. The builders return ordered lists, which joined flattens into
 * one string for comparison. Chinese concise whole-number readings merge equal neighbouring digits
 * into run ids and use phrase ids for certain numbers, while the other bar readings go digit by
 * digit. The last tests tie the builders to listSpeechAtomIds, which must hold the ids they return
 * over the tested ranges, sorted and without duplicates.
 */
#include "timeline/SpeechAtomIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quillbeat
{
namespace
{
constexpr auto zh = AnnouncementLanguage::chinese;
constexpr auto en = AnnouncementLanguage::english;
constexpr auto concise = BarReadingMode::concise;
constexpr auto military = BarReadingMode::military;

// Ids contain no spaces, so the separator keeps their boundaries visible. An empty list becomes an
// empty string, which is what "" means in the tables.
juce::String joined (const AtomIdList& ids)
{
    juce::StringArray parts;
    for (const auto& id : ids)
        parts.add (id);
    return parts.joinIntoString (" ");
}

// The cardinal flag asks for the whole-number reading. It changes the result only for Chinese in
// concise mode; English and military rows read digits even when it is set.
struct BarAtomCase
{
    int32_t n;
    BarReadingMode mode;
    AnnouncementLanguage language;
    bool cardinal;
    const char* expected;
};

TEST (SpeechAtomIds, BarNumbersInEveryReadingAndLanguage)
{
    // With the flag set, Chinese concise 10 has its own id, 11 to 20 and 100 are phrases, and 110
    // becomes the run 1x2 followed by 0. A run holds at most three digits, so 9999 is 9x3 and a
    // single 9. Bar 0 has no whole-number reading and yields nothing, but as digits it is 0. A
    // minus sign is dropped, so -12 reads 1, 2.
    const BarAtomCase cases[] = {
        {7, concise, en, true, "atom/en/concise/7"},
        {12, military, en, false, "atom/en/military/1 atom/en/military/2"},
        {12, concise, en, false, "atom/en/concise/1 atom/en/concise/2"},
        {20, concise, en, true, "atom/en/concise/2 atom/en/concise/0"},
        {0, concise, zh, false, "atom/concise/0"},
        {0, concise, zh, true, ""},
        {10, concise, zh, true, "atom/timesig/10"},
        {10, concise, zh, false, "atom/concise/1 atom/concise/0"},
        {11, concise, zh, true, "atom/cardinal/phrase/11"},
        {19, concise, zh, true, "atom/cardinal/phrase/19"},
        {20, concise, zh, true, "atom/cardinal/phrase/20"},
        {20, concise, zh, false, "atom/concise/2 atom/concise/0"},
        {20, military, zh, true, "atom/military/2 atom/military/0"},
        {21, concise, zh, true, "atom/concise/2 atom/concise/1"},
        {22, concise, zh, true, "atom/concise/run/2x2"},
        {22, concise, zh, false, "atom/concise/2 atom/concise/2"},
        {100, concise, zh, true, "atom/cardinal/phrase/100"},
        {100, concise, zh, false, "atom/concise/1 atom/concise/0 atom/concise/0"},
        {101, concise, zh, true, "atom/concise/1 atom/concise/0 atom/concise/1"},
        {110, concise, zh, true, "atom/concise/run/1x2 atom/concise/0"},
        {999, concise, zh, true, "atom/concise/run/9x3"},
        {999, military, en, true, "atom/en/military/9 atom/en/military/9 atom/en/military/9"},
        {1000, concise, zh, true, "atom/concise/1 atom/concise/run/0x3"},
        {9999, concise, zh, true, "atom/concise/run/9x3 atom/concise/9"},
        {9999, military, zh, false, "atom/military/9 atom/military/9 atom/military/9 atom/military/9"},
        // Only the exact Chinese value takes the whole-number reading; other values read digits.
        {20, concise, static_cast<AnnouncementLanguage> (7), true, "atom/concise/2 atom/concise/0"},
        {-12, concise, en, false, "atom/en/concise/1 atom/en/concise/2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (joined (barNumberAtoms (c.n, c.mode, c.language, c.cardinal)), juce::String (c.expected))
            << "bar " << c.n << " mode " << static_cast<int> (c.mode) << " language " << static_cast<int> (c.language)
            << " cardinal " << c.cardinal;
}

TEST (SpeechAtomIds, ChineseNumbersGroupEqualDigitsIntoRuns)
{
    // This builder composes numbers without phrase ids: 15 is 10 then 5, 20 is 2 then 10, and 200
    // is 2 then the hundred word. Zero and negatives yield nothing. Five equal digits split into
    // runs of three and two.
    const std::pair<int32_t, const char*> cases[] = {
        {-5, ""},
        {0, ""},
        {5, "atom/concise/5"},
        {10, "atom/timesig/10"},
        {15, "atom/timesig/10 atom/concise/5"},
        {20, "atom/concise/2 atom/timesig/10"},
        {22, "atom/concise/run/2x2"},
        {23, "atom/concise/2 atom/concise/3"},
        {200, "atom/concise/2 atom/cardinal/bai"},
        {110, "atom/concise/run/1x2 atom/concise/0"},
        {1000, "atom/concise/1 atom/concise/run/0x3"},
        {1112, "atom/concise/run/1x3 atom/concise/2"},
        {11111, "atom/concise/run/1x3 atom/concise/run/1x2"},
    };
    for (const auto& [n, expected] : cases)
        EXPECT_EQ (joined (chineseNumberAtoms (n)), juce::String (expected)) << n;

    // cardinalAtoms uses one phrase id where hasCardinalPhrase holds, as for 300. For 10 and 110,
    // which have no phrase, it gives the same ids as chineseNumberAtoms.
    EXPECT_EQ (joined (cardinalAtoms (10)), "atom/timesig/10");
    EXPECT_EQ (joined (cardinalAtoms (300)), "atom/cardinal/phrase/300");
    EXPECT_EQ (joined (cardinalAtoms (110)), "atom/concise/run/1x2 atom/concise/0");
}

TEST (SpeechAtomIds, MetersAndTempoWords)
{
    struct MeterCase
    {
        int32_t num, den;
        AnnouncementLanguage language;
        const char* expected;
    };
    // Chinese puts the denominator first and English the numerator. In Chinese, single digits take
    // concise ids marked /ini in first place and /mid in second, since the beat word still
    // follows; larger numbers take unmarked timesig ids. So 12/8 is 8/ini, timesig/12, beat. A
    // numerator of -1 still produces an id, so the phrase keeps its three parts.
    const MeterCase meters[] = {
        {3, 4, zh, "atom/concise/4/ini atom/concise/3/mid atom/timesig/beat"},
        {12, 8, zh, "atom/concise/8/ini atom/timesig/12 atom/timesig/beat"},
        {10, 16, zh, "atom/timesig/16 atom/timesig/10 atom/timesig/beat"},
        {9, 9, zh, "atom/concise/9/ini atom/concise/9/mid atom/timesig/beat"},
        {-1, 4, zh, "atom/concise/4/ini atom/timesig/-1 atom/timesig/beat"},
        {3, 4, en, "atom/en/timesig/3 atom/en/timesig/4 atom/en/timesig/beat"},
        {17, 16, en, "atom/en/timesig/17 atom/en/timesig/16 atom/en/timesig/beat"},
    };
    for (const auto& m : meters)
        EXPECT_EQ (joined (timeSigPhraseAtoms (m.num, m.den, m.language)), juce::String (m.expected))
            << m.num << "/" << m.den;

    // The old tempo comes first and the new one second, and only the direction picks the word. A
    // step of 0.02 BPM is announced, while 0.005 either way counts as no change and yields an
    // empty list.
    EXPECT_EQ (joined (tempoPhraseAtoms (120.0, 140.0, en)), "atom/en/tempo/fast");
    EXPECT_EQ (joined (tempoPhraseAtoms (140.0, 120.0, zh)), "atom/tempo/slow");
    EXPECT_EQ (joined (tempoPhraseAtoms (120.0, 120.02, zh)), "atom/tempo/fast");
    EXPECT_TRUE (tempoPhraseAtoms (120.0, 120.005, en).empty ());
    EXPECT_TRUE (tempoPhraseAtoms (120.0, 119.995, zh).empty ());
}

TEST (SpeechAtomIds, SingleIdsAndAppenders)
{
    // Input outside the range, such as digit 10 or a run count of 0, gives an empty id and not a
    // malformed one. A run of one becomes the plain digit id, so no run id ends in x1.
    EXPECT_EQ (conciseDigitAtom (0), "atom/concise/0");
    EXPECT_EQ (conciseDigitAtom (10), "");
    EXPECT_EQ (conciseDigitAtom (-1), "");
    EXPECT_EQ (runAtom (5, 1), "atom/concise/5");
    EXPECT_EQ (runAtom (3, 4), "atom/concise/run/3x4");
    EXPECT_EQ (runAtom (10, 2), "");
    EXPECT_EQ (runAtom (5, 0), "");
    EXPECT_EQ (cardinalPhraseAtom (15), "atom/cardinal/phrase/15");

    AtomIdList list;
    // The arguments after the list are the chunk limit, the digit and the count. Seven 7s with a
    // limit of 3 split into 3 + 3 + 1, and the leftover one is a plain digit.
    appendRunChunks (list, 3, 7, 7);
    EXPECT_EQ (joined (list), "atom/concise/run/7x3 atom/concise/run/7x3 atom/concise/7");

    // A chunk limit below 1 must still finish the run.
    list.clear ();
    appendRunChunks (list, 0, 4, 2);
    EXPECT_EQ (joined (list), "atom/concise/4 atom/concise/4");

    list.clear ();
    // 12 is not a single digit, so both appenders must leave the list alone; adding the empty id
    // they get for it would put a blank entry in the sequence.
    appendRunChunks (list, 3, 12, 2);
    appendDigitAtom (list, 12);
    EXPECT_TRUE (list.empty ());

    // With a limit of 2, the three 5s of 55500 split into 2 + 1 and the two 0s fit in one run.
    appendDigitRunAtoms (list, 2, 55500);
    EXPECT_EQ (joined (list), "atom/concise/run/5x2 atom/concise/5 atom/concise/run/0x2");
}

TEST (SpeechAtomIds, PositionMarksOnlyOnChineseConciseDigits)
{
    // Index 0 gets /ini, the last index /fin and those between /mid, so index 1 of 2 is already
    // /fin. A count of 1 has no position to mark. Military, English, run, digitless and already
    // marked ids have no marked form either, and the empty result says so.
    const std::tuple<const char*, int32_t, int32_t, const char*> cases[] = {
        {"atom/concise/4", 0, 3, "atom/concise/4/ini"},
        {"atom/concise/4", 1, 3, "atom/concise/4/mid"},
        {"atom/concise/4", 2, 3, "atom/concise/4/fin"},
        {"atom/concise/12", 1, 2, "atom/concise/12/fin"},
        {"atom/concise/4", 0, 1, ""},
        {"atom/military/4", 1, 3, ""},
        {"atom/en/concise/4", 1, 3, ""},
        {"atom/concise/run/4x2", 1, 3, ""},
        {"atom/concise/", 1, 3, ""},
        {"atom/concise/4/ini", 0, 3, ""},
    };
    for (const auto& [id, index, count, expected] : cases)
        EXPECT_EQ (positionalDigitAtom (id, index, count), juce::String (expected)) << id << " " << index;
}

TEST (SpeechAtomIds, ParsersAcceptOnlyTheirForms)
{
    // A nullptr base marks an id that must be refused. Accepted ids are digits followed by exactly
    // one of the three marks, and the output is the id with its mark removed, which undoes
    // positionalDigitAtom.
    const std::pair<const char*, const char*> conciseCases[] = {
        {"atom/concise/12/fin", "atom/concise/12"},
        {"atom/concise/3/ini", "atom/concise/3"},
        {"atom/concise/3/mid", "atom/concise/3"},
        {"atom/concise/12/end", nullptr},
        {"atom/concise/12", nullptr},
        {"atom/concise/1a/ini", nullptr},
        {"atom/concise//ini", nullptr},
        {"atom/military/1/ini", nullptr},
        {"atom/concise/1/ini/x", nullptr},
    };
    for (const auto& [id, base] : conciseCases)
    {
        // The preset text proves that a refused id leaves the output as it was, beyond merely
        // returning false.
        juce::String out = "untouched";
        EXPECT_EQ (parseConciseDigitsAtom (id, out), base != nullptr) << id;
        EXPECT_EQ (out, juce::String (base != nullptr ? base : "untouched")) << id;
    }

    struct RunCase
    {
        const char* id;
        bool ok;
        int32_t digit, count;
    };
    // A run needs a single digit and a count of at least 2; 2x1 is refused, matching runAtom,
    // which never writes it. The count may exceed the three that the number builders use, as in
    // 0x12. Text after the count is ignored, so 2x3abc reads as 2 and 3.
    const RunCase runCases[] = {
        {"atom/concise/run/2x3", true, 2, 3},    {"atom/concise/run/0x12", true, 0, 12},
        {"atom/concise/run/2x3abc", true, 2, 3}, {"atom/concise/run/2x1", false, 0, 0},
        {"atom/concise/run/12x2", false, 0, 0},  {"atom/concise/run/x2", false, 0, 0},
        {"atom/concise/run/2x", false, 0, 0},    {"atom/concise/2x2", false, 0, 0},
    };
    for (const auto& c : runCases)
    {
        int32_t digit = -7, count = -7;
        EXPECT_EQ (parseRunAtom (c.id, digit, count), c.ok) << c.id;
        EXPECT_EQ (digit, c.ok ? c.digit : -7) << c.id;
        EXPECT_EQ (count, c.ok ? c.count : -7) << c.id;
    }

    // Stricter than the run parser: the rest of the id must be plain digits with a value above
    // zero, so a sign or a trailing letter is refused. The -1 in refused rows is the value n
    // starts with, which also checks that n stays unchanged.
    const std::pair<const char*, int32_t> phraseCases[] = {
        {"atom/cardinal/phrase/20", 20},          {"atom/cardinal/phrase/0", -1}, {"atom/cardinal/phrase/-5", -1},
        {"atom/cardinal/phrase/+5", -1},          {"atom/cardinal/phrase/", -1},  {"atom/cardinal/phrase/1x", -1},
        {"atom/cardinal/phrase/99999999999", -1}, // does not fit: refused rather than wrapped
    };
    for (const auto& [id, expected] : phraseCases)
    {
        int32_t n = -1;
        EXPECT_EQ (parseCardinalPhraseAtom (id, n), expected > 0) << id;
        EXPECT_EQ (n, expected) << id;
    }
}

TEST (SpeechAtomIds, PhraseNumbersAndWeights)
{
    // The rows probe the ends of three groups: 11 to 19, the round tens from 20 to 90 and the
    // round hundreds from 100 to 900. 10 is left out because it has its own id, atom/timesig/10.
    const std::pair<int32_t, bool> phrases[] = {{10, false},  {11, true},  {19, true},   {20, true},
                                                {21, false},  {90, true},  {99, false},  {100, true},
                                                {110, false}, {900, true}, {1000, false}};
    for (const auto& [n, expected] : phrases)
        EXPECT_EQ (hasCardinalPhrase (n), expected) << n;

    // A run weighs its count, phrase 20 weighs 2, a plain digit 1 and an empty id 0. Phrase 0,
    // which parseCardinalPhraseAtom refuses, falls back to the weight of a single id.
    EXPECT_EQ (atomWeight ("atom/concise/run/1x3"), 3);
    EXPECT_EQ (atomWeight ("atom/cardinal/phrase/20"), 2);
    EXPECT_EQ (atomWeight ("atom/cardinal/phrase/0"), 1);
    EXPECT_EQ (atomWeight ("atom/concise/4"), 1);
    EXPECT_EQ (atomWeight (""), 0);
    // 1112 becomes the run 1x3 and the digit 2, so the sum is 3 + 1 = 4. In the next check two
    // maximal weights would overflow 32 bits, and the sum must stop at the maximum instead of
    // wrapping.
    EXPECT_EQ (sumAtomWeights (cardinalAtoms (1112)), 4);
    EXPECT_EQ (sumAtomWeights ({"atom/concise/run/1x2147483647", "atom/concise/run/1x2147483647"}), 2147483647);
}

TEST (SpeechAtomIds, ListHoldsEveryIdTheBuildersProduce)
{
    SpeechAtomIdRanges ranges;
    // Reaching 1200 takes in four-digit bars with runs, such as 1000 and 1112, while the small
    // meter limits keep the nested loops short.
    ranges.lastBar = 1200;
    ranges.maxMeterNumerator = 20;
    ranges.maxMeterDenominator = 32;
    const auto listed = listSpeechAtomIds (ranges);
    // Duplicates are looked for in the list itself, because the set built below would hide them.
    // The order is asserted first, since adjacent_find compares neighbours only and finds every
    // duplicate just when equal ids sit together.
    ASSERT_TRUE (std::is_sorted (listed.begin (), listed.end ()));
    ASSERT_EQ (std::adjacent_find (listed.begin (), listed.end ()), listed.end ());
    const std::set<juce::String> all (listed.begin (), listed.end ());

    auto expectListed = [&all] (const AtomIdList& ids, const juce::String& what)
    {
        for (const auto& id : ids)
            EXPECT_EQ (all.count (id), 1u) << id << " of " << what;
    };
    for (auto language : {zh, en})
    {
        // Runs the real builders over the whole range, so a builder that starts to return a new id
        // fails here until the list includes it.
        for (int32_t n = 1; n <= ranges.lastBar; ++n)
            for (auto mode : {concise, military})
                for (bool cardinal : {false, true})
                    expectListed (barNumberAtoms (n, mode, language, cardinal), "bar " + juce::String (n));
        for (int32_t num = 1; num <= ranges.maxMeterNumerator; ++num)
            for (int32_t den = 1; den <= ranges.maxMeterDenominator; ++den)
                expectListed (timeSigPhraseAtoms (num, den, language), juce::String (num) + "/" + juce::String (den));
        expectListed (tempoPhraseAtoms (100, 110, language), "faster");
        expectListed (tempoPhraseAtoms (110, 100, language), "slower");
    }

    // The renderer composes phrases and runs from plain atoms, and asks for position marks first.
    for (const char* id : {"atom/cardinal/bai", "atom/timesig/10", "atom/concise/run/1x2", "atom/concise/run/0x3",
                           "atom/concise/7/fin", "atom/concise/2/ini", "atom/cardinal/phrase/900"})
        EXPECT_EQ (all.count (id), 1u) << id;
    // Runs stop at three digits and 32 is the largest meter number in these ranges, so neither id
    // may appear.
    EXPECT_EQ (all.count ("atom/concise/run/1x4"), 0u);
    EXPECT_EQ (all.count ("atom/timesig/33"), 0u);

    // Turning the marked forms off must not remove those that Chinese meters need. 4/ini stays as
    // the denominator of 3/4, while no meter phrase uses /fin, so 7/fin goes.
    ranges.includePositionalForms = false;
    const auto plain = listSpeechAtomIds (ranges);
    EXPECT_EQ (std::count (plain.begin (), plain.end (), juce::String ("atom/concise/7/fin")), 0);
    EXPECT_EQ (std::count (plain.begin (), plain.end (), juce::String ("atom/concise/4/ini")), 1); // a meter id
}

TEST (SpeechAtomIds, DefaultListCoversTheFullRanges)
{
    // Without arguments the meter ids reach 255 in both languages; 256 and the English 0 lie just
    // outside and must be absent.
    const auto listed = listSpeechAtomIds ();
    const std::set<juce::String> all (listed.begin (), listed.end ());
    for (const char* id : {"atom/timesig/255", "atom/en/timesig/255", "atom/en/timesig/64", "atom/timesig/64",
                           "atom/en/military/9", "atom/military/0", "atom/concise/run/9x3", "atom/tempo/slow",
                           "atom/en/tempo/fast", "atom/timesig/beat", "atom/en/timesig/beat"})
        EXPECT_EQ (all.count (id), 1u) << id;
    EXPECT_EQ (all.count ("atom/timesig/256"), 0u);
    EXPECT_EQ (all.count ("atom/en/timesig/0"), 0u);
}

} // namespace
} // namespace quillbeat
