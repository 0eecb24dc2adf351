/*
 * Drives the settings of a processor by three ways in: its own setters, an automation patch, and
 * direct edits of its GenerationSettings that refreshOutputState then pushes to the document. The
 * document's revision is the yardstick: it goes up by one for a real change and stays put for a
 * repeat or a refusal. The bar-range test calls the normalising step directly, and the
 * last-but-one test builds its own processors because it needs the UI language set first.
 */
#include "common/ScopedUiLanguage.h"
#include "processor/GenerationFixture.h"

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
class ProcessorSettings : public ProcessorFixture
{
protected:
    int64_t revision () { return p ().getDocumentSnapshot ().documentRevision; }
    // A reference to the live settings: writing through it bypasses the setters, so the document
    // knows nothing of the change until a refreshOutputState.
    GenerationSettings& record () { return Access::settings (p ()); }

    juce::var patch (const juce::Identifier& key, const juce::var& value)
    {
        // juce::var takes a reference-counted hold on the object, so it is never deleted by hand.
        auto* object = new juce::DynamicObject ();
        object->setProperty (key, value);
        return juce::var (object);
    }
};

struct SetterCase
{
    const char* name;
    std::function<void (QuillbeatAudioProcessor&)> set;
    std::function<bool (const GenerationSettings&)> took;
};
} // namespace

