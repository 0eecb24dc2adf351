/*
 * Checks that restoreStretchedLevel gives a time-stretched cue back the active RMS it had before
 * the stretch, to within 1 dB and without passing full scale. The first test assembles cues from
 * the speech pack, puts them through TimeStretcher and measures them before and after the
 * restoring. The second feeds hand-made buffers for the edge cases. The third renders a whole song
 * to a WAV file, then cuts out the emitted cues by the sample positions in the render report and
 * compares them with clips assembled afresh. A voice has to be loaded into the library before cues
 * can be assembled.
 */
#include "speech/StretchedCueLevel.h"

#include "speech/ClipShaping.h"
#include "speech/CueClipAssembly.h"
#include "speech/CueTrackRenderer.h"
#include "speech/SpeechPackPath.h"
#include "speech/TimeStretch.h"
#include "support/SongFixtures.h"
#include "timeline/CueList.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
constexpr double kRate = 48000.0;
// Used in both directions: a restored cue must lie within 1 dB of its source, and the bare stretch
// must lose more than 1 dB at high ratios. 1 dB is about 12 % in amplitude.
constexpr double kAllowedDb = 1.0;

// Amplitudes, not powers, hence the factor 20: half the level gives about -6 dB. The reference
// must be above zero.
double decibels (float level, float reference)
{
    return 20.0 * std::log10 (static_cast<double> (level) / static_cast<double> (reference));
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it returns the
// upper of the two middle values: index 2 of 4. The list must not be empty.
double median (std::vector<double> values)
{
    std::sort (values.begin (), values.end ());
    return values[values.size () / 2];
}

// Every cue of a short song with tempo and meter changes, as the chosen voice speaks it unstretched.
std::vector<juce::AudioBuffer<float>> realCueClips (SpeechAssetLibrary& library, AnnouncementLanguage language)
{
    const auto song =
        makeSong ("level-song", {{1, 4, 4, 100.0}, {3, 3, 4, 140.0}, {5, 6, 8, 0.0}, {7, 4, 4, 76.0}}, 8, kRate);
    CuePreviewSwitches previews;
    previews.announceTempoPreview = previews.announceTimeSigPreview = true;
    const auto cues = buildCueList (song, BarReadingMode::concise, CueListSettings{}, previews, language);
    std::vector<juce::AudioBuffer<float>> clips;
    for (const auto& cue : cues)
    {
        juce::String error;
        auto clip = assembleCueAudio (cue, library, kRate, 0, error, {}, nullptr, nullptr);
        // A cue that assembles to no samples is left out, so no level is measured on an empty
        // clip. The caller checks that enough clips remain.
        if (clip.getNumSamples () > 0)
            clips.push_back (std::move (clip));
    }
    return clips;
}

// Reads the first channel of a WAV file as floats. A file that can't be opened as WAV gives an
// empty vector, which the caller asserts against.
std::vector<float> readTrack (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; the true makes createReaderFor delete it if
    // opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream ().release (), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer (1, static_cast<int> (reader->lengthInSamples));
    reader->read (&buffer, 0, buffer.getNumSamples (), 0, true, false);
    return {buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples ()};
}
} // namespace

TEST (StretchedCueLevel, RealCuesKeepTheirLevelAtEveryRatioUpToTheCeiling)
{
    const struct
    {
        const char* name;
        int voice;
        AnnouncementLanguage language;
    } voices[] = {
        {"male voice, Chinese cues", 0, AnnouncementLanguage::chinese},
        {"female voice, English cues", 1, AnnouncementLanguage::english},
    };
    for (const auto& v : voices)
    {
        SpeechAssetLibrary library;
        ASSERT_TRUE (library.loadVoicePackFrom (v.voice, speechPackPath ())) << library.getLastError ();
        const auto clips = realCueClips (library, v.language);
        // Guards the loops below against passing on nothing, and keeps median from reading an
        // empty list.
        ASSERT_GE (clips.size (), 8u) << v.name;

        TimeStretcher stretcher;
        for (const double ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75, 3.0})
        {
            std::vector<double> lossWithout;
            for (const auto& clip : clips)
            {
                const auto source = activeRms (clip, kRate);
                auto stretched = stretcher.stretch (clip, ratio);
                // Has to be measured here, because restoreStretchedLevel changes the buffer in
                // place.
                lossWithout.push_back (decibels (activeRms (stretched, kRate), source));
                restoreStretchedLevel (stretched, source, kRate);
                EXPECT_NEAR (decibels (activeRms (stretched, kRate), source), 0.0, kAllowedDb)
                    << v.name << " at ratio " << ratio;
                EXPECT_LE (stretched.getMagnitude (0, 0, stretched.getNumSamples ()), 1.0f);
            }
            // What the restoring mends: the bare stretch gets quieter as the ratio grows.
            if (ratio >= 2.0)
            {
                // The median, because a single cue may lose less than the others. If the bare
                // stretch lost nothing, the check above would pass without any restoring.
                EXPECT_LT (median (lossWithout), -kAllowedDb) << v.name << " at ratio " << ratio;
            }
        }
    }
}

