/*
 * Drives renderCueTrack end to end: a small song is built with makeSong, its cues are planned, and
 * the track is rendered into a temporary or scratch folder. The tests then compare three accounts
 * of the same run: the WAV read back from disk, the per-cue report and the error text. The speech
 * libraries are function-local statics shared by the tests, so loading happens on first use. A
 * failed render leaves an earlier file at the target alone, so a test that expects no file must
 * start without one. Runs with workers are held against a run on the calling thread, which serves
 * as the reference.
 */
#include "speech/CueTrackRenderer.h"

#include "common/Sha256.h"
#include "common/UiTexts.h"
#include "support/ScratchFolders.h"
#include "support/SongFixtures.h"
#include "timeline/BarCueOverrides.h"
#include "timeline/CueList.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
constexpr double kRate = 48'000.0;

juce::File outputFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

// The static library lives for the whole process, so the tests share one loaded voice pack. The
// loaded flag is checked on each call, which means a failed load is tried again by the next caller
// instead of being remembered. Callers that want the reason assert isLoaded and print
// getLastError.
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

// Gathers what renderCueTrack returns and what it fills through references and pointers, so a test
// can look at the outcome, the message, the report and the unfit bars of one call together.
struct Render
{
    bool ok = false;
    juce::String error;
    CueRenderReport report;
    std::vector<std::int32_t> unfitBars;
};

// The defaults give the plain case: workers 0 keeps the work on the calling thread, rateStep -1
// leaves the step automatic, and windowBytes 0 keeps the window's own bound. The digest pointer
// goes straight into the options, so the object behind it must outlive the call. Error, unfit bars
// and report are filled in place inside the returned Render.
Render render (const juce::File& file, const ProjectTimeline& timeline, const std::vector<CueEvent>& cues,
               SpeechAssetLibrary& library, const std::function<bool ()>& shouldCancel = {}, int workers = 0,
               int rateStep = -1, const std::vector<BarCueOverride>& overrides = {}, CueTrackDigest* digest = nullptr,
               std::size_t windowBytes = 0)
{
    Render r;
    CueTrackRenderOptions options;
    options.workers = workers;
    options.windowBytes = windowBytes;
    options.digest = digest;
    r.ok = renderCueTrack (file, timeline, cues, library, r.error, shouldCancel, rateStep, overrides, &r.unfitBars,
                           &r.report, options);
    return r;
}

SpeechAssetLibrary& femaleVoice ()
{
    static SpeechAssetLibrary library;
    if (!library.isLoaded ())
        library.loadVoicePack (1);
    return library;
}

// Every field of every event, and the totals: what the report says of a render.
void expectSameReport (const CueRenderReport& a, const CueRenderReport& b, const char* name)
{
    // A fatal assertion leaves only this helper, not the calling test. It has to come first,
    // because the loop below indexes both lists with the length of the first.
    ASSERT_EQ (a.events.size (), b.events.size ()) << name;
    for (size_t i = 0; i < a.events.size (); ++i)
    {
        const auto& x = a.events[i];
        const auto& y = b.events[i];
        // Floating-point fields such as stretchRatio are compared exactly, without a tolerance.
        // The two renders must do the same arithmetic in the same order, not merely come close to
        // each other.
        const auto same = x.projectBar == y.projectBar && x.kind == y.kind && x.text == y.text &&
                          x.preferredStartSample == y.preferredStartSample &&
                          x.solvedStartSample == y.solvedStartSample && x.actualStartSample == y.actualStartSample &&
                          x.endSample == y.endSample && x.naturalDurationSamples == y.naturalDurationSamples &&
                          x.effectiveRateStep == y.effectiveRateStep && x.stretchRatio == y.stretchRatio &&
                          x.status == y.status && x.reason == y.reason;
        EXPECT_TRUE (same) << name << ": event " << i << " of bar " << x.projectBar << " (" << x.reason << " / "
                           << y.reason << ")";
    }
    EXPECT_EQ (a.expectedCues, b.expectedCues) << name;
    EXPECT_EQ (a.emittedCues, b.emittedCues) << name;
    EXPECT_EQ (a.unfitCues, b.unfitCues) << name;
    EXPECT_EQ (a.failedCues, b.failedCues) << name;
    EXPECT_EQ (a.sampleCount, b.sampleCount) << name;
    EXPECT_EQ (a.verified, b.verified) << name;
    EXPECT_EQ (a.longestBarSpeechSamples, b.longestBarSpeechSamples) << name;
    EXPECT_EQ (a.longestPlacedCueSamples, b.longestPlacedCueSamples) << name;
}

