/*
 * Compares assembled cue audio, sample for sample, with references the tests build from the public
 * trimming, level-matching and fading steps. The fixture loads the voice pack into a library
 * before each test, and its helpers turn atom keys into trimmed clips or composites. The code
 * under test gets the same keys, and the clip cache is then inspected to see what was kept and
 * whether it counts as direct or derived. What a key should yield depends on the pack, so inPack
 * chooses between the recorded clip and its fallback. The order trim, match levels, fade, join
 * must stay as it is.
 */
#include "speech/CueClipAssembly.h"

#include "common/UiTexts.h"
#include "speech/ClipShaping.h"
#include "speech/SpeechPackPath.h"
#include "timeline/SpeechAtomIds.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillbeat
{
namespace
{
constexpr double kRate = 48000.0;

CueEvent cueOf (std::vector<juce::String> atoms, const juce::String& text = "cue")
{
    CueEvent cue;
    cue.spokenText = text;
    cue.atomIds = std::move (atoms);
    return cue;
}

// Exact equality without a tolerance, so both sides must run the same operations in the same
// order. The sizes are compared first because getSample is then called with the same indices on
// both buffers.
bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples () != b.getNumSamples () || a.getNumChannels () != b.getNumChannels ())
        return false;
    for (int ch = 0; ch < a.getNumChannels (); ++ch)
        for (int i = 0; i < a.getNumSamples (); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}

// Clips joined with a silent gap between neighbours.
juce::AudioBuffer<float> joined (const std::vector<juce::AudioBuffer<float>>& clips, int gap)
{
    int total = 0;
    for (const auto& clip : clips)
        total += clip.getNumSamples ();
    // n clips have n - 1 gaps, so a non-zero gap needs at least one clip. Three clips at 2640
    // samples add 5280.
    total += gap * (int)(clips.size () - 1);
    juce::AudioBuffer<float> out (1, total);
    // A new AudioBuffer holds undefined samples, and the copies below never write the gaps, so
    // without this they would not be silent.
    out.clear ();
    int at = 0;
    for (const auto& clip : clips)
    {
        out.copyFrom (0, at, clip, 0, 0, clip.getNumSamples ());
        at += clip.getNumSamples () + gap;
    }
    return out;
}

class CueClipAssemblyTests : public ::testing::Test
{
protected:
    void SetUp () override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a library
        // without its pack.
        ASSERT_TRUE (library.loadVoicePackFrom (0, speechPackPath ())) << library.getLastError ();
    }

    bool inPack (const juce::String& key) const { return library.getEntries ().count (key.toStdString ()) > 0; }

    // Uses EXPECT because the ASSERT macros need a function returning void. A missing atom
    // therefore fails the test but carries on with an empty buffer.
    juce::AudioBuffer<float> trimmedFromLibrary (const juce::String& key)
    {
        auto clip = library.getAtomAudio (key, kRate);
        EXPECT_TRUE (clip.has_value ()) << key;
        return clip ? trimAtomClip (*clip, kRate) : juce::AudioBuffer<float> ();
    }

    // The composite of the parts built from the public steps: position-marked part where the pack has
    // one, level matching, 7 ms fade-outs, joined without pause, trimmed.
    juce::AudioBuffer<float> expectedComposite (const std::vector<juce::String>& parts)
    {
        std::vector<juce::AudioBuffer<float>> clips;
        for (int i = 0; i < (int)parts.size (); ++i)
        {
            const auto marked = positionalDigitAtom (parts[(size_t)i], i, (int)parts.size ());
            // The unmarked part stands in both when there is no marked form for this position and
            // when the pack lacks that form.
            clips.push_back (trimmedFromLibrary (marked.isNotEmpty () && inPack (marked) ? marked : parts[(size_t)i]));
        }
        // The addresses are taken only once clips is complete, since a further push_back could
        // move the buffers and leave these pointers dangling.
        std::vector<juce::AudioBuffer<float>*> pointers;
        for (auto& clip : clips)
            pointers.push_back (&clip);
        // Matching takes the whole set at once and changes the clips in place. It comes before the
        // fades so that it measures the unfaded parts.
        levelMatchBuffers (pointers, kRate);
        for (auto& clip : clips)
            applyFadeOut (clip, kRate, 7.0);
        return trimAtomClip (joined (clips, 0), kRate);
    }

    SpeechAssetLibrary library;
};
} // namespace

