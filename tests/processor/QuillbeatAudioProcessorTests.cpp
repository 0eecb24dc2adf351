/*
 * These tests build real processors and check what a host, an editor and the diagnostics would see
 * of them. They act through the public methods, and through the test access class where internal
 * state has to be set or read, then mostly read the result back from an editor snapshot. The log
 * and the breadcrumb file outlive any one processor, so the tests measure growth from a baseline
 * or search for a unique marker. Texts depend on the UI language, so a test that compares them
 * fixes the language before it builds the processor. The lifetime tests pump the message loop
 * themselves, because posted work runs only when messages are dispatched.
 */
#include "processor/QuillbeatAudioProcessor.h"

#include "common/DiagnosticLog.h"
#include "common/MessageLoop.h"
#include "common/ScopedUiLanguage.h"
#include "common/ShutdownBreadcrumbs.h"
#include "common/UiTexts.h"
#include "processor/PlaceholderEditor.h"
#include "processor/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
using Access = ProcessorTestAccess;
using Set = juce::AudioChannelSet;

juce::StringArray logLines ()
{
    return juce::StringArray::fromLines (DiagnosticLog::instance ().joined ());
}

// Matches only the end of a line, so whatever the log puts before the bracketed tag does not
// matter. The log is shared by the whole process, so a count means something only against an
// earlier count or for text that no other test writes.
int countLinesEndingWith (const juce::String& ending)
{
    int count = 0;
    for (const auto& line : logLines ())
        if (line.endsWith (ending))
            ++count;
    return count;
}

// The tags of the breadcrumb lines written since the file had `offset` bytes.
juce::StringArray breadcrumbTagsSince (juce::int64 offset)
{
    // The offset is a size in bytes while substring counts characters, so the two agree as long as
    // the text before the offset is plain ASCII.
    const auto text = shutdownBreadcrumbPath ().loadFileAsString ().substring (static_cast<int> (offset));
    juce::StringArray tags;
    // trimEnd drops the final line break, which could otherwise add an empty tag. Each tag is what
    // follows the first space of its line, so "x a b" gives "a b"; a line without a space gives an
    // empty string.
    for (const auto& line : juce::StringArray::fromLines (text.trimEnd ()))
        tags.add (line.fromFirstOccurrenceOf (" ", false, false));
    return tags;
}

// Taken just before the action under test and handed to breadcrumbTagsSince later. A file that
// does not exist yet has size 0, so the first breadcrumb ever written is still found.
juce::int64 breadcrumbFileSize ()
{
    return shutdownBreadcrumbPath ().getSize ();
}

// A processor made as the standalone wrapper makes it.
std::unique_ptr<QuillbeatAudioProcessor> makeStandaloneProcessor ()
{
    // The base class constructor picks this type up, so it must be set before the processor is
    // built. It is put back right afterwards, or later processors on this thread would count as
    // standalone too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<QuillbeatAudioProcessor> ();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// Pixels of the image that differ from its top-left corner inside the area.
int pixelsUnlikeTheCorner (const juce::Image& image, juce::Rectangle<int> area)
{
    // The corner stands for the background, so the count is meaningful only for an image whose
    // corner is left unpainted by text or other content.
    const auto background = image.getPixelAt (0, 0);
    int count = 0;
    // getBottom and getRight lie one past the area, so {0, 0, 540, 100} covers rows 0 to 99 and
    // columns 0 to 539.
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            if (image.getPixelAt (x, y) != background)
                ++count;
    return count;
}
} // namespace