// Reads the first channel as floats. If no reader can be made, the result is empty and rate, bits
// and channels keep the caller's values; callers start them at zero, so a failed read cannot pass
// for a good format.
std::vector<float> readMono (const juce::File& file, double& rate, int& bits, int& channels)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the true argument makes the format delete
    // that stream when opening fails, so it has one owner on either path.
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

// Ties the report to the sound itself. The events say where speech was placed, and the samples
// must agree in both directions: something audible inside each emitted range, and exact silence
// everywhere else.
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
    // The size must be settled before the loops below, which use event positions directly as
    // indexes into the samples.
    ASSERT_EQ (static_cast<std::int64_t> (samples.size ()), timeline.totalSamples);
    EXPECT_TRUE (r.report.verified);
    EXPECT_EQ (r.report.sampleCount, timeline.totalSamples);
    EXPECT_EQ (r.report.events.size (), cues.size ());
    // The expected cues split into emitted, unfit and failed ones. Disabled cues stay out of this
    // sum; the report counts them separately as excluded.
    EXPECT_EQ (r.report.expectedCues, r.report.emittedCues + r.report.unfitCues + r.report.failedCues);
    EXPECT_GT (r.report.emittedCues, 0u);

    // One flag per sample, set over the half-open range from actual start to end of each emitted
    // event. What is still unset afterwards must be silence.
    std::vector<bool> spoken (samples.size (), false);
    for (const auto& event : r.report.events)
    {
        ASSERT_NE (event.status, CueRenderStatus::pending);
        if (event.status != CueRenderStatus::emitted)
            continue;
        // Speech may begin no earlier than beat 1 of its bar. The upper bound comes from
        // firstTempoChangeSample for that bar, not from the start of the next one.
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
        // An event may claim to be emitted while its range holds nothing. Requiring a peak above
        // one hundredth of full scale catches that without depending on the exact waveform of the
        // voice.
        EXPECT_GT (peak, 0.01f) << event.text;
    }
    // A 16-bit zero reads back as exactly 0.0f, so no tolerance is needed here. The fatal
    // assertion stops at the first stray sample instead of reporting thousands of them.
    for (size_t i = 0; i < samples.size (); ++i)
    {
        if (!spoken[i])
        {
            ASSERT_EQ (samples[i], 0.0f) << "sound outside every cue at sample " << i;
        }
    }
}

// The order of the checks matters as much as the limits. A rate of 2,000,000,000 is far above the
// 192 kHz budget as well, yet the expected text is the one for an invalid timeline, which shows
// that the timeline is judged first.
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
        // Removes what an earlier case or run left under this name, since the existence check at
        // the end would otherwise see the old file when a render is refused.
        file.deleteFile ();
        // The cue list is empty on purpose. The passing case shows that a song without cues is
        // still a valid render and leaves a file.
        const auto r = render (file, timeline, {}, maleVoice ());
        EXPECT_EQ (r.ok, c.passes) << c.name;
        EXPECT_EQ (r.error, c.error) << c.name;
        EXPECT_EQ (file.existsAsFile (), c.passes) << c.name;
    }
}

// Uses a library that was never loaded, so the error tells how far the call got. A bad list is
// refused with the text that names its bar; a list that passes the check goes on and fails on the
// library instead. That is how 128 atoms are shown to be acceptable without speaking them.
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
    struct Case
    {
        const char* name;
        std::vector<CueEvent> cues;
        juce::String error;
    };
    SpeechAssetLibrary unloaded;
    // The bar in the message is where the list goes wrong: for bars 1, 3, 2 it is bar 2, the one
    // that steps back, and for a repeated kind it is the bar that holds both cues.
    const Case cases[] = {
        {"bars out of order", {cueAt (1, 0, 1), cueAt (3, 0, 1), cueAt (2, 0, 1)}, textInvalidAnnouncementAtBar (2)},
        {"same kind twice in a bar", {cueAt (4, 0, 1), cueAt (4, 0, 1)}, textInvalidAnnouncementAtBar (4)},
        {"bar beyond the song", {cueAt (99, 0, 1)}, textInvalidAnnouncementAtBar (99)},
        {"128 atoms pass the check", {cueAt (1, 0, 128)}, textSpeechLibraryNotReady ()},
    };
    for (const auto& c : cases)
    {
        const auto r = render (outputFile ("cues.wav"), timeline, c.cues, unloaded);
        EXPECT_FALSE (r.ok) << c.name;
        EXPECT_EQ (r.error, c.error) << c.name;
    }
}