// Steps below 0 give the gap of step 0, and step 9 gives that of step 5. At 48 kHz the gap shrinks
// from 2640 samples (55 ms) to 192 (4 ms). The 44.1 kHz rows show rounding to the nearest sample:
// 55 ms is 2425.5 and becomes 2426, 4 ms is 176.4 and becomes 176. A zero or negative rate gives
// no gap.
TEST (CueGapTests, GapSamplesFollowTheRateStep)
{
    struct Case
    {
        double rate;
        int32_t step;
        int64_t expected;
    };
    const Case cases[] = {
        {48000.0, -1, 2640}, {48000.0, -7, 2640}, {48000.0, 0, 2640}, {48000.0, 1, 1920}, {48000.0, 2, 1344},
        {48000.0, 3, 864},   {48000.0, 4, 480},   {48000.0, 5, 192},  {48000.0, 9, 192},  {44100.0, 0, 2426},
        {44100.0, 5, 176},   {0.0, 0, 0},         {-48000.0, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ (cueGapSamples (c.rate, c.step), c.expected) << "rate " << c.rate << " step " << c.step;
}

TEST_F (CueClipAssemblyTests, JoinsLevelMatchedFadedClipsWithTheGapOfTheRateStep)
{
    const auto cue = cueOf ({"atom/en/concise/1", "atom/en/timesig/beat", "atom/en/concise/3"});
    for (const auto& atom : cue.atomIds)
        ASSERT_TRUE (inPack (atom)) << atom;

    // One context serves all the steps, so from the second step on the clips can come from its
    // cache. Fades or gains that leaked into a cached clip would then show up as a difference.
    auto context = createCueRenderContext (&library, kRate);
    for (int32_t step : {-1, 0, 2, 5, 9})
    {
        // Rebuilt for each step because the level matching and fades below overwrite the clips.
        std::vector<juce::AudioBuffer<float>> clips;
        juce::String error;
        for (const auto& atom : cue.atomIds)
            clips.push_back (trimmedFromLibrary (atom));
        std::vector<juce::AudioBuffer<float>*> pointers;
        for (auto& clip : clips)
            pointers.push_back (&clip);
        levelMatchBuffers (pointers, kRate);
        for (auto& clip : clips)
            applyEdgeFades (clip, kRate);
        const auto expected = joined (clips, (int)cueGapSamples (kRate, step));

        const auto bare = assembleCueAudio (cue, library, kRate, step, error, {}, nullptr, nullptr);
        EXPECT_TRUE (error.isEmpty ()) << error;
        EXPECT_TRUE (sameAudio (bare, expected)) << "step " << step;

        const auto inContext = assembleCueAudioInContext (*context, cue, step, error, {}, nullptr);
        EXPECT_TRUE (sameAudio (inContext, expected)) << "step " << step << " through the context cache";

        // Every clip starts and ends at zero and the gaps are silent.
        int at = 0;
        // Walks with the same stride as joined, clip length plus gap, and looks only at the clip
        // edges. The silence in between is covered by the comparison with expected.
        for (const auto& clip : clips)
        {
            EXPECT_EQ (bare.getSample (0, at), 0.0f);
            EXPECT_EQ (bare.getSample (0, at + clip.getNumSamples () - 1), 0.0f);
            at += clip.getNumSamples () + (int)cueGapSamples (kRate, step);
        }
    }
    // Five steps over three atoms leave three entries, so the rate step is not part of what tells
    // cached clips apart.
    EXPECT_EQ (context->clipCache.size (), 3u);
}

TEST_F (CueClipAssemblyTests, DigitsInsideANumberUseTheirPositionMarkedFormOrTheirBase)
{
    // Bar 123 read as concise digits: the atoms become 1/ini, 2/mid and 3/fin.
    const auto cue = cueOf (barNumberAtoms (123, BarReadingMode::concise, AnnouncementLanguage::chinese, false));
    ASSERT_EQ (cue.atomIds.size (), 3u);

    auto context = createCueRenderContext (&library, kRate);
    juce::String error;
    const auto audio = assembleCueAudioInContext (*context, cue, 0, error, {}, nullptr);
    ASSERT_GT (audio.getNumSamples (), 0) << error;

    // Separate atoms of a cue keep their gaps, here 2 * 2640 = 5280 samples, unlike the parts of a
    // composite, which join without pause. Level matching and fades leave lengths alone, so the
    // trimmed lengths plus the gaps give the total.
    int64_t expectedLength = 2 * cueGapSamples (kRate, 0);
    for (int i = 0; i < 3; ++i)
    {
        const auto marked = positionalDigitAtom (cue.atomIds[(size_t)i], i, 3);
        const auto servedBy = inPack (marked) ? marked : cue.atomIds[(size_t)i];
        const auto expected = trimmedFromLibrary (servedBy);
        expectedLength += expected.getNumSamples ();

        // The last argument says whether derived entries are accepted. With true the marked key is
        // found either way; with false it is found only if the pack recorded it.
        const auto cached = context->clipCache.get (marked, "", true);
        ASSERT_NE (cached, nullptr) << marked;
        EXPECT_TRUE (sameAudio (*cached, expected)) << marked;
        EXPECT_EQ (context->clipCache.get (marked, "", false) != nullptr, inPack (marked))
            << marked << ": direct only when the pack has it";
        // A fallback leaves two entries: the marked key as derived and the base atom it was taken
        // from as direct.
        if (!inPack (marked))
        {
            EXPECT_NE (context->clipCache.get (servedBy, "", false), nullptr) << servedBy << " cached as direct";
        }
    }
    EXPECT_EQ (audio.getNumSamples (), expectedLength);
}

TEST_F (CueClipAssemblyTests, PreparedClipLookupFallsBackToBaseRunAndPhrase)
{
    // A run key names the digit and its count, so 7x4 is made of four parts for the digit 7. An
    // empty parts list means that one base atom serves the key and no composite is built.
    struct Case
    {
        const char* name;
        juce::String key;
        std::vector<juce::String> parts; // empty: served by the base key
        juce::String base;
    };
    const Case cases[] = {
        {"position-marked digit", "atom/concise/7/fin", {}, "atom/concise/7"},
        {"recorded run", "atom/concise/run/2x3", {conciseDigitAtom (2), conciseDigitAtom (2), conciseDigitAtom (2)}},
        {"recorded phrase", "atom/cardinal/phrase/15", chineseNumberAtoms (15)},
        // Not recorded by any voice: composed from position-marked digits, runs and the hundred.
        {"run of four", "atom/concise/run/7x4", std::vector<juce::String> (4, conciseDigitAtom (7))},
        {"phrase of two digits", "atom/cardinal/phrase/21", chineseNumberAtoms (21)},
        {"phrase with a run", "atom/cardinal/phrase/1000", chineseNumberAtoms (1000)},
        {"phrase with the hundred", "atom/cardinal/phrase/205", chineseNumberAtoms (205)},
    };
    for (const auto& c : cases)
    {
        // Which branch a row takes depends on the pack, so the test holds for packs that record
        // more or fewer runs and phrases.
        if (inPack (c.key))
        {
            // The pack records this one itself: it is a plain direct atom.
            ClipCache cache (ClipCache::kDefaultMaxCost, ClipCache::kDefaultMaxEntries);
            juce::String error;
            EXPECT_TRUE (
                sameAudio (getPreparedAtomClip (c.key, library, kRate, error, "", &cache), trimmedFromLibrary (c.key)))
                << c.name;
            EXPECT_NE (cache.get (c.key, "", false), nullptr) << c.name;
            continue;
        }

        const auto expected = c.parts.empty () ? trimmedFromLibrary (c.base) : expectedComposite (c.parts);
        // A new cache for each row, so that a part stored by an earlier row cannot satisfy the
        // lookups below.
        ClipCache cache (ClipCache::kDefaultMaxCost, ClipCache::kDefaultMaxEntries);
        juce::String error;
        const auto prepared = getPreparedAtomClip (c.key, library, kRate, error, "", &cache);
        ASSERT_GT (prepared.getNumSamples (), 0) << c.name << ": " << error;
        EXPECT_TRUE (sameAudio (prepared, expected)) << c.name;

        // Cached as derived under its own key: hidden from composite parts, served to atoms.
        EXPECT_EQ (cache.get (c.key, "", false), nullptr) << c.name;
        ASSERT_NE (cache.get (c.key, "", true), nullptr) << c.name;
        EXPECT_TRUE (sameAudio (*cache.get (c.key, "", true), expected)) << c.name;
        if (c.parts.empty ())
        {
            EXPECT_NE (cache.get (c.base, "", false), nullptr) << c.name << ": base cached as direct";
        }

        // A second request is a cache hit with the same audio, and without a cache it is the same too.
        EXPECT_TRUE (sameAudio (getPreparedAtomClip (c.key, library, kRate, error, "", &cache), expected)) << c.name;
        EXPECT_TRUE (sameAudio (getPreparedAtomClip (c.key, library, kRate, error, "", nullptr), expected)) << c.name;
    }
}

TEST_F (CueClipAssemblyTests, FailuresGiveAnEmptyClipAndTheirReason)
{
    const auto good = cueOf ({"atom/en/concise/4", "atom/en/concise/2"});
    auto disabled = good;
    disabled.enabled = false;

    juce::String error;
    const auto natural = assembleCueAudio (good, library, kRate, 0, error, {}, nullptr, nullptr);
    ASSERT_GT (natural.getNumSamples (), 0) << error;
    // Two atoms have one gap between them, so taking off 2640 samples leaves the atoms alone.
    const auto atomsOnly = natural.getNumSamples () - cueGapSamples (kRate, 0);

    CueRenderLimits atomsTooLong, gapsTooLong, roomy;
    // Each bound sits right at a limit. If the atoms took 30000 samples, the cue would take 32640:
    // a bound of 29999 fails on the atoms, 32639 lets them through but fails with the gap, and
    // 32640 passes because the bound is inclusive.
    atomsTooLong.maxClipSamples = atomsOnly - 1;
    gapsTooLong.maxClipSamples = natural.getNumSamples () - 1;
    roomy.maxClipSamples = natural.getNumSamples ();

    SpeechAssetLibrary notLoaded;
    struct Case
    {
        const char* name;
        CueEvent cue;
        SpeechAssetLibrary& lib;
        const CueRenderLimits* limits;
        juce::String expectedError;
        bool expectAudio;
    };
    // A disabled cue and one without atoms give an empty clip with no message, as nothing went
    // wrong. For a missing atom the message names that atom, even when the run before it could be
    // composed.
    const Case cases[] = {
        {"disabled", disabled, library, nullptr, "", false},
        {"no atoms", cueOf ({}), library, nullptr, "", false},
        {"missing atom", cueOf ({"atom/en/concise/4", "atom/none/here"}), library, nullptr,
         textMissingSpeechAsset ("atom/none/here"), false},
        {"missing run digit", cueOf ({"atom/concise/run/2x2", "atom/none/x"}), library, nullptr,
         textMissingSpeechAsset ("atom/none/x"), false},
        {"library not loaded", good, notLoaded, nullptr, textSpeechLibraryNotLoaded (), false},
        {"atoms exceed the clip bound", good, library, &atomsTooLong, kCueAudioLimitMessage, false},
        {"gaps exceed the clip bound", good, library, &gapsTooLong, kCueAudioAndGapsLimitMessage, false},
        {"exactly at the clip bound", good, library, &roomy, "", true},
    };
    for (const auto& c : cases)
    {
        // assembleCueAudio can leave an earlier message in place, as the cancellation test shows,
        // so each row starts with an empty one.
        error.clear ();
        const auto audio = assembleCueAudio (c.cue, c.lib, kRate, 0, error, {}, c.limits, nullptr);
        EXPECT_EQ (audio.getNumSamples () > 0, c.expectAudio) << c.name;
        EXPECT_EQ (error, c.expectedError) << c.name;
    }
}

TEST_F (CueClipAssemblyTests, CancellationStopsWithoutAMessageAndKeepsWhatWasCached)
{
    const auto cue = cueOf ({"atom/en/concise/5", "atom/en/concise/6", "atom/en/concise/7"});
    ClipCache cache (ClipCache::kDefaultMaxCost, ClipCache::kDefaultMaxEntries);

    // Text set beforehand reveals both a cleared and an overwritten message; an empty string would
    // hide the first.
    juce::String error = "earlier message";
    const auto atOnce = assembleCueAudio (
        cue, library, kRate, 0, error, [] { return true; }, nullptr, &cache);
    EXPECT_EQ (atOnce.getNumSamples (), 0);
    EXPECT_EQ (error, "earlier message");
    EXPECT_EQ (cache.size (), 0u);

    // The third check comes before the second atom: the first atom stays cached.
    int checks = 0;
    // The first two checks return false and the third returns true. The cache is still empty from
    // the call above, so the entry for the first atom must come from this run.
    const auto midway = assembleCueAudio (
        cue, library, kRate, 0, error, [&] { return ++checks >= 3; }, nullptr, &cache);
    EXPECT_EQ (midway.getNumSamples (), 0);
    EXPECT_EQ (error, "earlier message");
    EXPECT_TRUE (cache.contains ("atom/en/concise/5", ""));
    EXPECT_FALSE (cache.contains ("atom/en/concise/6", ""));
}

TEST_F (CueClipAssemblyTests, ContextAssemblyClearsTheErrorAndForgetsClipsOfAReloadedLibrary)
{
    const auto cue = cueOf ({"atom/en/concise/8", "atom/en/concise/9"});
    auto context = createCueRenderContext (&library, kRate);

    // Unlike assembleCueAudio on cancellation, the context variant must drop a message left over
    // from before.
    juce::String error = "stale";
    const auto first = assembleCueAudioInContext (*context, cue, 1, error, {}, nullptr);
    EXPECT_TRUE (error.isEmpty ());
    EXPECT_EQ (context->clipCache.size (), 2u);

    // The cue never asks for this entry, so it can vanish only if the cache is emptied. Had the
    // reload gone unnoticed, the size below would be 3 instead of 2.
    context->clipCache.put ("atom/marker", "", juce::AudioBuffer<float> (1, 10), true);
    // Loads the same pack again, so the audio stays equal and only the reload itself can tell the
    // context that its clips are out of date.
    ASSERT_TRUE (library.loadVoicePackFrom (0, speechPackPath ()));
    const auto again = assembleCueAudioInContext (*context, cue, 1, error, {}, nullptr);
    EXPECT_FALSE (context->clipCache.contains ("atom/marker", "")) << "a reload is new content";
    EXPECT_EQ (context->clipCache.size (), 2u);
    EXPECT_TRUE (sameAudio (first, again));
}

} // namespace quillbeat