TEST (QuillbeatAudioProcessor, IdentityAsAHostSeesIt)
{
    QuillbeatAudioProcessor processor;
    EXPECT_EQ (processor.getName (), "Quillbeat");
    EXPECT_EQ (processor.getTailLengthSeconds (), 0.0);
    EXPECT_TRUE (processor.acceptsMidi ());
    EXPECT_TRUE (processor.producesMidi ());
    EXPECT_FALSE (processor.isMidiEffect ());
    EXPECT_TRUE (processor.hasEditor ());
    EXPECT_TRUE (processor.getParameters ().isEmpty ());

    // One program, and it has a name.
    EXPECT_EQ (processor.getNumPrograms (), 1);
    EXPECT_EQ (processor.getCurrentProgram (), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // Selecting the only program and renaming it are both accepted, but the rename has no effect:
    // the name read back is still "Default".
    processor.setCurrentProgram (0);
    processor.changeProgramName (0, "Other");
    EXPECT_EQ (processor.getProgramName (0), "Default");

    // No input; one output bus "Output", stereo and enabled.
    EXPECT_EQ (processor.getBusCount (true), 0);
    // An ASSERT leaves the test at once, so the bus pointer fetched next is not dereferenced when
    // there is no output bus.
    ASSERT_EQ (processor.getBusCount (false), 1);
    auto* output = processor.getBus (false, 0);
    EXPECT_EQ (output->getName (), "Output");
    EXPECT_EQ (output->getCurrentLayout (), Set::stereo ());
    EXPECT_TRUE (output->isEnabled ());
}

TEST (QuillbeatAudioProcessor, StandaloneProducesNoMidi)
{
    const auto processor = makeStandaloneProcessor ();
    EXPECT_TRUE (processor->takeEditorSnapshot ().standalone);
    EXPECT_TRUE (processor->acceptsMidi ());
    EXPECT_FALSE (processor->producesMidi ());
    // This temporary is built after the helper has put the wrapper type back, so it also shows
    // that the standalone type does not leak into the next processor.
    EXPECT_FALSE (QuillbeatAudioProcessor ().takeEditorSnapshot ().standalone);
}

TEST (QuillbeatAudioProcessor, AcceptsAnOutputThatIsOffMonoOrStereo)
{
    QuillbeatAudioProcessor processor;
    struct Case
    {
        Set output;
        bool supported;
    };
    const Case cases[] = {
        {Set::disabled (), true},       {Set::mono (), true},          {Set::stereo (), true},
        {Set::create5point1 (), false}, {Set::quadraphonic (), false}, {Set::createLCR (), false},
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        // This JUCE check first compares the number of buses with the processor's own, none in and
        // one out, and only then asks isBusesLayoutSupported. The layout must therefore still be
        // without an input here.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported) << c.output.getDescription ();

        // Inputs are not looked at.
        layout.inputBuses.add (Set::stereo ());
        // Asked directly, because with an extra input bus the check used above would refuse every
        // layout on the bus count alone.
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported) << c.output.getDescription ();
    }

    // The host can switch the bus to mono and back.
    EXPECT_TRUE (processor.setChannelLayoutOfBus (false, 0, Set::mono ()));
    EXPECT_EQ (processor.getTotalNumOutputChannels (), 1);
    // A refused layout is reported by the return value; the switch back to stereo after it must
    // still work.
    EXPECT_FALSE (processor.setChannelLayoutOfBus (false, 0, Set::create5point1 ()));
    EXPECT_TRUE (processor.setChannelLayoutOfBus (false, 0, Set::stereo ()));
    EXPECT_EQ (processor.getTotalNumOutputChannels (), 2);
}

