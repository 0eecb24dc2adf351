// The timeline the document and the audio thread are handed: a fine-tune edit leaves it, its digest and its
// revision exactly as they were; every way the session's timeline changes hands over the new one.
#include "processor/GenerationFixture.h"

#include "processor/automation/JsonDigest.h"
#include "processor/automation/TimelineDigest.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
using Access = ProcessorTestAccess;

BarCueOverride mutedBar (int bar)
{
    BarCueOverride edit;
    edit.bar = bar;
    edit.muteBar = true;
    return edit;
}

juce::File scratchFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
}

// The state is kept as text here, and its bytes are what a later test hands to
// setStateInformation.
std::string savedState (QuillbeatAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block.toString ().toStdString ();
}

// Each test begins with an 8-bar song adopted by an engine at 48000 Hz.
class DocumentTimeline : public ProcessorFixture
{
protected:
    void SetUp () override
    {
        ProcessorFixture::SetUp ();
        p ().prepareToPlay (48000.0, 512);
        adopt (8);
    }

    // What the document's timeline digest must be for the processor's timeline, worked out from scratch.
    juce::String freshDigest ()
    {
        const auto& timeline = Access::timeline (p ());
        // Without a valid timeline the digest is empty, which is also what the document must show
        // after the session is cleared.
        if (!isTimelineValid (timeline))
            return {};
        // Worked out from the timeline and a digest of its written form, without using anything
        // the processor has stored, so an outdated stored digest cannot agree with it by accident.
        return timelineDigest (timeline, computeSettingsDigest (writeRecordedTimeline (timeline)));
    }

    // Compares both receivers, the document and the audio thread's playback data, with the
    // timeline the processor holds now. It holds after a clear too: playback data must still be
    // there, only with an empty timeline.
    void expectDocumentFollowsTheTimeline ()
    {
        const auto document = p ().getDocumentSnapshot ();
        EXPECT_EQ (document.timelineDigest, freshDigest ());
        const auto playback = Access::takePlayback (p ());
        ASSERT_NE (playback, nullptr);
        EXPECT_EQ (playback->timeline.totalSamples, Access::timeline (p ()).totalSamples);
        EXPECT_EQ (playback->timeline.barSampleMap.values ().size (), Access::timeline (p ()).barSampleMap.size ());
        EXPECT_EQ (playback->timelineRevision, Access::timelineRevision (p ()));
        // The lookup index has to be current in what is handed over, not just in the processor's
        // own timeline.
        EXPECT_TRUE (playback->timeline.hasCurrentLookupIndex ());
    }

    // Empty if no delivery came before the wait ran out. The delivery only carries the import's
    // result; the session changes when the caller applies it.
    std::optional<MidiImportDelivery> importAndWait (const juce::File& file)
    {
        std::optional<MidiImportDelivery> got;
        p ().importMidiFileAsync (file.getFullPathName (), [&got] (MidiImportDelivery d) { got = std::move (d); });
        pumpUntil ([&got] { return got.has_value (); });
        return got;
    }
};

TEST_F (DocumentTimeline, AFineTuneEditLeavesTheTimelineDigestAndRevisionAsTheyWere)
{
    const auto before = p ().getDocumentSnapshot ();
    ASSERT_FALSE (before.timelineDigest.isEmpty ());

    EXPECT_EQ (Access::applyCueOverrideEdit (p (), mutedBar (3)), "");
    // Two edits in one batch, to be compared with the single edit above.
    const auto batch = p ().applyCueOverrideBatch ({mutedBar (4), mutedBar (5)});
    EXPECT_EQ (batch.acceptedCount, 2);

    const auto after = p ().getDocumentSnapshot ();
    EXPECT_EQ (after.timelineDigest, before.timelineDigest);
    EXPECT_EQ (after.timelineRevision, before.timelineRevision);
    EXPECT_EQ (after.projectTimeline, before.projectTimeline) << "the same timeline, shared rather than copied";
    EXPECT_NE (after.editStateDigest, before.editStateDigest);
    // One step for the single edit and one for the whole batch, although three bars were edited.
    EXPECT_EQ (after.documentRevision, before.documentRevision + 2);
    expectDocumentFollowsTheTimeline ();
}