// The atom budget is judged per cue. An overweight cue is marked failed with its own reason while
// the others are emitted and the render as a whole succeeds.
TEST (CueTrackRenderer, ACueBeyondTheAtomBudgetFailsAloneAndTheRestIsRendered)
{
    const auto timeline = shortSong ();
    auto cues = planCues (timeline);
    // 127 single atoms and a run of two weigh 129, one more than a cue may.
    auto& heavy = cues[2];
    // Overwrites the planned atoms of the third cue through the reference, so the list keeps its
    // length and its order and only the weight changes. The same reference is used again further
    // down to render this cue by itself.
    heavy.atomIds.assign (127, "atom/concise/1");
    heavy.atomIds.push_back ("atom/concise/run/2x2");

    const auto file = outputFile ("one-heavy-cue.wav");
    const auto r = render (file, timeline, cues, maleVoice ());
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_TRUE (file.existsAsFile ());
    for (size_t i = 0; i < cues.size (); ++i)
    {
        EXPECT_EQ (r.report.events[i].status, i == 2 ? CueRenderStatus::failed : CueRenderStatus::emitted) << i;
        if (i == 2)
        {
            EXPECT_EQ (r.report.events[i].reason, "resource_limit: cue exceeds maxAtomsPerCue");
        }
    }
    EXPECT_EQ (r.report.failedCues, 1u);

    // With no other cue to emit, the same failure becomes the failure of the whole render, and the
    // reason of the cue is handed up as the error text.
    const auto alone = render (outputFile ("only-a-heavy-cue.wav"), timeline, {heavy}, maleVoice ());
    EXPECT_FALSE (alone.ok);
    EXPECT_EQ (alone.error, "resource_limit: cue exceeds maxAtomsPerCue");
}

// The saved text for bar 2 is two hundred ones, which does not name a bar. Applying it must leave
// the planned atoms untouched, and the cue must still be spoken, so a stored edit of this kind
// cannot cost the song a cue.
TEST (CueTrackRenderer, ASavedOverrideThatNamesNoBarKeepsThePlannedReading)
{
    const auto timeline = shortSong ();
    const auto planned = planCues (timeline);
    const auto overrides = readCueOverrides (juce::JSON::parse ("[{\"bar\": 2, \"speechTextOverride\": \"" +
                                                                juce::String::repeatedString ("1", 200) + "\"}]"));
    ASSERT_EQ (overrides.size (), 1u);
    const auto cues = applyOverridesToCues (planned, overrides, timeline, BarReadingMode::concise, CueListSettings{},
                                            AnnouncementLanguage::chinese);
    // The iterator difference equals the list size when no cue matches, which is why the assertion
    // below must come before the indexing. The same index is then used on the planned list, so
    // both lists need the same order.
    const auto barTwo = static_cast<size_t> (
        std::find_if (cues.begin (), cues.end (), [] (const CueEvent& c) { return c.bar == 2 && c.kind == 0; }) -
        cues.begin ());
    ASSERT_LT (barTwo, cues.size ());
    EXPECT_EQ (cues[barTwo].atomIds, planned[barTwo].atomIds);

    const auto r = render (outputFile ("saved-override.wav"), timeline, cues, maleVoice ());
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.report.events[barTwo].status, CueRenderStatus::emitted);
}

// One cue is disabled to show which reason wins. It reports "disabled" and is excluded, although
// the library is missing for it too, while the enabled cues fail with the library text. Report
// events line up with the cue list by index, disabled cues included.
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
    // The disabled cue is not expected, so the total is one less than the list.
    EXPECT_EQ (r.report.expectedCues, cues.size () - 1);
}

// Having nothing to say is a success, unlike having cues that could not be placed. With zero
// expected cues the track is written at full length and holds only zeros.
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
    // Without this size check an unreadable file would pass, because all_of is true for an empty
    // vector.
    ASSERT_EQ (static_cast<std::int64_t> (samples.size ()), timeline.totalSamples);
    EXPECT_TRUE (std::all_of (samples.begin (), samples.end (), [] (float s) { return s == 0.0f; }));
}