TEST (QuillbeatAudioProcessor, StartsIdleAndLogsItsStartupLine)
{
    const ScopedUiLanguage english (kEnglish);
    // Both counts are taken before the processor exists, because earlier tests may have logged the
    // same lines. The constructor must add exactly one of each.
    const auto startupLines = countLinesEndingWith ("[app] Quillbeat 2.5.0 buildId=56 host=generic "
                                                    "recordEngine=cubase-rec-deferred-v5");
    const auto idleLines = countLinesEndingWith ("[state] Idle: Export the required MIDI file from your DAW's "
                                                 "export menu");

    QuillbeatAudioProcessor processor;
    EXPECT_EQ (countLinesEndingWith ("[app] Quillbeat 2.5.0 buildId=56 host=generic "
                                     "recordEngine=cubase-rec-deferred-v5"),
               startupLines + 1);
    EXPECT_EQ (countLinesEndingWith ("[state] Idle: Export the required MIDI file from your DAW's export menu"),
               idleLines + 1);
    EXPECT_EQ (Access::hostKind (processor), hostKindGeneric);
    EXPECT_EQ (Access::capture (processor).hostKind, hostKindGeneric);

    ProcessorStatusSnapshot snapshot;
    snapshot = processor.takeEditorSnapshot ().status;
    EXPECT_EQ (snapshot.sessionState, SessionState::Idle);
    EXPECT_EQ (snapshot.statusText, "Export the required MIDI file from your DAW's export menu");
    EXPECT_EQ (snapshot.announceRateStep, -1);
    // No prepareToPlay has been called, so this is the rate the processor starts with, the same
    // one the engine reports below.
    EXPECT_EQ (snapshot.sampleRate, 44100.0);
    EXPECT_FALSE (snapshot.hasTimeline);
    EXPECT_TRUE (isTokenAlive (Access::aliveFlag (processor)));

    // The document's id and revisions, which the processor's own copy does not hold.
    EXPECT_TRUE (snapshot.documentId.startsWith ("document.")) << snapshot.documentId;
    // The prefix "document." takes 9 characters, which leaves 32 for the part that identifies the
    // document.
    EXPECT_EQ (snapshot.documentId.length (), 41);
    EXPECT_GE (snapshot.documentRevision, 1);
    EXPECT_GE (snapshot.settingsRevision, 1);
    EXPECT_TRUE (Access::status (processor).documentId.isEmpty ());
    EXPECT_FALSE (processor.takeEditorSnapshot ().closing);
    EXPECT_EQ (Access::engineSampleRate (processor), 44100.0);
}

TEST (QuillbeatAudioProcessor, CueLanguageFollowsTheUiLanguageOnceThenStays)
{
    struct Case
    {
        UiLanguage ui;
        int language;
    };
    // A fresh processor is built for each UI language, since the cue language is picked in the
    // constructor: 1 for English, 0 for Chinese. The override flag is already set by then, and
    // that is what makes followUiLanguage leave the value alone.
    for (const auto& c : {Case{kEnglish, 1}, Case{kChinese, 0}})
    {
        const ScopedUiLanguage ui (c.ui);
        QuillbeatAudioProcessor processor;
        EXPECT_EQ (Access::settings (processor).announcementLanguage, c.language);
        EXPECT_TRUE (Access::settings (processor).announcementLanguageOverride);

        ProcessorStatusSnapshot snapshot;
        snapshot = processor.takeEditorSnapshot ().status;
        EXPECT_EQ (snapshot.settings.announcementLanguage, c.language);

        // Chosen at construction, so the UI language no longer moves it.
        const ScopedUiLanguage other (c.ui == kEnglish ? kChinese : kEnglish);
        processor.followUiLanguage ();
        EXPECT_EQ (Access::settings (processor).announcementLanguage, c.language);
    }

    const ScopedUiLanguage english (kEnglish);
    QuillbeatAudioProcessor processor;
    // The constructor leaves this flag set, so it is cleared by hand to reach the branch where
    // followUiLanguage does move the cue language, here from 1 to 0.
    Access::settings (processor).announcementLanguageOverride = false;
    {
        const ScopedUiLanguage chinese (kChinese);
        processor.followUiLanguage ();
    }
    EXPECT_EQ (Access::settings (processor).announcementLanguage, 0);

    // A choice by the user sets the flag again, so the switch to Chinese below leaves the value at
    // 1.
    processor.setAnnouncementLanguageByUser (1);
    EXPECT_EQ (Access::settings (processor).announcementLanguage, 1);
    EXPECT_TRUE (Access::settings (processor).announcementLanguageOverride);
    {
        const ScopedUiLanguage chinese (kChinese);
        processor.followUiLanguage ();
    }
    EXPECT_EQ (Access::settings (processor).announcementLanguage, 1);
}