TEST_F (ProcessorSettings, EachSetterMovesTheRevisionOnceAndARepeatChangesNothing)
{
    // The language setter gets the other language, 1 - 0 = 1 or 1 - 1 = 0, so the value expected
    // depends on where it started; its check accepts whatever results and the revision alone is
    // tested.
    const SetterCase cases[] = {
        {"reading mode", [] (auto& x) { x.setReadingMode (1); }, [] (auto& s) { return s.barReadingMode == 1; }},
        {"voice", [] (auto& x) { x.setSpeechVoicePack (1); }, [] (auto& s) { return s.speechVoicePack == 1; }},
        {"previews", [] (auto& x) { x.setAnnouncePreviews (false, true); },
         [] (auto& s) { return !s.announceTempoPreview && s.announceTimeSigPreview; }},
        {"language", [] (auto& x) { x.setAnnouncementLanguageByUser (1 - Access::settings (x).announcementLanguage); },
         [] (auto&) { return true; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Read again for each setter, because all of them act on the same processor and the
        // earlier ones have moved the revision.
        const auto before = revision ();
        c.set (p ());
        EXPECT_EQ (revision (), before + 1);
        EXPECT_TRUE (c.took (record ()));
        const auto timelineRevision = Access::timelineRevision (p ());
        // Language is left out of the repeat: its setter call reads the current value, so a second
        // call would switch back and count as a change.
        if (std::string (c.name) != "language")
        {
            c.set (p ());
            EXPECT_EQ (revision (), before + 1);
            EXPECT_EQ (Access::timelineRevision (p ()), timelineRevision); // nothing was invalidated
        }
    }
}

TEST_F (ProcessorSettings, ABetaVoiceOrAnotherOutputRateIsRefusedAndChangesNothing)
{
    const auto before = revision ();
    p ().setSpeechVoicePack (2);
    EXPECT_EQ (record ().speechVoicePack, 0);
    EXPECT_EQ (revision (), before);

    // Both are reused by the calls below, so each group of checks must follow the call it belongs
    // to.
    DocumentSnapshot out;
    ErrorInfo error;
    EXPECT_FALSE (p ().applyAutomationSettingsPatch (before, patch ("voicePackId", "beta.toven"), out, error));
    EXPECT_EQ (error.code, "unsupported");
    EXPECT_EQ (error.path, "$.settings.voicePackId");
    EXPECT_EQ (error.message, "Beta voices are unavailable in this build");
    EXPECT_FALSE (error.retryable);
    EXPECT_EQ (error.observedDocumentRevision, before);

    EXPECT_FALSE (p ().applyAutomationSettingsPatch (before, patch ("outputSampleRate", 44100), out, error));
    EXPECT_EQ (error.code, "unsupported");
    EXPECT_EQ (error.path, "$.settings.outputSampleRate");
    EXPECT_EQ (error.message, "Desktop output uses its timeline sample rate");

    // The document already holds 48000, so the same key that was refused with 44100 passes here,
    // and the revision stays as it was.
    EXPECT_TRUE (p ().applyAutomationSettingsPatch (before, patch ("outputSampleRate", 48000), out, error));
    EXPECT_EQ (out.documentRevision, before);
}

TEST_F (ProcessorSettings, NormalisingClampsTheBarRange)
{
    // A range as given, with or without a 64-bar timeline, and the two bars expected back.
    struct Case
    {
        bool withTimeline;
        bool startOn;
        int start;
        bool endOn;
        int end;
        int wantStart;
        int wantEnd;
    };
    // An enabled end is held to the timeline, 200 becoming 64, while a disabled one keeps 200 and
    // meets only the 9999 limit. Without a timeline an enabled end gives 1, or the start if that
    // is later: 12 to 30 gives 12 to 12. An end before the start is raised to it, 20 to 5 giving
    // 20 to 20.
    const Case cases[] = {
        {false, false, -5, false, 1, 0, 1},       {false, false, 12000, false, 1, 9999, 1},
        {true, false, 1, true, 200, 1, 64},       {true, false, 1, false, 200, 1, 200},
        {false, false, 1, true, 30, 1, 1},        {false, true, 12, true, 30, 12, 12},
        {true, true, 20, true, 5, 20, 20},        {true, false, 1, true, 0, 1, 1},
        {false, false, 1, false, 12000, 1, 9999},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " .. " + juce::String (c.end));
        {
            // resetSessionState takes no lock in its accessor, so it is held here; adoptTimeline
            // locks again, which works because a juce::CriticalSection is re-entrant.
            const juce::ScopedLock sl (Access::stateLock (p ()));
            if (c.withTimeline)
                Access::adoptTimeline (p (), songTimeline (64, 48000.0));
            else
                Access::resetSessionState (p ());
        }
        BarCueSettings b;
        b.useCustomStartBar = c.startOn;
        b.customStartBar = c.start;
        b.useCustomEndBar = c.endOn;
        b.customEndBar = c.end;
        b.announceBars = false;
        const auto n = Access::normaliseBarRange (p (), b);
        EXPECT_EQ (n.customStartBar, c.wantStart);
        EXPECT_EQ (n.customEndBar, c.wantEnd);
        EXPECT_FALSE (n.announceBars);
    }
}

TEST_F (ProcessorSettings, ARefusedPushLogsItAndTakesTheDocumentSettingsBack)
{
    {
        // As a state load without a recording leaves it: no normalisation.
        const juce::ScopedLock sl (Access::stateLock (p ()));
        auto& cues = record ().barCues;
        cues.useCustomStartBar = cues.useCustomEndBar = true;
        cues.customStartBar = 10;
        cues.customEndBar = 5;
    }
    // Start 10 after end 5 is wrong only as a pair, so the refusal names the desktop settings as a
    // whole; the start of 20000 further down is out of range alone and is named itself.
    const auto before = revision ();
    Access::refreshOutputState (p ());
    EXPECT_TRUE (logHas ("Document state rejected: invalid_setting $.settings.desktop"));
    EXPECT_FALSE (record ().barCues.useCustomStartBar);
    EXPECT_EQ (record ().barCues.customStartBar, p ().getDocumentSnapshot ().settings.desktop->startBar);
    EXPECT_EQ (revision (), before);

    {
        const juce::ScopedLock sl (Access::stateLock (p ()));
        record ().barCues.useCustomStartBar = true;
        record ().barCues.customStartBar = 20000;
    }
    Access::refreshOutputState (p ());
    EXPECT_TRUE (logHas ("Document state rejected: invalid_setting $.settings.desktop.startBar"));
}

TEST_F (ProcessorSettings, PushesFollowTheRecordAndNothingChangedMovesNothing)
{
    const auto before = revision ();
    Access::refreshOutputState (p ());
    EXPECT_EQ (revision (), before);
    EXPECT_EQ (p ().getDocumentSnapshot ().settings.outputSampleRate, 48000);

    adopt (8, 44100.0);
    const auto document = p ().getDocumentSnapshot ();
    EXPECT_EQ (document.settings.outputSampleRate, 44100);
    ASSERT_NE (document.projectTimeline, nullptr);
    EXPECT_EQ (document.projectTimeline->totalBars, 8);

    // Nothing is pushed while a state is being loaded.
    Access::stateLoadInProgress (p ()) = true;
    // Written straight into the record, so that refreshOutputState is the one step that could
    // carry it over.
    record ().barReadingMode = 1;
    Access::refreshOutputState (p ());
    EXPECT_EQ (p ().getDocumentSnapshot ().settings.readingMode, 0);
    Access::stateLoadInProgress (p ()) = false;
    // The change held back is still in the record, so the first push after the load delivers it.
    Access::refreshOutputState (p ());
    EXPECT_EQ (p ().getDocumentSnapshot ().settings.readingMode, 1);
}

TEST_F (ProcessorSettings, BarRangeChangesKeepEveryOtherDocumentSetting)
{
    adopt (32);
    p ().setSpeechVoicePack (1);
    p ().setReadingMode (1);
    BarCueSettings b;
    b.useCustomEndBar = true;
    // Beyond the 32 bars adopted above, so both the document and the record must end up with 32.
    b.customEndBar = 100;
    b.useCardinalBarReading = false;
    p ().applyGenerationSettings (b);

    const auto s = p ().getDocumentSnapshot ().settings;
    EXPECT_EQ (s.voicePackId, "builtin.female");
    EXPECT_EQ (s.readingMode, 1);
    EXPECT_FALSE (s.cardinal);
    ASSERT_TRUE (s.desktop.has_value ());
    EXPECT_TRUE (s.desktop->endEnabled);
    EXPECT_EQ (s.desktop->endBar, 32);
    EXPECT_EQ (record ().barCues.customEndBar, 32);
    EXPECT_TRUE (record ().announcementLanguageOverride);
}

TEST (ProcessorSettingsFresh, BothUiLanguagesStartWithThePreviewsOn)
{
    for (const auto language : {kEnglish, kChinese})
    {
        // Has to come before the processor, whose starting announcement language follows the UI
        // language in force when it is built.
        const ScopedUiLanguage ui (language);
        QuillbeatAudioProcessor processor;
        const auto& s = Access::settings (processor);
        EXPECT_TRUE (s.announceTempoPreview);
        EXPECT_TRUE (s.announceTimeSigPreview);
        EXPECT_EQ (s.announcementLanguage, language == kEnglish ? 1 : 0);
        EXPECT_TRUE (s.announcementLanguageOverride);
        const auto document = processor.getDocumentSnapshot ().settings;
        EXPECT_TRUE (document.announceTempo);
        EXPECT_EQ (document.language, s.announcementLanguage);
    }
}

TEST_F (ProcessorSettings, TheFineTuneStateAloneMovesTheDocumentOnTheNextPush)
{
    const auto before = revision ();
    const auto digest = p ().getDocumentSnapshot ().editStateDigest;
    // This flag lives outside GenerationSettings, so the revision and digest must move though no
    // setting differs.
    Access::autoOptimize (p ()) = false;
    Access::refreshOutputState (p ());
    EXPECT_EQ (revision (), before + 1);
    EXPECT_NE (p ().getDocumentSnapshot ().editStateDigest, digest);
    EXPECT_EQ (p ().getDocumentSnapshot ().editStateDigest.length (), 64);
}
