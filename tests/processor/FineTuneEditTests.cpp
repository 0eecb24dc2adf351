// Fine-tune edits against the real speech pack: the tick limits of pinned placements, the refusal texts,
// batches, the rate ladder, the voice kept between edits, and the plan and steps the batches remember.
#include "GenerationFixture.h"

#include "common/UiTexts.h"
#include "speech/AutoRateStep.h"
#include "speech/CueLengthMeasure.h"
#include "speech/CueLengthMemo.h"
#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechPackPath.h"
#include "timeline/CuePlan.h"

namespace quillbeat::testing
{
namespace
{
// 4/4 until bar 5, 6/8 from there, a tempo change at bar 13 (so bar 12 carries a tempo preview).
RecordedTimeline meterSong ()
{
    RecordedTimeline timeline;
    static_cast<ProjectTimeline&> (timeline) =
        makeSong ("meters", {{1, 4, 4, 120.0}, {5, 6, 8, 0.0}, {13, 6, 8, 90.0}}, 16, 48000.0);
    timeline.recordedAtMs = 1;
    timeline.barEventCount = 16;
    return timeline;
}

BarCueOverride pinned (int bar, int kind, int start, std::optional<int> duration = std::nullopt)
{
    BarCueOverride edit;
    edit.bar = bar;
    *edit.placementSlot (kind) = CuePlacement{start, duration.value_or (0), duration.has_value ()};
    return edit;
}

BarCueOverride renamed (int bar, const juce::String& text)
{
    BarCueOverride edit;
    edit.bar = bar;
    edit.speechTextOverride = text;
    return edit;
}

class FineTuneEdits : public ProcessorFixture
{
protected:
    void SetUp () override
    {
        ProcessorFixture::SetUp ();
        p ().prepareToPlay (48000.0, 512);
        Access::adoptTimeline (p (), meterSong ());
    }

    void settle ()
    {
        ASSERT_TRUE (pumpUntil ([this] { return !Access::analysisInFlight (p ()); }));
    }

    // Each bar's automatic step as a search with a freshly loaded voice finds it under these overrides;
    // empty for a bar that speaks nothing.
    std::vector<std::optional<int>> freshSteps (const std::vector<BarCueOverride>& overrides)
    {
        const auto& settings = Access::settings (p ());
        SpeechAssetLibrary library;
        EXPECT_TRUE (library.loadVoicePackFrom (settings.speechVoicePack, Access::speechPackFile (p ())));
        const ProjectTimeline& timeline = Access::timeline (p ());
        const auto cues = makeCuePlan (timeline, cuePlanSettingsOf (settings), overrides);
        std::vector<std::optional<int>> steps (17);
        for (int bar = 1; bar <= 16; ++bar)
        {
            std::vector<const CueEvent*> spoken;
            for (const auto& cue : cues)
                if (cue.bar == bar && cue.enabled && !cue.atomIds.empty ())
                    spoken.push_back (&cue);
            if (!spoken.empty ())
                steps[(size_t)bar] = chooseAutoRateStep (spoken, timeline, bar, findBarOverride (overrides, bar),
                                                         settings.announceRateStep, library, {}, nullptr);
        }
        return steps;
    }

    std::vector<std::optional<int>> rememberedSteps (const std::vector<BarCueOverride>& overrides)
    {
        std::vector<std::optional<int>> steps (17);
        for (int bar = 1; bar <= 16; ++bar)
            steps[(size_t)bar] = Access::rememberedStep (p (), bar, findBarOverride (overrides, bar));
        return steps;
    }