TEST (QuillbeatAudioProcessor, SessionStateLogsOnlyChanges)
{
    const ScopedUiLanguage english (kEnglish);
    QuillbeatAudioProcessor processor;
    // The random marker makes these lines unique in the shared log, so the counts below can be
    // absolute instead of relative to a baseline.
    const auto marker = "marker-" + juce::Uuid ().toString ();

    Access::setSessionState (processor, SessionState::Recorded, marker);
    // Same state and same text as the call before, so no second line is logged. A new state with
    // the same text, as in the calls below, does log.
    Access::setSessionState (processor, SessionState::Recorded, marker);
    EXPECT_EQ (countLinesEndingWith ("[state] Recorded: " + marker), 1);

    Access::setSessionState (processor, SessionState::Error, marker);
    EXPECT_EQ (countLinesEndingWith ("[state] Error: " + marker), 1);
    // A value with no name of its own is logged as "Unknown", but the snapshot still carries the
    // raw number 42 unchanged.
    Access::setSessionState (processor, static_cast<SessionState> (42), marker);
    EXPECT_EQ (countLinesEndingWith ("[state] Unknown: " + marker), 1);

    ProcessorStatusSnapshot snapshot;
    snapshot = processor.takeEditorSnapshot ().status;
    EXPECT_EQ (static_cast<int> (snapshot.sessionState), 42);
    EXPECT_EQ (snapshot.statusText, marker);
}

TEST (QuillbeatAudioProcessor, WorkflowHintReTextsTheStatusWithoutALogLine)
{
    juce::String chineseText;
    {
        // Fetches the text as the Chinese UI shows it. The scope ends before the processor is
        // built, so the status will hold a text in a language other than the current one.
        const ScopedUiLanguage chinese (kChinese);
        chineseText = textSettingsUpdated ();
    }
    const ScopedUiLanguage english (kEnglish);
    QuillbeatAudioProcessor processor;
    Access::setSessionState (processor, SessionState::Recorded, chineseText);
    // Taken after the state was set, since that call logs a line of its own. From here the whole
    // log must stay identical, not just the number of state lines.
    const auto before = DiagnosticLog::instance ().joined ();

    // The stored Chinese text is recognised and replaced by its English counterpart, while the
    // session state stays as it was.
    processor.refreshStatusText ();
    ProcessorStatusSnapshot snapshot;
    snapshot = processor.takeEditorSnapshot ().status;
    EXPECT_EQ (snapshot.statusText, textSettingsUpdated ());
    EXPECT_EQ (snapshot.sessionState, SessionState::Recorded);
    EXPECT_EQ (DiagnosticLog::instance ().joined (), before);

    // With the mismatch flag set, the refresh no longer keeps the settings text: the warning about
    // the sample rate takes its place.
    Access::status (processor).rateMismatch = true;
    processor.refreshStatusText ();
    snapshot = processor.takeEditorSnapshot ().status;
    EXPECT_EQ (snapshot.statusText, textSampleRateDiffers ());
}

TEST (QuillbeatAudioProcessor, PrepareSizesTheScratchBufferAndReleaseEndsIt)
{
    QuillbeatAudioProcessor processor;
    // The scratch buffer has a size even before the first prepareToPlay, although the processor
    // does not count as prepared yet.
    EXPECT_EQ (Access::scratchSamples (processor), 4096);
    EXPECT_FALSE (Access::isPrepared (processor));

    struct Case
    {
        double rate;
        int block;
        int scratch;
    };
    // The scratch size is the block size but at least 64: 32 and 0 both give 64, while 512 and
    // 8192 are kept. The cases run on one processor without a release between them, so the last
    // one also shows the buffer going back from 8192 to 64.
    const Case cases[] = {{48000.0, 32, 64}, {44100.0, 512, 512}, {96000.0, 8192, 8192}, {44100.0, 0, 64}};
    for (const auto& c : cases)
    {
        processor.prepareToPlay (c.rate, c.block);
        EXPECT_TRUE (Access::isPrepared (processor));
        EXPECT_EQ (Access::engineSampleRate (processor), c.rate);
        EXPECT_EQ (Access::scratchSamples (processor), c.scratch) << c.block;
        EXPECT_EQ (Access::scratchChannels (processor), 1);
    }

    // Measured after the prepare calls, so that only what releaseResources writes is compared.
    const auto offset = breadcrumbFileSize ();
    processor.releaseResources ();
    EXPECT_FALSE (Access::isPrepared (processor));
    EXPECT_EQ (breadcrumbTagsSince (offset), juce::StringArray ("releaseResources-begin", "releaseResources-end"));
}

TEST (QuillbeatAudioProcessor, ProcessBlockGivesSilenceAndLeavesMidiAlone)
{
    QuillbeatAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    // Both channels start at 0.5, so the zero magnitude below can only come from processBlock
    // overwriting the samples. getMagnitude without a channel argument covers all channels.
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 3);

    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (midi.getNumEvents (), 1);
    processor.releaseResources ();
}