TEST (StretchedCueLevel, SilenceAndFullScaleAreLeftAlone)
{
    juce::AudioBuffer<float> silent (1, 4800);
    silent.clear ();
    restoreStretchedLevel (silent, 0.2f, kRate);
    EXPECT_EQ (silent.getMagnitude (0, 0, 4800), 0.0f);

    // Reaching the level would clip: the gain stops at full scale.
    juce::AudioBuffer<float> spiky (1, 4800);
    // A new AudioBuffer's samples are not initialised, so it is cleared before the peaks are set.
    // Ten single samples of 0.5 give an RMS of only about 0.023 over the whole buffer, far below
    // the wanted 0.9, while the peak leaves room for a gain of just 2.
    spiky.clear ();
    for (int i = 0; i < 4800; i += 480)
        spiky.setSample (0, i, 0.5f);
    restoreStretchedLevel (spiky, 0.9f, kRate);
    // 0.5 times the largest allowed gain of 2 lands exactly on 1.0.
    EXPECT_FLOAT_EQ (spiky.getMagnitude (0, 0, 4800), 1.0f);

    juce::AudioBuffer<float> quiet (1, 4800);
    for (int i = 0; i < 4800; ++i)
        quiet.setSample (0, i, 0.1f * std::sin (0.05f * static_cast<float> (i)));
    const auto before = activeRms (quiet, kRate);
    // A source level of 0 must count as unknown: scaling to it would mute the cue.
    restoreStretchedLevel (quiet, 0.0f, kRate);
    EXPECT_FLOAT_EQ (activeRms (quiet, kRate), before) << "no source level, no change";
}

TEST (StretchedCueLevel, ARenderedSongSpeaksEveryBarAtItsClipsLevel)
{
    // Fast bars squeeze the cues to high ratios, slow bars leave them near 1.
    const auto song =
        makeSong ("level-render", {{1, 4, 4, 70.0}, {4, 4, 4, 150.0}, {7, 2, 4, 200.0}, {10, 3, 8, 0.0}}, 12, kRate);
    SpeechAssetLibrary library;
    ASSERT_TRUE (library.loadVoicePackFrom (0, speechPackPath ())) << library.getLastError ();
    CuePreviewSwitches previews;
    previews.announceTempoPreview = previews.announceTimeSigPreview = true;
    const auto cues =
        buildCueList (song, BarReadingMode::concise, CueListSettings{}, previews, AnnouncementLanguage::chinese);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("level-render.wav");
    juce::String error;
    std::vector<std::int32_t> unfit;
    CueRenderReport report;
    ASSERT_TRUE (renderCueTrack (file, song, cues, library, error, {}, -1, {}, &unfit, &report)) << error;
    const auto track = readTrack (file);
    ASSERT_FALSE (track.empty ());

    double highestRatio = 0.0;
    int checked = 0;
    for (const auto& event : report.events)
    {
        if (event.status != CueRenderStatus::emitted)
            continue;
        // Bar and kind together pick the cue, so cues of different kinds in one bar are not mixed
        // up.
        const auto cue =
            std::find_if (cues.begin (), cues.end (),
                          [&] (const CueEvent& c) { return c.bar == event.projectBar && c.kind == event.kind; });
        ASSERT_NE (cue, cues.end ());
        // Assembled with the rate step the report gives for this event, so the reference is the
        // clip the renderer started from before stretching.
        const auto clip = assembleCueAudio (*cue, library, kRate, event.effectiveRateStep, error, {}, nullptr, nullptr);
        ASSERT_GT (clip.getNumSamples (), 0) << error;

        // endSample is exclusive, so the difference is the length of the cue in the track.
        const auto length = static_cast<int> (event.endSample - event.actualStartSample);
        ASSERT_GT (length, 0);
        juce::AudioBuffer<float> rendered (1, length);
        rendered.copyFrom (0, 0, track.data () + event.actualStartSample, length);
        // The renderer mixes every cue in at 90 %.
        const auto level = activeRms (rendered, kRate) / 0.9f;
        // The division by 0.9 matters: a clip at 0.10 reads 0.09 in the track, which alone is
        // -0.92 dB and would use up nearly the whole tolerance.
        EXPECT_NEAR (decibels (level, activeRms (clip, kRate)), 0.0, kAllowedDb)
            << "bar " << event.projectBar << " kind " << event.kind << " at ratio " << event.stretchRatio;
        highestRatio = std::max (highestRatio, event.stretchRatio);
        ++checked;
    }
    // Skipped events are not failures above, so this count keeps the test from passing with hardly
    // a cue compared.
    EXPECT_GE (checked, 12);
    EXPECT_GE (highestRatio, 1.8) << "the song must stretch some cues hard";
}
