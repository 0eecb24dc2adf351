// The window's seam on a real processor: the snapshot follows the session, and the seam's own operations do
// what the window needs of them.
#include "processor/EditorSession.h"

#include "processor/GenerationFixture.h"
#include "processor/services/UpdateChecker.h"
#include "speech/SpeechPackPath.h"

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
class EditorSessionTest : public ProcessorFixture
{
protected:
    // The same processor seen through the window's interface, so a call made here uses only what
    // the window can reach.
    EditorSession& seam () { return p (); }

    BarCueOverride renamed (int bar, const juce::String& text)
    {
        BarCueOverride edit;
        edit.bar = bar;
        edit.speechTextOverride = text;
        return edit;
    }
};
} // namespace

TEST_F (EditorSessionTest, TheSnapshotFollowsTheSession)
{
    struct Case
    {
        const char* name;
        std::function<void ()> change;
        std::function<bool (const EditorSnapshot&)> holds;
    };
    // The cases run in order on one processor and nothing is undone between them. The fresh
    // session must therefore come first, the audition needs the timeline adopted just before it,
    // and each check looks only at what its own change affects.
    const Case cases[] = {
        {"a fresh session", [] {},
         [] (const EditorSnapshot& s)
         {
             // Automatic rate and automatic optimising go together at the start; the next case
             // shows that choosing a rung turns the optimising off.
             return !s.closing && !s.taskPending && s.rateStep == kAutomaticRateStep && s.fineTuneAutoOptimize &&
                    s.announcementLanguageOverride && !s.previewMetronome && !s.standalone &&
                    s.generation.startedCount == 0 && s.generation.finishedCount == 0 && !s.generation.running &&
                    s.status.sessionState == SessionState::Idle && s.audition.auditionedBar == 0;
         }},
        {"a rung of the rate ladder", [this] { p ().setAnnounceRateStep (2); },
         [] (const EditorSnapshot& s)
         { return s.rateStep == 2 && s.status.announceRateStep == 2 && !s.fineTuneAutoOptimize; }},
        {"the metronome", [this] { p ().setPreviewMetronome (true); },
         [] (const EditorSnapshot& s) { return s.previewMetronome; }},
        {"preview muted", [this] { p ().setPreviewMuted (true); },
         [] (const EditorSnapshot& s) { return s.status.previewMuted; }},
        {"military reading", [this] { p ().setReadingMode (1); },
         [] (const EditorSnapshot& s) { return s.status.settings.barReadingMode == 1; }},
        {"the host's tempo", [this] { Access::hostTransport (p ()).tempo = 97.0; },
         [] (const EditorSnapshot& s) { return s.transport.tempo == 97.0; }},
        {"a timeline", [this] { adopt (6, 48000.0); },
         [] (const EditorSnapshot& s) { return s.status.hasTimeline && s.status.totalBars == 6; }},
        {"an audition asked for", [this] { p ().auditionCue (2, 4, false); },
         [] (const EditorSnapshot& s) { return s.audition.auditionedBar == 2 && s.audition.auditionPending; }},
    };
    // The same rate as the timeline adopted later, without which the audition would be refused.
    p ().prepareToPlay (48000.0, 512);
    for (const auto& c : cases)
    {
        c.change ();
        const auto snapshot = seam ().takeEditorSnapshot ();
        EXPECT_TRUE (c.holds (snapshot)) << c.name;

        // The status is the processor's own, document identity included.
        const auto direct = status ();
        // Nothing is pumped between the two readings, so the snapshot's status and the direct one
        // should describe the same moment.
        EXPECT_EQ (snapshot.status.documentRevision, direct.documentRevision) << c.name;
        EXPECT_EQ (snapshot.status.statusText, direct.statusText) << c.name;
    }
    // The metronome setting is shared through the user preferences and would otherwise reach later
    // tests.
    p ().setPreviewMetronome (false);
}

TEST_F (EditorSessionTest, GenerationProgressSaysWhetherAPassReallyRuns)
{
    // The engine at another rate than the timeline's: no pass starts, and the snapshot says so.
    p ().prepareToPlay (44100.0, 512);
    adopt (4, 48000.0);
    seam ().startSpeechGeneration ();
    auto s = seam ().takeEditorSnapshot ();
    EXPECT_EQ (s.generation.startedCount, 0);
    EXPECT_FALSE (s.generation.running);
    EXPECT_TRUE (s.status.rateMismatch);

    // At the timeline's rate a pass starts at once and is numbered; when it ends, its number is the finished one.
    p ().prepareToPlay (48000.0, 512);
    seam ().startSpeechGeneration ();
    s = seam ().takeEditorSnapshot ();
    // The start refused above used up no number, so the first real pass is 1.
    EXPECT_EQ (s.generation.startedCount, 1);
    EXPECT_TRUE (s.generation.running);
    // Ready alone is not enough: the waveform is awaited as well because the thumbnail's length is
    // checked next.
    ASSERT_TRUE (pumpUntil ([this] { return status ().sessionState == SessionState::Ready && status ().hasWaveform; }));
    s = seam ().takeEditorSnapshot ();
    EXPECT_EQ (s.generation.finishedCount, 1);
    EXPECT_FALSE (s.generation.running);
    EXPECT_GT (seam ().getOutputThumbnail ().getTotalLength (), 0.0);

    // A pass cancelled by automation never finishes as the counter's number, but stops running.
    seam ().startSpeechGeneration ();
    const auto started = seam ().takeEditorSnapshot ().generation.startedCount;
    ErrorInfo error;
    ASSERT_TRUE (p ().cancelAutomationJob (started, error)) << error.message;
    ASSERT_TRUE (pumpUntil ([this] { return !seam ().takeEditorSnapshot ().generation.running; }));
    s = seam ().takeEditorSnapshot ();
    // Cancelling moves the counter past the cancelled pass. With started at 2 the counter is at
    // least 3, a number no pass finishes under, so anyone waiting for the two counts to meet would
    // wait for good; running is what tells that the pass is over.
    EXPECT_GT (s.generation.startedCount, started);
    EXPECT_NE (s.generation.finishedCount, s.generation.startedCount);
}