// At 960 BPM a quarter note lasts 60 / 960 = 0.0625 s, and a 64th is a sixteenth of that, about
// 3.9 ms or 187 samples at 48 kHz. When not one cue can be placed, the render must fail and must
// not leave a silent file that looks finished.
TEST (CueTrackRenderer, BarsTooShortForAnyRateAreUnfitAndTheRenderFails)
{
    // 1/64 bars at 960 BPM last under 4 ms: nothing can be spoken in them.
    const auto timeline = makeSong ("tiny-bars", {{1, 1, 64, 960.0}}, 6, kRate);
    const auto cues = planCues (timeline);
    const auto file = outputFile ("tiny.wav");
    const auto r = render (file, timeline, cues, maleVoice ());
    ASSERT_FALSE (r.ok);
    // The message counts unfit bars, not cues, so its number comes from the list the render
    // filled.
    EXPECT_EQ (r.error, textGenerationIncomplete (static_cast<int> (r.unfitBars.size ())));
    EXPECT_FALSE (r.unfitBars.empty ());
    EXPECT_FALSE (file.exists ());
    for (const auto& event : r.report.events)
    {
        EXPECT_EQ (event.status, CueRenderStatus::unfit);
        EXPECT_EQ (event.reason, "insufficient_time_at_max_rate");
    }
}

// Cancels at the first poll, halfway and at the last poll, with and without workers. A cancelled
// render returns false with an empty error, which is how a caller tells it from a real failure,
// and its report still accounts for the cues.
TEST (CueTrackRenderer, ACancelAtAnyPointFailsQuietlyAndLeavesNoTrack)
{
    const auto timeline = shortSong ();
    const auto cues = planCues (timeline);
    const auto file = outputFile ("cancel.wav");

    // On the calling thread alone, and with the bars prepared on workers, which poll the predicate too.
    for (const int workers : {0, 4})
    {
        // How often this render asks, counted on a whole render, so the cases below do not depend on it.
        std::atomic<int> polls{0};
        ASSERT_TRUE (render (
                         file, timeline, cues, maleVoice (), [&] { return ++polls < 0; }, workers)
                         .ok);
        // More than two polls keep the halfway point at 1 or above and before the last poll. With
        // two or fewer, the cancel points below would no longer cover a start, a middle and an
        // end.
        ASSERT_GT (polls, 2);
        // The counting render succeeded and left a track. It has to go, because a cancelled render
        // would keep it and the check that no file exists would fail.
        ASSERT_TRUE (file.deleteFile ());

        std::uint64_t emittedBefore = 0;
        for (const int cancelAt : {1, polls / 2, polls.load ()})
        {
            // The counter is atomic because several threads may ask at once. The predicate
            // compares with >=, so once the cancel point is reached it stays true and the threads
            // that ask later get the same answer.
            std::atomic<int> asked{0};
            const auto r = render (
                file, timeline, cues, maleVoice (), [&] { return ++asked >= cancelAt; }, workers);
            EXPECT_FALSE (r.ok) << "cancelled at poll " << cancelAt << ", " << workers << " workers";
            EXPECT_TRUE (r.error.isEmpty ()) << "a cancel has no message: " << r.error;
            EXPECT_FALSE (file.exists ()) << "cancelled at poll " << cancelAt;
            EXPECT_EQ (r.report.events.size (), cues.size ());
            // Outcomes must read as a finished part followed by the unfinished one. After the
            // first "not_completed" event, a later event with some other reason is accepted only
            // when its status is excluded.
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
            // A cancel at the very last poll may come after the last cue was done, so only the
            // earlier cancel points have to leave unfinished cues.
            EXPECT_TRUE (notCompletedSeen || cancelAt == polls) << "cancelled at poll " << cancelAt;
            // Works because the cancel points are listed in ascending order, and the running count
            // starts again at zero for each number of workers.
            EXPECT_GE (r.report.emittedCues, emittedBefore) << "a later cancel keeps at least as much";
            emittedBefore = r.report.emittedCues;
        }
        // A predicate that is true from the start must leave nothing emitted, whichever threads do
        // the work.
        EXPECT_EQ (render (
                       file, timeline, cues, maleVoice (), [] { return true; }, workers)
                       .report.emittedCues,
                   0u);
    }
}

