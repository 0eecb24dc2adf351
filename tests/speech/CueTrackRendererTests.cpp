#include "speech/CueTrackRenderer.h"

#include "common/UiTexts.h"
#include "support/SongFixtures.h"
#include "timeline/CueList.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
constexpr double kRate = 48'000.0;

juce::File outputFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

SpeechAssetLibrary& maleVoice ()
{
    static SpeechAssetLibrary library;
    if (!library.isLoaded ())
        library.loadVoicePack (0);
    return library;
}

std::vector<CueEvent> planCues (const ProjectTimeline& timeline,
                                AnnouncementLanguage language = AnnouncementLanguage::chinese)
{
    return buildCueList (timeline, BarReadingMode::concise, CueListSettings{}, CuePreviewSwitches{}, language);
}

ProjectTimeline shortSong ()
{
    return makeSong ("short-song", {{1, 4, 4, 120.0}, {5, 3, 4, 0.0}, {7, 3, 4, 150.0}}, 9, kRate);
}

struct Render
{
    bool ok = false;
    juce::String error;
    CueRenderReport report;
    std::vector<std::int32_t> unfitBars;
};

Render render (const juce::File& file, const ProjectTimeline& timeline, const std::vector<CueEvent>& cues,
               SpeechAssetLibrary& library, const std::function<bool ()>& shouldCancel = {})
{
    Render r;
    r.ok = renderCueTrack (file, timeline, cues, library, r.error, shouldCancel, -1, {}, &r.unfitBars, &r.report);
    return r;
}

std::vector<float> readMono (const juce::File& file, double& rate, int& bits, int& channels)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream ().release (), true));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    bits = static_cast<int> (reader->bitsPerSample);
    channels = static_cast<int> (reader->numChannels);
    juce::AudioBuffer<float> buffer (1, static_cast<int> (reader->lengthInSamples));
    reader->read (&buffer, 0, buffer.getNumSamples (), 0, true, false);
    return {buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples ()};
}
} // namespace

TEST (CueTrackRenderer, RendersASongIntoAVerifiedTrackWithSpeechInsideEachBar)
{
    ASSERT_TRUE (maleVoice ().isLoaded ()) << maleVoice ().getLastError ();
    const auto timeline = shortSong ();
    const auto cues = planCues (timeline);
    const auto file = outputFile ("song.wav");
    const auto r = render (file, timeline, cues, maleVoice ());
    ASSERT_TRUE (r.ok) << r.error;

    double rate = 0;
    int bits = 0, channels = 0;
    const auto samples = readMono (file, rate, bits, channels);
    EXPECT_EQ (rate, kRate);
    EXPECT_EQ (bits, 16);
    EXPECT_EQ (channels, 1);
    ASSERT_EQ (static_cast<std::int64_t> (samples.size ()), timeline.totalSamples);
    EXPECT_TRUE (r.report.verified);
    EXPECT_EQ (r.report.sampleCount, timeline.totalSamples);
    EXPECT_EQ (r.report.events.size (), cues.size ());
    EXPECT_EQ (r.report.expectedCues, r.report.emittedCues + r.report.unfitCues + r.report.failedCues);
    EXPECT_GT (r.report.emittedCues, 0u);

    std::vector<bool> spoken (samples.size (), false);
    for (const auto& event : r.report.events)
    {
        ASSERT_NE (event.status, CueRenderStatus::pending);
        if (event.status != CueRenderStatus::emitted)
            continue;
        const auto barStart = timeline.sampleAt (event.projectBar, 1.0);
        const auto barEnd = timeline.firstTempoChangeSample (event.projectBar);
        EXPECT_GE (event.actualStartSample, barStart) << event.text;
        EXPECT_LE (event.endSample, barEnd) << event.text;
        EXPECT_EQ (event.actualStartSample, event.solvedStartSample);
        float peak = 0.0f;
        for (auto i = event.actualStartSample; i < event.endSample; ++i)
        {
            peak = std::max (peak, std::abs (samples[static_cast<size_t> (i)]));
            spoken[static_cast<size_t> (i)] = true;
        }
        EXPECT_GT (peak, 0.01f) << event.text;
    }
    for (size_t i = 0; i < samples.size (); ++i)
    {
        if (!spoken[i])
        {
            ASSERT_EQ (samples[i], 0.0f) << "sound outside every cue at sample " << i;
        }
    }
}