TEST (QuillbeatAudioProcessor, EditorIsThePlaceholderOfTheEditorsSize)
{
    QuillbeatAudioProcessor processor;
    const auto offset = breadcrumbFileSize ();
    // The caller owns the returned editor. It is declared after the processor, so it is also
    // destroyed first if an assertion ends the test early.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded ());
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<PlaceholderEditor*> (editor.get ()), nullptr);
    EXPECT_EQ (editor->getWidth (), 540);
    EXPECT_EQ (editor->getHeight (), 620);
    EXPECT_EQ (breadcrumbTagsSince (offset), juce::StringArray ("createEditor"));

    // It paints the product's name.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds ());
    EXPECT_EQ (image.getWidth (), 540);
    // The area is centred in the 540 by 620 editor: 170 + 200 / 2 = 270 and 290 + 40 / 2 = 310. A
    // lower bound is used because the exact number of text pixels depends on font rendering,
    // whereas the top 100 rows must be plain background.
    EXPECT_GT (pixelsUnlikeTheCorner (image, {170, 290, 200, 40}), 100);
    EXPECT_EQ (pixelsUnlikeTheCorner (image, {0, 0, 540, 100}), 0);

    // As a wrapper does, the processor is told before its editor goes.
    processor.editorBeingDeleted (editor.get ());
    // The processor must have forgotten the editor by now, because the JUCE editor's destructor
    // asserts that it is no longer the active one.
    editor.reset ();
    EXPECT_EQ (processor.getActiveEditor (), nullptr);
    // Closing an editor does not end the processor's life, so work that holds the token may still
    // run.
    EXPECT_TRUE (isTokenAlive (Access::aliveFlag (processor)));
}

TEST (QuillbeatAudioProcessor, DestructionWritesItsBreadcrumbsInOrder)
{
    const auto offset = breadcrumbFileSize ();
    {
        QuillbeatAudioProcessor processor;
    }
    // The comparison is exact, so an extra, missing or reordered tag fails it. The processor was
    // never prepared, and no releaseResources tags are expected.
    EXPECT_EQ (breadcrumbTagsSince (offset),
               juce::StringArray ("processor-dtor-begin", "startup-cancel", "processor-before-previewStream-shutdown",
                                  "processor-before-stopThread", "processor-after-stopThread", "processor-dtor-end"));
}

TEST (QuillbeatAudioProcessor, NothingPostedRunsOnceDestructionBegan)
{
    // The counter and the token are declared outside the inner scope because both are used after
    // the processor is gone.
    std::atomic<int> runs{0};
    AliveToken token;
    {
        QuillbeatAudioProcessor processor;
        token = Access::aliveFlag (processor);
        // Pending when the processor goes: it holds the processor, and must never run.
        ASSERT_TRUE (Access::postToMessageThread (processor,
                                                  [&runs, &processor]
                                                  {
                                                      ++runs;
                                                      Access::setSessionState (processor, SessionState::Error,
                                                                               "after destruction");
                                                  }));
        // Both posts are accepted while the token is alive. Nothing dispatches messages inside
        // this scope, so they are still waiting when the destructor runs.
        ASSERT_TRUE (postIfAlive (token, [&runs] { ++runs; }));
    }
    // The test's copy keeps the flag itself in existence after the processor; only its value has
    // turned false.
    ASSERT_NE (token, nullptr);
    EXPECT_FALSE (token->load ());

    // Posted after the processor went: refused at once.
    EXPECT_FALSE (postIfAlive (token, [&runs] { ++runs; }));
    std::atomic<bool> launchedRan{false};
    std::atomic<bool> drained{false};
    // Unlike postIfAlive, this call returns true even with a dead token. What counts is that the
    // function it was given does not run.
    ASSERT_TRUE (launchIfAlive (token, [&] { launchedRan = true; }));
    // Queued behind the pending posts, so once it has run, their turn has come and gone and the
    // counter can be trusted to be final.
    juce::MessageManager::callAsync ([&] { drained = true; });
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return drained.load (); }));
    // The drained queue says nothing about work on other threads, so a launched function gets 20
    // ms in which it would show itself.
    juce::Thread::sleep (20);
    EXPECT_EQ (runs.load (), 0);
    EXPECT_FALSE (launchedRan.load ());
}