// Neither target can be opened: one lies in folders that do not exist, which the render does not
// create, and the other lies below a regular file. The blocker's text is read again after each
// case to show that it was not replaced or removed on the way.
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

// The rate field of a WAV header holds whole numbers, so 44,055.94 cannot be stored as it stands.
// The read-back has to compare with the rounded rate, or such a track would never verify.
TEST (CueTrackRenderer, FractionalTimelineRateRendersAndVerifies)
{
    const auto timeline = makeSong ("pulldown", {{1, 4, 4, 120.0}}, 3, 44'055.94);
    const auto file = outputFile ("pulldown.wav");
    const auto r = render (file, timeline, planCues (timeline), maleVoice ());
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_TRUE (r.report.verified);
}

// The run with 0 workers defines the right answer. The runs with workers must match it in bytes,
// digest, error text, unfit bars and report, for spoken, edited, partly disabled and failing songs
// alike. A change that lets the finishing order of workers reach the output shows up here.
TEST (CueTrackRenderer, BarsPreparedOnWorkersGiveTheSerialTrackByteForByte)
{
    ASSERT_TRUE (maleVoice ().isLoaded ()) << maleVoice ().getLastError ();
    ASSERT_TRUE (femaleVoice ().isLoaded ()) << femaleVoice ().getLastError ();
    // Meter and tempo changes every few bars, so that previews come and go.
    const auto changing = makeSong ("parallel-changing",
                                    {{1, 4, 4, 120.0},
                                     {4, 3, 4, 0.0},
                                     {7, 6, 8, 96.0},
                                     {11, 7, 8, 140.0},
                                     {15, 5, 4, 0.0},
                                     {19, 2, 2, 176.0},
                                     {23, 4, 4, 88.0}},
                                    28, kRate);
    // Bars of 1/64 at 960 BPM in the middle cannot hold a cue: unfit bars among spoken ones.
    const auto withTinyBars =
        makeSong ("parallel-tiny", {{1, 4, 4, 120.0}, {9, 1, 64, 960.0}, {15, 3, 4, 132.0}}, 24, 44'100.0);
    const auto pulldown = makeSong ("parallel-pulldown", {{1, 3, 4, 150.0}, {13, 4, 4, 110.0}}, 24, 44'055.94);

    const auto plan =
        [] (const ProjectTimeline& t, BarReadingMode reading, AnnouncementLanguage language, bool cardinal)
    {
        CueListSettings settings;
        settings.useCardinalBarReading = cardinal;
        return buildCueList (t, reading, settings, CuePreviewSwitches{}, language);
    };
    auto someDisabled = plan (changing, BarReadingMode::concise, AnnouncementLanguage::chinese, false);
    // Disables the cues at indexes 0, 3, 6 and so on, so that excluded cues are mixed in among
    // spoken ones.
    for (size_t i = 0; i < someDisabled.size (); i += 3)
        someDisabled[i].enabled = false;

    // Pinned placements, one with a duration, a mute, a manual stretch and a fixed rate, here and there.
    std::vector<BarCueOverride> edits (4);
    edits[0].bar = 3;
    edits[0].barPlacement = CuePlacement{480, 0, false};
    edits[1].bar = 8;
    edits[1].barPlacement = CuePlacement{0, 480, true};
    edits[2].bar = 12;
    edits[2].muteTimeSig = true;
    edits[2].barStretch = CueStretch{1.6, CueStretchSource::endpointCustom};
    edits[3].bar = 20;
    edits[3].barRate = 5;
    // The edits are used twice: here they are applied to the cue list, and the same vector is
    // later passed to the render as overrides. The broken pin below goes to the render only,
    // together with the unedited plan.
    const auto edited =
        applyOverridesToCues (plan (changing, BarReadingMode::concise, AnnouncementLanguage::chinese, false), edits,
                              changing, BarReadingMode::concise, CueListSettings{}, AnnouncementLanguage::chinese);

    // A pin beyond its bar fails the render at that bar: the same error and the same account either way.
    std::vector<BarCueOverride> broken (1);
    broken[0].bar = 17;
    // The first value is 38,400, against 480 for the pin on bar 3 that renders.
    broken[0].barPlacement = CuePlacement{960 * 40, 0, false};

    // The timeline and the library are held by reference, so they must outlive the table. The
    // timelines are locals declared above it and the voices are statics. Cues and overrides are
    // copied into each case.
    struct Case
    {
        const char* name;
        const ProjectTimeline& timeline;
        std::vector<CueEvent> cues;
        SpeechAssetLibrary& library;
        int rateStep;
        std::vector<BarCueOverride> overrides;
        bool renders;
    };
    const Case cases[] = {
        {"Chinese concise, automatic step",
         changing,
         plan (changing, BarReadingMode::concise, AnnouncementLanguage::chinese, false),
         maleVoice (),
         -1,
         {},
         true},
        {"English military, female voice",
         changing,
         plan (changing, BarReadingMode::military, AnnouncementLanguage::english, false),
         femaleVoice (),
         -1,
         {},
         true},
        {"English cardinal at a fixed step",
         pulldown,
         plan (pulldown, BarReadingMode::concise, AnnouncementLanguage::english, true),
         maleVoice (),
         3,
         {},
         true},
        {"unfit bars among spoken ones",
         withTinyBars,
         plan (withTinyBars, BarReadingMode::concise, AnnouncementLanguage::english, false),
         maleVoice (),
         -1,
         {},
         true},
        {"some cues disabled", changing, someDisabled, maleVoice (), -1, {}, true},
        {"fine-tune edits", changing, edited, maleVoice (), -1, edits, true},
        {"a bar that fails", changing, plan (changing, BarReadingMode::concise, AnnouncementLanguage::chinese, false),
         maleVoice (), -1, broken, false},
    };
    const auto folder = freshScratchFolder ("parallel-render");
    for (const auto& c : cases)
    {
        const auto serialFile = folder.getChildFile ("serial.wav");
        CueTrackDigest serialDigest;
        const auto serial =
            render (serialFile, c.timeline, c.cues, c.library, {}, 0, c.rateStep, c.overrides, &serialDigest);
        ASSERT_EQ (serial.ok, c.renders) << c.name << ": " << serial.error;
        juce::MemoryBlock serialBytes;
        // The failing case leaves no file to load, so bytes are compared only where a track is
        // expected. Its digest, error, unfit bars and report are still compared with those of the
        // runs on workers.
        if (c.renders)
        {
            ASSERT_TRUE (serialFile.loadFileAsData (serialBytes)) << c.name;
            EXPECT_GT (serial.report.emittedCues, 0u) << c.name;
            // The digest must cover the whole file, header included, since it is compared with a
            // hash over all the loaded bytes.
            EXPECT_EQ (serialDigest.sha256, sha256Hex (serialBytes.getData (), serialBytes.getSize ())) << c.name;
        }
        // The window's own bound, and one below any bar's bytes: each bar then waits for the one before.
        for (const auto& [workers, windowBytes] : {std::pair<int, std::size_t>{2, 0}, {5, 0}, {5, 1}})
        {
            const auto parallelFile = folder.getChildFile ("parallel.wav");
            CueTrackDigest parallelDigest;
            const auto parallel = render (parallelFile, c.timeline, c.cues, c.library, {}, workers, c.rateStep,
                                          c.overrides, &parallelDigest, windowBytes);
            EXPECT_EQ (parallelDigest.sha256, serialDigest.sha256) << c.name << ", " << workers << " workers";
            EXPECT_EQ (parallelDigest.bytes, serialDigest.bytes) << c.name << ", " << workers << " workers";
            EXPECT_EQ (parallel.ok, serial.ok) << c.name << ", " << workers << " workers";
            EXPECT_EQ (parallel.error, serial.error) << c.name << ", " << workers << " workers";
            EXPECT_EQ (parallel.unfitBars, serial.unfitBars) << c.name << ", " << workers << " workers";
            expectSameReport (parallel.report, serial.report, c.name);
            juce::MemoryBlock parallelBytes;
            if (c.renders)
            {
                ASSERT_TRUE (parallelFile.loadFileAsData (parallelBytes)) << c.name;
                EXPECT_TRUE (parallelBytes == serialBytes) << c.name << ", " << workers << " workers";
            }
            EXPECT_EQ (parallelFile.existsAsFile (), c.renders) << c.name;
            // A failed render would keep a track from the run before, and the existence check of
            // the next run would then be about the wrong file.
            parallelFile.deleteFile ();
        }
        serialFile.deleteFile ();
    }
}

// Learns about the worker threads from inside, through the cancel predicate, since the render does
// not hand out its threads. On Linux the nice value belongs to a thread, so it is read by kernel
// thread id, and lowering the workers can leave the caller as it was.
TEST (CueTrackRenderer, WorkersAreBoundedAndGiveWayWhenAsked)
{
    const auto timeline = shortSong ();
    const auto cues = planCues (timeline);
    const auto thisThread = [] { return static_cast<id_t> (::syscall (SYS_gettid)); };
    const auto caller = thisThread ();
    const auto callerNice = ::getpriority (PRIO_PROCESS, caller);
    for (const bool belowNormal : {false, true})
    {
        // The cancel predicate is polled on every thread that works for the render.
        std::mutex guard;
        // Keyed by thread id, so repeated polls from one thread fall into one entry and the size
        // of the map is the number of distinct threads seen.
        std::map<id_t, int> niceOf;
        const auto note = [&]
        {
            const auto id = thisThread ();
            // The nice value is read before the lock is taken, so the mutex guards just the map,
            // which several threads write to. The predicate then returns false and never cancels.
            const auto nice = ::getpriority (PRIO_PROCESS, id);
            const std::lock_guard<std::mutex> lock (guard);
            niceOf[id] = nice;
            return false;
        };
        Render r;
        CueTrackRenderOptions options;
        options.workers = 3;
        options.belowNormalPriority = belowNormal;
        r.ok = renderCueTrack (outputFile ("priority.wav"), timeline, cues, maleVoice (), r.error, note, -1, {},
                               nullptr, &r.report, options);
        ASSERT_TRUE (r.ok) << r.error;
        // The calling thread polls as well, and its entry would spoil both the count and the
        // priority check. What remains are the workers. A single one is enough, because a short
        // song may be done before the others get a bar.
        niceOf.erase (caller);
        EXPECT_GE (niceOf.size (), 1u) << "some bars were prepared on workers";
        EXPECT_LE (niceOf.size (), 3u) << "no more workers than asked for";
        // Below normal means ten steps nicer than the caller, capped at 19, the weakest value
        // Linux has. A caller at 0 gives 10, while a caller at 12 gives 19 and not 22.
        const auto expected = belowNormal ? std::min (callerNice + 10, 19) : callerNice;
        for (const auto& [id, nice] : niceOf)
            EXPECT_EQ (nice, expected) << (belowNormal ? "below normal" : "normal") << ", thread " << id;
    }
}

// The third argument is the start in the buffer and the fourth a limit on the samples mixed, where
// 0 sets no limit. Starting at 8 of 10 leaves room for 2 of the 4 clip samples. A start before or
// at the end of the buffer, such as -1 or 10, mixes nothing and returns 0.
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
    // The limit of 3 covers samples 0 to 2, so sample 3 is still zero although the clip has a
    // fourth sample.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 3), 0.0f);
}

// A good track is rendered first, then failures of several kinds are aimed at the same path. After
// each one the file must hold the same bytes and the folder no second name, so unfinished output
// must neither reach the target nor stay beside it.
TEST (CueTrackRenderer, AFailedRenderKeepsTheLastGoodTrackAndLeavesNothingBehind)
{
    const auto folder = freshScratchFolder ("keep-last-track");
    const auto file = folder.getChildFile ("track.wav");
    const auto timeline = shortSong ();
    const auto cues = planCues (timeline);
    ASSERT_TRUE (render (file, timeline, cues, maleVoice ()).ok);
    juce::MemoryBlock good;
    ASSERT_TRUE (file.loadFileAsData (good));

    const auto tinyBars = makeSong ("tiny-bars-again", {{1, 1, 64, 960.0}}, 6, kRate);
    const auto caller = std::this_thread::get_id ();
    std::atomic<int> polls{0};
    // Forty polls pass and the next one cancels, so the render has to ask more than forty times
    // for this to strike midway. The lambdas share one counter by reference, which the loop resets
    // before each case.
    const auto cancelMidway = [&] { return ++polls > 40; };
    const auto throwMidway = [&]
    {
        if (++polls > 40)
            throw std::runtime_error ("cancel check broke");
        return false;
    };
    // Thrown on a worker only, while the writer and the other workers go on: the pass stops all the same.
    const auto throwOnAWorker = [&]
    {
        // The thread is compared first, so polls by the caller are not counted. Three polls on
        // workers pass and the fourth one throws.
        if (std::this_thread::get_id () != caller && ++polls > 3)
            throw std::runtime_error ("a worker broke");
        return false;
    };
    struct Case
    {
        const char* name;
        int workers;
        ProjectTimeline timeline;
        std::function<bool ()> shouldCancel;
        juce::String error;
    };
    // An empty error marks the cancelled cases. An exception from the predicate must not escape
    // the render: it comes back as false, with "Render failed: " put before its message. The 6 in
    // the first two cases is the number of bars in the tiny song.
    const Case cases[] = {
        {"nothing fits", 0, tinyBars, {}, textGenerationIncomplete (6)},
        {"nothing fits, on workers", 4, tinyBars, {}, textGenerationIncomplete (6)},
        {"cancelled midway", 0, timeline, cancelMidway, {}},
        {"cancelled midway, on workers", 4, timeline, cancelMidway, {}},
        {"an exception midway", 0, timeline, throwMidway, "Render failed: cancel check broke"},
        {"an exception midway, on workers", 4, timeline, throwMidway, "Render failed: cancel check broke"},
        {"an exception on one worker", 4, timeline, throwOnAWorker, "Render failed: a worker broke"},
    };
    for (const auto& c : cases)
    {
        polls = 0;
        const auto r = render (file, c.timeline, planCues (c.timeline), maleVoice (), c.shouldCancel, c.workers);
        EXPECT_FALSE (r.ok) << c.name;
        EXPECT_EQ (r.error, c.error) << c.name;
        juce::MemoryBlock now;
        ASSERT_TRUE (file.loadFileAsData (now)) << c.name;
        EXPECT_TRUE (now == good) << c.name;
        EXPECT_EQ (namesIn (folder), juce::StringArray ("track.wav")) << c.name;
    }
}

// The target already holds text that is no WAV at all, and a successful render replaces it whole.
// Null is passed for the unfit bars and the report, so both must stay optional.
TEST (CueTrackRenderer, ASuccessfulRenderReplacesTheTrackAndLeavesOnlyIt)
{
    const auto folder = freshScratchFolder ("replace-track");
    const auto file = folder.getChildFile ("track.wav");
    ASSERT_TRUE (file.replaceWithText ("an older take"));
    const auto timeline = shortSong ();
    Render r;
    CueTrackDigest digest;
    CueTrackRenderOptions options;
    options.workers = 3;
    options.digest = &digest;
    r.ok = renderCueTrack (file, timeline, planCues (timeline), maleVoice (), r.error, {}, -1, {}, nullptr, nullptr,
                           options);
    ASSERT_TRUE (r.ok) << r.error;
    // Mono 16-bit audio takes two bytes per sample; the other 104 bytes are the part of the file
    // that is not samples. A remainder of the older text would change this size.
    EXPECT_EQ (file.getSize (), 104 + 2 * timeline.totalSamples);
    EXPECT_EQ (namesIn (folder), juce::StringArray ("track.wav"));

    // The hash the read-back took is the one of the track in place.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (digest.sha256, sha256Hex (bytes.getData (), bytes.getSize ()));
    EXPECT_EQ (digest.bytes, file.getSize ());
}

// A directory sits where the track should go. The render must refuse it with the same text as a
// missing parent folder, and must not replace the directory, write into it or leave a second entry
// next to it.
TEST (CueTrackRenderer, AnOutputThatIsNotAFileIsRefusedAndLeftAlone)
{
    const auto folder = freshScratchFolder ("not-a-file");
    const auto timeline = shortSong ();
    const auto directory = folder.getChildFile ("track.wav");
    ASSERT_TRUE (directory.createDirectory ());
    const auto r = render (directory, timeline, planCues (timeline), maleVoice ());
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.error, textCannotCreateOutputFile ());
    EXPECT_TRUE (directory.isDirectory ());
    EXPECT_EQ (namesIn (folder), juce::StringArray ("track.wav"));
    EXPECT_EQ (namesIn (directory), juce::StringArray ());

    const auto missingFolder = folder.getChildFile ("absent/track.wav");
    EXPECT_EQ (render (missingFolder, timeline, planCues (timeline), maleVoice ()).error,
               textCannotCreateOutputFile ());
}