TEST (CueTrackRenderer, ChecksTimelineAndBudgetsBeforeAnything)
{
    struct Case
    {
        const char* name;
        double rate;
        std::int64_t totalSamples;
        bool passes;
        juce::String error;
    };
    const Case cases[] = {
        {"192 kHz is within budget", 192'000.0, 1'000, true, {}},
        {"above 192 kHz is not", 192'001.0, 1'000, false,
         "resource_limit: render exceeds output byte, sample, cue or scratch budget"},
        {"too many samples", 48'000.0, 2'073'600'001, false,
         "resource_limit: render exceeds output byte, sample, cue or scratch budget"},
        {"absurd rate is an invalid timeline first", 2'000'000'000.0, 1'000, false, textInvalidTimeline ()},
        {"no samples", 48'000.0, 0, false, textInvalidTimeline ()},
    };
    for (const auto& c : cases)
    {
        ProjectTimeline timeline;
        timeline.sampleRate = c.rate;
        timeline.totalSamples = c.totalSamples;
        timeline.totalBars = 1;
        const auto file = outputFile ("budget.wav");
        file.deleteFile ();
        const auto r = render (file, timeline, {}, maleVoice ());
        EXPECT_EQ (r.ok, c.passes) << c.name;
        EXPECT_EQ (r.error, c.error) << c.name;
        EXPECT_EQ (file.existsAsFile (), c.passes) << c.name;
    }
}

TEST (CueTrackRenderer, RefusesBadCueLists)
{
    const auto timeline = shortSong ();
    const auto cueAt = [] (int bar, int kind, int atoms)
    {
        CueEvent cue;
        cue.bar = bar;
        cue.kind = kind;
        cue.order = kind;
        for (int i = 0; i < atoms; ++i)
            cue.atomIds.push_back ("atom/concise/1");
        return cue;
    };
    auto withRun = cueAt (1, 0, 127);
    withRun.atomIds.push_back ("atom/concise/run/2x2");

    struct Case
    {
        const char* name;
        std::vector<CueEvent> cues;
        juce::String error;
    };
    SpeechAssetLibrary unloaded;
    const Case cases[] = {
        {"bars out of order", {cueAt (1, 0, 1), cueAt (3, 0, 1), cueAt (2, 0, 1)}, textInvalidAnnouncementAtBar (2)},
        {"same kind twice in a bar", {cueAt (4, 0, 1), cueAt (4, 0, 1)}, textInvalidAnnouncementAtBar (4)},
        {"bar beyond the song", {cueAt (99, 0, 1)}, textInvalidAnnouncementAtBar (99)},
        {"a run atom weighs its length", {withRun}, "resource_limit: cue exceeds maxAtomsPerCue"},
        {"128 atoms pass the check", {cueAt (1, 0, 128)}, textSpeechLibraryNotReady ()},
    };
    for (const auto& c : cases)
    {
        const auto r = render (outputFile ("cues.wav"), timeline, c.cues, unloaded);
        EXPECT_FALSE (r.ok) << c.name;
        EXPECT_EQ (r.error, c.error) << c.name;
    }
}

TEST (CueTrackRenderer, AnUnloadedLibraryFailsEveryEnabledCue)
{
    const auto timeline = shortSong ();
    auto cues = planCues (timeline);
    cues[1].enabled = false;
    SpeechAssetLibrary unloaded;
    const auto r = render (outputFile ("unloaded.wav"), timeline, cues, unloaded);
    ASSERT_FALSE (r.ok);
    for (size_t i = 0; i < cues.size (); ++i)
    {
        EXPECT_EQ (r.report.events[i].status, i == 1 ? CueRenderStatus::excluded : CueRenderStatus::failed);
        EXPECT_EQ (r.report.events[i].reason, i == 1 ? juce::String ("disabled") : textSpeechLibraryNotReady ());
    }
    EXPECT_EQ (r.report.expectedCues, cues.size () - 1);
}

TEST (CueTrackRenderer, AllCuesDisabledGivesAVerifiedSilentTrack)
{
    const auto timeline = shortSong ();
    auto cues = planCues (timeline);
    for (auto& cue : cues)
        cue.enabled = false;
    const auto file = outputFile ("silent.wav");
    const auto r = render (file, timeline, cues, maleVoice ());
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.report.expectedCues, 0u);
    EXPECT_EQ (r.report.excludedCues, cues.size ());
    double rate = 0;
    int bits = 0, channels = 0;
    const auto samples = readMono (file, rate, bits, channels);
    ASSERT_EQ (static_cast<std::int64_t> (samples.size ()), timeline.totalSamples);
    EXPECT_TRUE (std::all_of (samples.begin (), samples.end (), [] (float s) { return s == 0.0f; }));
}