TEST (QuillbeatAudioProcessor, PostedCompletionsRunUnderTheStateLock)
{
    QuillbeatAudioProcessor processor;
    std::atomic<bool> ran{false};
    std::atomic<bool> lockedOnEntry{false};
    std::thread worker (
        [&]
        {
            Access::postToMessageThread (processor,
                                         [&]
                                         {
                                             // Entered by the message thread: another thread cannot take it now.
                                             std::thread probe (
                                                 [&]
                                                 {
                                                     // The try has to come from another thread: a JUCE
                                                     // critical section can be entered again by the
                                                     // thread that holds it, so trying on the message
                                                     // thread would succeed and prove nothing.
                                                     const juce::ScopedTryLock attempt (Access::stateLock (processor));
                                                     lockedOnEntry = !attempt.isLocked ();
                                                 });
                                             // Joined before ran is set, so lockedOnEntry already
                                             // has its final value when the waiting test sees ran.
                                             probe.join ();
                                             ran = true;
                                         });
        });
    // The worker only posts. The completion runs later, inside the dispatch loop below, so joining
    // here cannot block on it.
    worker.join ();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return ran.load (); }));
    EXPECT_TRUE (lockedOnEntry.load ());
}

TEST (QuillbeatAudioProcessor, AnEditorAfterShutdownBeganRevivesTheToken)
{
    QuillbeatAudioProcessor processor;
    const auto first = Access::aliveFlag (processor);
    // Clears the flag by hand, as if shutdown had begun, while the processor itself still exists.
    first->store (false);
    EXPECT_FALSE (isTokenAlive (Access::aliveFlag (processor)));

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded ());
    EXPECT_TRUE (isTokenAlive (Access::aliveFlag (processor)));
    EXPECT_FALSE (processor.takeEditorSnapshot ().closing);
    // The editor brings a new token instead of setting the old one back to true. Otherwise work
    // cancelled with the old token would come alive again.
    EXPECT_NE (Access::aliveFlag (processor), first);
    EXPECT_FALSE (first->load ()); // work holding the old token stays dead

    // Told before the unique_ptr destroys the editor at the end of the test, which happens before
    // the processor goes because locals are destroyed in reverse order.
    processor.editorBeingDeleted (editor.get ());
}

TEST (QuillbeatAudioProcessor, GenerationCounterMovesOnEveryBump)
{
    QuillbeatAudioProcessor processor;
    const auto start = Access::generationCounter (processor);
    Access::bumpGenerationCounter (processor);
    Access::bumpGenerationCounter (processor);
    // Compared with the value read first, so the test does not depend on where the counter starts.
    EXPECT_EQ (Access::generationCounter (processor), start + 2);
}

TEST (QuillbeatAudioProcessor, PluginReadoutIsTheHostTransport)
{
    QuillbeatAudioProcessor processor;
    auto& host = Access::hostTransport (processor);
    host.playing = true;
    host.rawBar = 7;
    host.displayedBar = 3;
    host.tempo = 97.5;
    host.tempoValid = true;
    host.numerator = 6;
    host.denominator = 8;
    host.timeSignatureValid = true;
    // This processor is not standalone, so bar, tempo and meter come from the host values set
    // above. The position and standalonePlaying come from this call, and the snapshot carries both
    // sources side by side.
    Access::showStandalonePosition (processor, 12345);

    TransportDisplayInfo info;
    info = processor.takeEditorSnapshot ().transport;
    EXPECT_TRUE (info.playing);
    EXPECT_EQ (info.rawBar, 7);
    EXPECT_EQ (info.displayedBar, 3);
    // A fractional tempo keeps its decimal, whereas the standalone cases further down expect a
    // whole one as "120".
    EXPECT_EQ (formatTempoLabel (info), "97.5");
    EXPECT_EQ (formatTimeSignatureLabel (info), "6/8");
    EXPECT_EQ (info.position, 12345);
    EXPECT_TRUE (info.positionValid);
    EXPECT_TRUE (info.standalonePlaying);
}