TEST_F (DocumentTimeline, EveryChangeOfTheTimelineReachesTheDocumentAndThePlayback)
{
    // A saved state holding a different song, to load back.
    const auto other = std::make_unique<QuillbeatAudioProcessor> ();
    other->prepareToPlay (48000.0, 512);
    // 12 bars, so that loading this state cannot leave the digest of the 8-bar song in place.
    Access::adoptTimeline (*other, songTimeline (12, 48000.0, "other"));
    const auto otherState = savedState (*other);

    // The changes lead to 5, 10, 12, no and 7 bars. None leaves the 8 each round starts from, so
    // the digest has to differ every time.
    const struct
    {
        const char* name;
        std::function<void ()> change;
        bool leavesATimeline;
    } cases[] = {
        {"a timeline adopted", [this] () { Access::adoptTimeline (p (), songTimeline (5, 48000.0)); }, true},
        {"a MIDI import",
         [this] ()
         {
             const auto file = writeSongMidi (scratchFile ("Ten Bars.mid"), {{1, 3, 4, 90.0}}, 10);
             const auto delivery = importAndWait (file);
             // Inside a lambda a failed ASSERT leaves only the lambda, so the checks after the
             // change still run for this case.
             ASSERT_TRUE (delivery.has_value ());
             ASSERT_TRUE (delivery->ok) << delivery->message;
             EXPECT_EQ (p ().applyMidiImportResult (*delivery, file.getFullPathName ()), "");
             // The generation has to end here, or it would run on into the checks and the next
             // case's edits.
             EXPECT_TRUE (waitUntilSettled ()) << "the import starts a generation";
         },
         true},
        {"a saved state loaded",
         [this, &otherState] ()
         {
             p ().setStateInformation (otherState.data (), static_cast<int> (otherState.size ()));
             // Gives messages posted during the load a chance to run before the document is read.
             pumpFor (50);
         },
         true},
        {"the session cleared", [this] () { p ().clearSession (); }, false},
        {"a test's own timeline",
         [this] ()
         {
             Access::setTimeline (p (), songTimeline (7, 48000.0));
             Access::refreshOutputState (p ());
         },
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every round goes back to 8 bars with bar 2 muted on the same processor. Revisions keep
        // counting across rounds, so they are compared with the values read just below and never
        // with fixed numbers.
        adopt (8);
        EXPECT_EQ (Access::applyCueOverrideEdit (p (), mutedBar (2)), "");
        const auto before = p ().getDocumentSnapshot ();
        const auto revision = Access::timelineRevision (p ());

        c.change ();

        const auto after = p ().getDocumentSnapshot ();
        EXPECT_GT (Access::timelineRevision (p ()), revision);
        EXPECT_NE (after.timelineDigest, before.timelineDigest);
        // The document's own timeline revision moves by exactly one for each change, while the
        // processor's only has to grow.
        EXPECT_EQ (after.timelineRevision, before.timelineRevision + 1);
        EXPECT_EQ (after.projectTimeline != nullptr, c.leavesATimeline);
        expectDocumentFollowsTheTimeline ();

        // And an edit after the change keeps the new timeline as it is.
        if (c.leavesATimeline && Access::applyCueOverrideEdit (p (), mutedBar (3)).isEmpty ())
        {
            // Compared with the state after the change: the edit must neither bring back the old
            // digest nor count as another new timeline.
            EXPECT_EQ (p ().getDocumentSnapshot ().timelineDigest, after.timelineDigest);
            EXPECT_EQ (p ().getDocumentSnapshot ().timelineRevision, after.timelineRevision);
        }
    }
}
} // namespace