TEST (CueTrackRenderer, BarsTooShortForAnyRateAreUnfitAndTheRenderFails)
{
    // 1/64 bars at 960 BPM last under 4 ms: nothing can be spoken in them.
    const auto timeline = makeSong ("tiny-bars", {{1, 1, 64, 960.0}}, 6, kRate);
    const auto cues = planCues (timeline);
    const auto file = outputFile ("tiny.wav");
    const auto r = render (file, timeline, cues, maleVoice ());
    ASSERT_FALSE (r.ok);
    EXPECT_EQ (r.error, textGenerationIncomplete (static_cast<int> (r.unfitBars.size ())));
    EXPECT_FALSE (r.unfitBars.empty ());
    EXPECT_FALSE (file.exists ());
    for (const auto& event : r.report.events)
    {
        EXPECT_EQ (event.status, CueRenderStatus::unfit);
        EXPECT_EQ (event.reason, "insufficient_time_at_max_rate");
    }
}

TEST (CueTrackRenderer, ACancelAtAnyPointFailsQuietlyAndLeavesNoTrack)
{
    const auto timeline = shortSong ();
    const auto cues = planCues (timeline);
    const auto file = outputFile ("cancel.wav");

    // How often this render asks, counted on a whole render, so the cases below do not depend on it.
    int polls = 0;
    ASSERT_TRUE (render (file, timeline, cues, maleVoice (), [&] { return ++polls < 0; }).ok);
    ASSERT_GT (polls, 2);
    ASSERT_TRUE (file.deleteFile ());

    std::uint64_t emittedBefore = 0;
    for (const int cancelAt : {1, polls / 2, polls})
    {
        int asked = 0;
        const auto r = render (file, timeline, cues, maleVoice (), [&] { return ++asked >= cancelAt; });
        EXPECT_FALSE (r.ok) << "cancelled at poll " << cancelAt;
        EXPECT_TRUE (r.error.isEmpty ()) << "a cancel has no message: " << r.error;
        EXPECT_FALSE (file.exists ()) << "cancelled at poll " << cancelAt;
        EXPECT_EQ (r.report.events.size (), cues.size ());
        bool notCompletedSeen = false;
        for (const auto& event : r.report.events)
        {
            EXPECT_NE (event.status, CueRenderStatus::pending) << "every cue has an outcome";
            if (event.reason == "not_completed")
                notCompletedSeen = true;
            else if (notCompletedSeen)
            {
                EXPECT_EQ (event.status, CueRenderStatus::excluded) << "nothing is done after the cancel";
            }
        }
        EXPECT_TRUE (notCompletedSeen || cancelAt == polls) << "cancelled at poll " << cancelAt;
        EXPECT_GE (r.report.emittedCues, emittedBefore) << "a later cancel keeps at least as much";
        emittedBefore = r.report.emittedCues;
    }
    EXPECT_EQ (render (file, timeline, cues, maleVoice (), [] { return true; }).report.emittedCues, 0u);
}

TEST (CueTrackRenderer, AnOutputThatCannotBeCreatedIsAnErrorAndNoFile)
{
    const auto timeline = shortSong ();
    const auto cues = planCues (timeline);
    const auto blocker = outputFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));
    const struct
    {
        const char* name;
        juce::File target;
    } cases[] = {
        {"inside a missing folder", outputFile ("missing-folder").getChildFile ("deeper").getChildFile ("cues.wav")},
        {"below a file", blocker.getChildFile ("cues.wav")},
    };
    for (const auto& c : cases)
    {
        const auto r = render (c.target, timeline, cues, maleVoice ());
        EXPECT_FALSE (r.ok) << c.name;
        EXPECT_FALSE (r.error.isEmpty ()) << c.name;
        EXPECT_FALSE (c.target.exists ()) << c.name;
        EXPECT_EQ (blocker.loadFileAsString (), "a file where a folder should be") << c.name;
    }
}

TEST (CueTrackRenderer, FractionalTimelineRateRendersAndVerifies)
{
    const auto timeline = makeSong ("pulldown", {{1, 4, 4, 120.0}}, 3, 44'055.94);
    const auto file = outputFile ("pulldown.wav");
    const auto r = render (file, timeline, planCues (timeline), maleVoice ());
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_TRUE (r.report.verified);
}

TEST (CueTrackRenderer, MixScaledIntoAddsAtNinetyPercentWithinTheBuffer)
{
    juce::AudioBuffer<float> buffer (1, 10);
    buffer.clear ();
    juce::AudioBuffer<float> clip (1, 4);
    for (int i = 0; i < 4; ++i)
        clip.setSample (0, i, 1.0f);
    EXPECT_EQ (mixScaledInto (buffer, clip, 8, 0), 2); // only two samples of room
    EXPECT_FLOAT_EQ (buffer.getSample (0, 9), 0.9f);
    EXPECT_EQ (mixScaledInto (buffer, clip, -1, 4), 0);
    EXPECT_EQ (mixScaledInto (buffer, clip, 10, 4), 0);
    EXPECT_EQ (mixScaledInto (buffer, clip, 0, 3), 3);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 3), 0.0f);
}