namespace
{
// Four bars of 2 s at 48 kHz starting 0.1 s in; 4/4 at 120, then 3/4 from bar 3 at 90.
RecordedTimeline readoutTimeline ()
{
    RecordedTimeline timeline;
    timeline.sampleRate = 48000.0;
    timeline.totalBars = 4;
    // The first bar starts at 0.1 * 48000 = 4800 and each bar lasts 2 * 48000 = 96000 samples. The
    // change at bar 3 keeps that length: four beats at 120 and three beats at 90 both take 2 s.
    timeline.barSampleMap = {{1, 4800}, {2, 100800}, {3, 196800}, {4, 292800}};
    // The end of bar 4: 292800 + 96000 = 388800. Positions beyond it are past the end.
    timeline.totalSamples = 388800;
    timeline.tempoChanges = {{1, 1.0, 120.0, 120.0}, {3, 1.0, 90.0, 90.0}};
    timeline.timeSigChanges = {{1, 4, 4}, {3, 3, 4}};
    return timeline;
}
} // namespace

TEST (QuillbeatAudioProcessor, StandaloneReadoutFindsTheBarOfTheCursor)
{
    struct Case
    {
        const char* name;
        int64_t position;
        int customStartBar; // 0: numbering from bar 1
        bool playing;
        int rawBar;
        int displayedBar;
        bool barValid;
        const char* tempo;
        const char* meter;
        bool pastEnd;
    };
    // The raw bar is the last one that starts at or before the position: 150000 lies between
    // 100800 and 196800, so it is bar 2. At 400000, beyond 388800, bar 4 is kept and pastEnd is
    // set. Custom numbering counts from the start bar, so raw bar 3 with start bar 2 shows 3 - 2 +
    // 1 = 2. With start bar 5 it shows 0 and is not valid, though tempo and meter are still read.
    const Case cases[] = {
        {"before the first bar", 100, 0, false, 0, 0, false, "--", "--/--", false},
        {"first bar start", 4800, 0, true, 1, 1, true, "120", "4/4", false},
        {"inside bar 2", 150000, 0, true, 2, 2, true, "120", "4/4", false},
        {"bar 3 changes meter and tempo", 196800, 0, true, 3, 3, true, "90", "3/4", false},
        {"past the end", 400000, 0, true, 4, 4, true, "90", "3/4", true},
        {"renumbered from bar 2", 196800, 2, true, 3, 2, true, "90", "3/4", false},
        {"before the renumbered start", 196800, 5, true, 3, 0, false, "90", "3/4", false},
    };
    for (const auto& c : cases)
    {
        // Each case gets its own processor, so no timeline or numbering setting carries over from
        // the case before.
        const auto standalone = makeStandaloneProcessor ();
        auto& processor = *standalone;
        Access::setTimeline (processor, readoutTimeline ());
        // A start bar of 0 in the table turns custom numbering off, so the 0 stored next to it is
        // not used as a bar.
        Access::settings (processor).barCues.useCustomStartBar = c.customStartBar > 0;
        Access::settings (processor).barCues.customStartBar = c.customStartBar;
        Access::showStandalonePosition (processor, c.position);

        TransportDisplayInfo info;
        info = processor.takeEditorSnapshot ().transport;
        // The position is shown in every case, yet before the first bar playing is false and the
        // labels are dashes: without a bar under the cursor there is nothing to read out.
        EXPECT_EQ (info.playing, c.playing) << c.name;
        EXPECT_EQ (info.rawBar, c.rawBar) << c.name;
        EXPECT_EQ (info.displayedBar, c.displayedBar) << c.name;
        EXPECT_EQ (info.barValid, c.barValid) << c.name;
        // Custom numbering is reported even when the bar comes before the custom start, as in the
        // last case, where barValid is false.
        EXPECT_EQ (info.customNumbering, c.playing && c.customStartBar > 0) << c.name;
        EXPECT_EQ (formatTempoLabel (info), c.tempo) << c.name;
        EXPECT_EQ (formatTimeSignatureLabel (info), c.meter) << c.name;
        EXPECT_EQ (info.pastEnd, c.pastEnd) << c.name;
        EXPECT_EQ (info.position, c.position) << c.name;
    }
}