TEST_F (EditorSessionTest, ResetAllReturnsToTheAutomaticLayoutAndChangesNothingWhenNothingIsToReset)
{
    struct Case
    {
        const char* name;
        // Adds an edit to bar 3 before the reset.
        bool withOverride;
        int rateStep;         // -1 automatic
        bool autoOptimizeOff; // switched off after the rate step was set
        bool autoOptimizeAfter;
        // Whether the reset raises the timeline revision, which it may do only if it really
        // changed something.
        bool invalidates;
    };
    // A rung survives the reset, so automatic optimising stays off with it. In the last case there
    // is no edit to remove, but switching the optimising back on is itself a change and counts as
    // one.
    const Case cases[] = {
        {"overrides, automatic step", true, -1, false, true, true},
        {"overrides, a rung", true, 2, false, false, true},
        {"nothing, automatic step", false, -1, false, true, false},
        {"nothing, a rung", false, 2, false, false, false},
        {"nothing, automatic step shown as custom", false, -1, true, true, true},
    };
    p ().prepareToPlay (48000.0, 512);
    adopt (6, 48000.0);
    for (const auto& c : cases)
    {
        // This also sets the optimising flag, on for automatic and off for a rung, so the case
        // that needs it off has to switch it afterwards.
        p ().setAnnounceRateStep (c.rateStep);
        if (c.autoOptimizeOff)
            p ().setFineTuneAutoOptimize (false);
        if (c.withOverride)
        {
            ASSERT_EQ (Access::applyCueOverrideEdit (p (), renamed (3, "three")), "") << c.name;
        }

        // Read after the case is set up, so that only the reset can make a difference.
        const auto revision = Access::timelineRevision (p ());
        seam ().resetCueOverrides ();
        EXPECT_TRUE (seam ().getBarCueOverride (3).isEmpty ()) << c.name;
        EXPECT_EQ (seam ().takeEditorSnapshot ().fineTuneAutoOptimize, c.autoOptimizeAfter) << c.name;
        EXPECT_EQ (Access::timelineRevision (p ()) != revision, c.invalidates) << c.name;
    }

    // Refused while a pass runs.
    ASSERT_EQ (Access::applyCueOverrideEdit (p (), renamed (3, "three")), "");
    // Engine and song share a rate, so a pass does start, and the edit must outlast the reset
    // tried during it.
    seam ().startSpeechGeneration ();
    seam ().resetCueOverrides ();
    EXPECT_FALSE (seam ().getBarCueOverride (3).isEmpty ());
}

TEST_F (EditorSessionTest, TheSkippedVersionIsStoredNormalisedAndSurvivesTheSession)
{
    seam ().skipVersion (" v2.6.0 ");
    // Spaces around the version and a leading v in either case are ignored, in what is stored as
    // well as in what is asked.
    EXPECT_TRUE (seam ().isVersionSkipped ("2.6.0"));
    EXPECT_TRUE (seam ().isVersionSkipped ("V2.6.0"));
    EXPECT_FALSE (seam ().isVersionSkipped ("2.6.1"));
    EXPECT_TRUE (updatePrefsFile ().loadFileAsString ().contains ("\"2.6.0\""));
    // A second processor that was never told of the skip knows it too.
    EXPECT_TRUE (QuillbeatAudioProcessor ().isVersionSkipped ("2.6.0"));
    // Removed so that no later test finds a version already skipped.
    updatePrefsFile ().deleteFile ();
}

TEST_F (EditorSessionTest, TheSpeechPackIsTheOneTheSessionSpeaksFrom)
{
    EXPECT_EQ (seam ().getSpeechPackFile (), speechPackPath ());
    const auto other = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("other.pak");
    // No such file is created; only the path is compared, which must follow the session's pack and
    // not the default location.
    Access::useSpeechPack (p (), other);
    EXPECT_EQ (seam ().getSpeechPackFile (), other);
}