    std::vector<BarCueOverride> stored ()
    {
        const juce::ScopedLock sl (Access::stateLock (p ()));
        std::vector<BarCueOverride> all;
        for (int bar = 1; bar <= 16; ++bar)
            if (const auto o = p ().getBarCueOverride (bar); !o.isEmpty ())
                all.push_back (o);
        return all;
    }
};

BarCueOverride withMutes (BarCueOverride edit, bool muted)
{
    edit.muteBar = muted;
    edit.muteTempo = muted && edit.bar % 2 == 1;
    return edit;
}

juce::String outOfBounds (int bar, int kind)
{
    return textEditRevertedReason (textAnchorOutOfBounds (bar, kind));
}
} // namespace

TEST_F (FineTuneEdits, PinnedPlacementsStayInsideTheBarsTicks)
{
    struct Case
    {
        const char* name;
        int bar;
        int start;
        std::optional<int> duration;
        bool inside;
    };
    // Inside the ticks, a pin may still fail the layout (a one-tick span is too short to speak in), but
    // never with the out-of-bounds refusal.
    const Case cases[] = {
        {"4/4 last tick, one tick long", 2, 3839, 1, true},
        {"4/4 last tick, two ticks long", 2, 3839, 2, false},
        {"4/4 one past", 2, 3840, std::nullopt, false},
        {"4/4 negative", 2, -1, std::nullopt, false},
        {"4/4 half + half", 2, 1920, 1920, true},
        {"4/4 half + one more", 2, 1920, 1921, false},
        {"4/4 zero duration", 2, 0, 0, false},
        {"6/8 last tick, one tick long", 6, 5759, 1, true},
        {"6/8 one past", 6, 5760, std::nullopt, false},
        {"6/8 whole bar", 6, 0, 5760, true},
        {"6/8 one tick over", 6, 1, 5760, false},
    };
    for (const auto& c : cases)
    {
        const auto text = Access::applyCueOverrideEdit (p (), pinned (c.bar, CueKind::Bar, c.start, c.duration));
        if (c.inside)
            EXPECT_NE (text, outOfBounds (c.bar, CueKind::Bar)) << c.name;
        else
            EXPECT_EQ (text, outOfBounds (c.bar, CueKind::Bar)) << c.name;
    }
    EXPECT_TRUE (p ().getBarCueOverride (2).isEmpty ());
    // A pin that leaves room for the cue is stored as given.
    EXPECT_EQ (Access::applyCueOverrideEdit (p (), pinned (2, CueKind::Bar, 960)), "");
    const auto stored = p ().getBarCueOverride (2);
    ASSERT_TRUE (stored.barPlacement.has_value ());
    EXPECT_EQ (stored.barPlacement->startTicks, 960);
}

TEST_F (FineTuneEdits, RefusalsSayWhyAndChangeNothing)
{
    EXPECT_EQ (Access::applyCueOverrideEdit (p (), pinned (12, CueKind::Tempo, 99999)),
               juce::String ("The edit could not be applied and was reverted") + ", " + "Bar " + "12" + " " +
                   "Tempo preview" + ": the current anchor or adjacent cue exceeds the available bounds");
    EXPECT_EQ (Access::applyCueOverrideEdit (p (), renamed (0, "x")),
               "The timeline is unavailable, so this edit cannot be validated");

    const auto revision = Access::timelineRevision (p ());
    Access::setSessionState (p (), SessionState::Generating, "busy");
    EXPECT_EQ (Access::applyCueOverrideEdit (p (), renamed (3, "three")),
               "Generation is in progress; fine-tune edits are temporarily unavailable");
    const auto batch = p ().applyCueOverrideBatch ({renamed (3, "a"), renamed (4, "b")});
    EXPECT_EQ (batch.message, "Generation is in progress; fine-tune edits are temporarily unavailable");
    EXPECT_EQ (batch.rejectedCount, 2);
    Access::setSessionState (p (), SessionState::Recorded, "idle");

    Access::useSpeechPack (p (), juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("none.pak"));
    EXPECT_EQ (Access::applyCueOverrideEdit (p (), renamed (3, "three")),
               "Cue audio duration could not be measured; the edit was not saved");
    EXPECT_TRUE (stored ().empty ());
    EXPECT_EQ (Access::timelineRevision (p ()), revision);

    const juce::ScopedLock sl (Access::stateLock (p ()));
    Access::resetSessionState (p ());
    EXPECT_EQ (Access::applyCueOverrideEdit (p (), renamed (3, "three")),
               "The timeline is unavailable, so this edit cannot be validated");
}

TEST_F (FineTuneEdits, AcceptedEditsInvalidateOnceAndEqualEditsNotAtAll)
{
    const auto before = Access::timelineRevision (p ());
    EXPECT_EQ (Access::applyCueOverrideEdit (p (), renamed (7, "")), ""); // sets nothing: nothing stored
    EXPECT_EQ (Access::timelineRevision (p ()), before);

    auto edit = renamed (7, "seven");
    edit.muteTempo = true;
    EXPECT_EQ (Access::applyCueOverrideEdit (p (), edit), "");
    const auto after = Access::timelineRevision (p ());
    EXPECT_GT (after, before);
    EXPECT_EQ (Access::applyCueOverrideEdit (p (), edit), "");
    EXPECT_EQ (Access::timelineRevision (p ()), after);
    EXPECT_EQ (p ().getBarCueOverride (7), edit);

    const auto none = p ().getBarCueOverride (9);
    EXPECT_EQ (none.bar, 9);
    EXPECT_TRUE (none.isEmpty ());
}

TEST_F (FineTuneEdits, ABatchStopsAtARefusedFirstEditAndSkipsLaterOnes)
{
    const auto bad = pinned (2, CueKind::Bar, 3840);
    const auto refused = p ().applyCueOverrideBatch ({bad, renamed (3, "a"), renamed (4, "b")});
    EXPECT_EQ (refused.message, outOfBounds (2, CueKind::Bar));
    EXPECT_EQ (refused.rejectedCount, 3);
    EXPECT_EQ (refused.acceptedCount, 0);
    EXPECT_EQ (refused.accepted, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE (stored ().empty ());

    const auto mixed = p ().applyCueOverrideBatch ({renamed (3, "a"), bad, renamed (4, "b")});
    EXPECT_TRUE (mixed.message.isEmpty ());
    EXPECT_EQ (mixed.accepted, (std::vector<bool>{true, false, true}));
    EXPECT_EQ (mixed.messages[1], outOfBounds (2, CueKind::Bar));
    EXPECT_TRUE (mixed.messages[0].isEmpty () && mixed.messages[2].isEmpty ());
    EXPECT_EQ (mixed.acceptedCount, 2);
    EXPECT_EQ (mixed.rejectedCount, 1);
    EXPECT_EQ (stored ().size (), 2u);
    EXPECT_TRUE (p ().getBarCueOverride (2).isEmpty ());

    // A later edit of the same bar builds on the earlier one of the batch.
    auto second = p ().getBarCueOverride (3);
    second.muteBar = true;
    const auto chained = p ().applyCueOverrideBatch ({renamed (5, "five"), second});
    EXPECT_EQ (chained.acceptedCount, 2);
    EXPECT_EQ (p ().getBarCueOverride (3).speechTextOverride, "a");
    EXPECT_TRUE (p ().getBarCueOverride (3).muteBar);
}

TEST_F (FineTuneEdits, TheRateLadderClampsAndItsAutoRungClearsEveryOverride)
{
    ASSERT_EQ (Access::applyCueOverrideEdit (p (), renamed (3, "three")), "");
    for (const auto& [asked, stored] : std::vector<std::pair<int, int>>{{9, 5}, {-7, 0}, {3, 3}})
    {
        p ().setAnnounceRateStep (asked);
        EXPECT_EQ (p ().takeEditorSnapshot ().rateStep, stored) << asked;
        EXPECT_EQ (Access::settings (p ()).announceRateStep, stored) << asked;
        EXPECT_EQ (status ().announceRateStep, stored) << asked;
        EXPECT_FALSE (Access::autoOptimize (p ()));
    }
    EXPECT_FALSE (p ().getBarCueOverride (3).isEmpty ());

    const auto revision = Access::timelineRevision (p ());
    p ().setAnnounceRateStep (3); // unchanged, flag clear: nothing
    EXPECT_EQ (Access::timelineRevision (p ()), revision);

    p ().setAnnounceRateStep (-1);
    EXPECT_TRUE (stored ().empty ());
    EXPECT_EQ (p ().takeEditorSnapshot ().rateStep, -1);
    EXPECT_TRUE (Access::autoOptimize (p ()));

    // Already automatic: no invalidation, but an analysis is still asked for.
    const auto quiet = Access::timelineRevision (p ());
    const auto requests = Access::analysisCounter (p ());
    EXPECT_EQ (p ().setFineTuneAutoOptimize (true), "");
    EXPECT_EQ (Access::timelineRevision (p ()), quiet);
    EXPECT_GT (Access::analysisCounter (p ()), requests);
}

TEST_F (FineTuneEdits, TheVoiceIsLoadedOnceUntilThePackOrTheVoiceChanges)
{
    EXPECT_EQ (Access::applyCueOverrideEdit (p (), renamed (3, "three")), "");
    EXPECT_EQ (Access::applyCueOverrideEdit (p (), renamed (4, "four")), "");
    EXPECT_EQ (p ().applyCueOverrideBatch ({renamed (5, "five"), renamed (6, "six")}).acceptedCount, 2);
    EXPECT_EQ (Access::fineTuneVoiceLoads (p ()), 1);

    const auto copy = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("copy.pak");
    ASSERT_TRUE (speechPackPath ().copyFileTo (copy));
    Access::useSpeechPack (p (), copy);
    EXPECT_EQ (Access::applyCueOverrideEdit (p (), renamed (3, "drei")), "");
    EXPECT_EQ (Access::fineTuneVoiceLoads (p ()), 2);

    // The same file rewritten in place is a new pack.
    ASSERT_TRUE (copy.setLastModificationTime (copy.getLastModificationTime () - juce::RelativeTime::seconds (10)));
    EXPECT_EQ (Access::applyCueOverrideEdit (p (), renamed (3, "trois")), "");
    EXPECT_EQ (Access::fineTuneVoiceLoads (p ()), 3);

    Access::settings (p ()).speechVoicePack = 1;
    EXPECT_EQ (Access::applyCueOverrideEdit (p (), renamed (4, "vier")), "");
    EXPECT_EQ (Access::fineTuneVoiceLoads (p ()), 4);
}

// M on many bars and M again, as one batch and as single edits: the same entries accepted, the same refusals,
// the same overrides stored and the same rendered track. Bar 12 also pins its spoken tempo preview past the
// bar's last tick, so it is refused both times; bar 13's tempo cue is muted with its bar cue.
TEST_F (FineTuneEdits, BatchMutesAndUnmutesDecideAsSingleEditsDo)
{
    const auto editsOf = [this] (bool muted)
    {
        std::vector<BarCueOverride> edits;
        for (int bar = 1; bar <= 16; ++bar)
        {
            auto edit = withMutes (p ().getBarCueOverride (bar), muted);
            if (bar == 12)
                *edit.placementSlot (CueKind::Tempo) = CuePlacement{99999, 0, false};
            edits.push_back (edit);
        }
        return edits;
    };
    const auto settle = [this] { ASSERT_TRUE (pumpUntil ([this] { return !Access::analysisInFlight (p ()); })); };

    std::vector<std::vector<BarCueOverride>> stages[2];
    std::vector<juce::String> decisions[2];
    std::vector<juce::String> tracks[2];
    for (const bool batched : {true, false})
    {
        p ().resetCueOverrides ();
        settle ();
        for (const bool muted : {true, false})
        {
            const auto edits = editsOf (muted);
            std::vector<juce::String> refusals;
            if (batched)
            {
                const auto result = p ().applyCueOverrideBatch (edits);
                EXPECT_TRUE (result.message.isEmpty ());
                EXPECT_EQ (result.acceptedCount + result.rejectedCount, 16);
                for (size_t i = 0; i < edits.size (); ++i)
                {
                    EXPECT_EQ (result.accepted[i], result.messages[i].isEmpty ()) << i;
                    refusals.push_back (result.messages[i]);
                }
            }
            else
                for (const auto& edit : edits)
                    refusals.push_back (Access::applyCueOverrideEdit (p (), edit));
            decisions[batched].insert (decisions[batched].end (), refusals.begin (), refusals.end ());
            EXPECT_EQ (refusals[11], outOfBounds (12, CueKind::Tempo)) << batched << muted;
            EXPECT_TRUE (p ().getBarCueOverride (12).isEmpty ()) << batched << muted;
            stages[batched].push_back (stored ());
            settle ();
            p ().setFineTuneAutoOptimize (false); // a single edit leaves the flag as it was, a batch clears it
            ASSERT_TRUE (generateToReady ());
            tracks[batched].push_back (status ().artifactSha256);
        }
        EXPECT_TRUE (stored ().empty ());
    }
    EXPECT_EQ (decisions[true], decisions[false]);
    EXPECT_EQ (stages[true], stages[false]);
    ASSERT_EQ (stages[true].size (), 2u);
    EXPECT_EQ (stages[true][0].size (), 15u);
    EXPECT_TRUE (stages[true][0].front ().muteBar);
    ASSERT_EQ (tracks[true].size (), 2u);
    EXPECT_NE (tracks[true][0], tracks[true][1]);
    EXPECT_EQ (tracks[true], tracks[false]);
}

// The lengths the background analysis leaves for the edits are the lengths a bare measurement gives.
TEST_F (FineTuneEdits, LengthsTheAnalysisRemembersAreTheMeasuredOnes)
{
    ASSERT_TRUE (pumpUntil ([this] { return !Access::analysisInFlight (p ()); }));
    const auto memo = Access::fineTuneLengths (p ());
    ASSERT_GT (memo->size (), 0u);

    SpeechAssetLibrary library;
    ASSERT_TRUE (library.loadVoicePackFrom (Access::settings (p ()).speechVoicePack, speechPackPath ()));
    size_t checked = 0;
    for (const auto& cue : Access::buildPlannedCues (p ()))
        for (int step = 0; step <= 5; ++step)
            if (const auto known = memo->find (cue, step))
            {
                juce::String error;
                EXPECT_EQ (*known, measureCueSpeechLength (cue, library, 48000.0, step, error))
                    << cue.bar << " " << cue.spokenText << " " << step;
                ++checked;
            }
    EXPECT_GE (checked, 16u);

    // A memo of another voice is not the one the edits read.
    EXPECT_EQ (Access::applyCueOverrideEdit (p (), renamed (3, "three")), "");
    Access::settings (p ()).speechVoicePack = 1;
    EXPECT_NE (Access::fineTuneLengths (p ()), memo);
}
// The analysis leaves the edits the song's plan without overrides and every speaking bar's step; a batch adds
// the steps it searched, and a bar keeps its state before the batch too (M twice goes there and back).
TEST_F (FineTuneEdits, RememberedPlanAndStepsAreWhatAFreshSearchFinds)
{
    settle ();
    const auto kept = Access::rememberedPlan (p ());
    ASSERT_NE (kept, nullptr);
    const auto made =
        cuesByBar (makeCuePlan (Access::timeline (p ()), cuePlanSettingsOf (Access::settings (p ()))), 16);
    ASSERT_EQ (kept->size (), made.size ());
    for (size_t bar = 0; bar < made.size (); ++bar)
    {
        ASSERT_EQ ((*kept)[bar].size (), made[bar].size ()) << bar;
        for (size_t i = 0; i < made[bar].size (); ++i)
        {
            const auto& a = (*kept)[bar][i];
            const auto& b = made[bar][i];
            EXPECT_TRUE (a.bar == b.bar && a.startSample == b.startSample && a.kind == b.kind &&
                         a.spokenText == b.spokenText && a.atomIds == b.atomIds && a.enabled == b.enabled)
                << bar << " " << i;
        }
    }

    const auto plain = freshSteps ({});
    EXPECT_EQ (rememberedSteps ({}), plain);
    EXPECT_EQ (std::count (plain.begin (), plain.end (), std::nullopt), 1); // bar 0

    // Bar 12 pins its tempo preview and slows its bar cue: a state no analysis has seen.
    std::vector<BarCueOverride> edits;
    for (int bar = 1; bar <= 16; ++bar)
    {
        auto edit = withMutes (BarCueOverride{}, bar % 3 == 0);
        edit.bar = bar;
        if (bar == 12)
        {
            *edit.placementSlot (CueKind::Tempo) = CuePlacement{960, 0, false};
            *edit.rateSlot (CueKind::Bar) = 0;
        }
        if (!edit.isEmpty ())
            edits.push_back (edit);
    }
    const auto plans = Access::fineTunePlans (p ());
    const auto result = p ().applyCueOverrideBatch (edits);
    EXPECT_EQ (Access::fineTunePlans (p ()), plans); // the analysis's plan served
    EXPECT_GT (result.acceptedCount, 0);
    const auto afterBatch = rememberedSteps (edits);
    const auto searched = freshSteps (edits);
    for (int bar = 1; bar <= 16; ++bar)
        if (afterBatch[(size_t)bar].has_value ())
        {
            EXPECT_EQ (afterBatch[(size_t)bar], searched[(size_t)bar]) << bar;
        }
    EXPECT_TRUE (afterBatch[12].has_value ());
    EXPECT_EQ (rememberedSteps ({}), plain);
}

// A remembered plan or step answers only the inputs it was found with: each input that decides it, changed,
// leaves it unanswered until it is found again, and what is found then is what a fresh search finds.
TEST_F (FineTuneEdits, RememberedStepsFollowEveryInputThatDecidesThem)
{
    const auto tempDir = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto copy = tempDir.getChildFile ("remembered-steps-copy.pak");
    ASSERT_TRUE (speechPackPath ().copyFileTo (copy));
    const auto useCopy = [this, copy] { Access::useSpeechPack (p (), copy); };
    const auto song = [] (double bpm, double rate)
    {
        RecordedTimeline timeline;
        static_cast<ProjectTimeline&> (timeline) =
            makeSong ("meters", {{1, 4, 4, bpm}, {5, 6, 8, 0.0}, {13, 6, 8, 90.0}}, 16, rate);
        timeline.recordedAtMs = 1;
        timeline.barEventCount = 16;
        return timeline;
    };

    struct Case
    {
        const char* name;
        std::function<void ()> before; // sets up the state the steps are first found in
        std::function<void ()> change;
        bool decidesSteps;
        bool decidesPlan;
    };
    const Case cases[] = {
        {"voice", {}, [this] { Access::settings (p ()).speechVoicePack = 1; }, true, false},
        {"pack file", {}, useCopy, true, false},
        {"pack rewritten in place", useCopy,
         [copy] { copy.setLastModificationTime (copy.getLastModificationTime () - juce::RelativeTime::seconds (10)); },
         true, false},
        {"sample rate",
         {},
         [this, song]
         {
             p ().prepareToPlay (44100.0, 512);
             Access::adoptTimeline (p (), song (120.0, 44100.0));
         },
         true,
         true},
        {"timeline", {}, [this, song] { Access::adoptTimeline (p (), song (150.0, 48000.0)); }, true, true},
        {"cue language",
         {},
         [this]
         {
             auto& language = Access::settings (p ()).announcementLanguage;
             language = language == 0 ? 1 : 0;
         },
         true,
         true},
        {"global rate step", {}, [this] { p ().setAnnounceRateStep (2); }, true, false},
        {"back to the automatic rate", [this] { p ().setAnnounceRateStep (2); },
         [this] { p ().setAnnounceRateStep (-1); }, true, false},
        {"automatic layout switched off",
         {},
         [this] { EXPECT_EQ (p ().setFineTuneAutoOptimize (false), ""); },
         false,
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TearDown (); // a processor of its own for each case
        processor = std::make_unique<QuillbeatAudioProcessor> ();
        SetUp ();
        if (c.before)
            c.before ();
        Access::scheduleCuePlanAnalysis (p ());
        settle ();
        const auto found = rememberedSteps ({});
        ASSERT_TRUE (found[3].has_value ());
        ASSERT_NE (Access::rememberedPlan (p ()), nullptr);

        c.change ();
        EXPECT_EQ (Access::rememberedStep (p (), 3, nullptr).has_value (), !c.decidesSteps);
        EXPECT_EQ (Access::rememberedPlan (p ()) == nullptr, c.decidesPlan);
        if (!c.decidesSteps)
        {
            EXPECT_EQ (rememberedSteps ({}), found);
        }

        Access::scheduleCuePlanAnalysis (p ());
        settle ();
        EXPECT_EQ (rememberedSteps ({}), freshSteps ({}));
        // The edits measure with the voice of now, whichever voice they held before.
        std::vector<BarCueOverride> unmuted;
        for (int bar = 1; bar <= 16; ++bar)
            unmuted.push_back (withMutes (renamed (bar, {}), false));
        EXPECT_EQ (p ().applyCueOverrideBatch (unmuted).acceptedCount, 16);
    }
    copy.deleteFile ();
}

// The first edit after the analysis measures with the voice the analysis loaded.
TEST_F (FineTuneEdits, TheFirstBatchAfterTheAnalysisLoadsNoVoice)
{
    settle ();
    auto edit = renamed (3, {});
    edit.muteBar = true;
    EXPECT_EQ (p ().applyCueOverrideBatch ({edit}).acceptedCount, 1);
    EXPECT_EQ (Access::fineTuneVoiceLoads (p ()), 0);

    // Another voice chosen since: that one is loaded, not the one the analysis held.
    Access::settings (p ()).speechVoicePack = 1;
    edit.muteBar = false;
    EXPECT_EQ (p ().applyCueOverrideBatch ({edit}).acceptedCount, 1);
    EXPECT_EQ (Access::fineTuneVoiceLoads (p ()), 1);
}
} // namespace quillbeat::testing
