// The Work page on the real processor, in the standalone program's mode, with the project's speech pack: the
// road from Generate to a revealed track and "Generation complete — press play", playback with processBlock
// run on a device thread of its own, Space and a click on the waveform, Clear without a question, the
// metronome kept in the user's preferences, and the pause sign's two bars. The window's clock is the test's.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/DiagnosticLog.h"
#include "common/MessageLoop.h"
#include "common/UiTexts.h"
#include "common/UserPrefs.h"
#include "processor/QuillbeatAudioProcessor.h"
#include "support/SongFixtures.h"
#include "ui/look/QuillbeatLookAndFeel.h"
#include "ui/support/EditorProbe.h"
#include "ui/support/MouseEvents.h"
#include "ui/support/UnreachableServices.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// Used for prepareToPlay as well as for the device's buffers, so a block is never larger than what
// the processor was prepared for.
constexpr int kBlock = 512;

std::unique_ptr<QuillbeatAudioProcessor> standaloneProcessor ()
{
    // JUCE hands this type to a processor while it is being constructed, so it has to be set just
    // before. It is put back afterwards, or processors built later on this thread would also take
    // themselves for standalone.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor =
        std::make_unique<QuillbeatAudioProcessor> (unreachableServices (), FeedbackHandOff::ofThisSystem ());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

struct Standalone
{
    Standalone () : processor (standaloneProcessor ()) { processor->prepareToPlay (48000.0, kBlock); }

    // The window goes first because it refers to the processor, then the messages already posted
    // run while the processor is still alive, and only then does it release its resources.
    ~Standalone ()
    {
        window = nullptr;
        drainPostedMessages ();
        processor->releaseResources ();
    }

    EditorSnapshot snapshot () { return processor->takeEditorSnapshot (); }

    void importSong ()
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("work-page.mid");
        // Eight bars: 4/4 at 120 from bar 1, so 2 s a bar, and 3/4 at 96 from bar 5, so 1.875 s a
        // bar. The playback test counts on these lengths.
        writeSongMidi (file, {{1, 4, 4, 120.0}, {5, 3, 4, 96.0}}, 8);
        bool delivered = false;
        // The import only delivers its result; the song is in place once applyMidiImportResult has
        // taken it, with an empty string for success. The callback holds delivered by reference,
        // so this method pumps until it has run.
        processor->importMidiFileAsync (
            file.getFullPathName (),
            [this, file, &delivered] (MidiImportDelivery delivery)
            {
                EXPECT_EQ (processor->applyMidiImportResult (delivery, file.getFullPathName ()), "");
                delivered = true;
            });
        ASSERT_TRUE (pump ([&] { return delivered; }));
    }

    // Each condition covers another stage: no generation running, no waveform loading, and the
    // session itself ready. Tests wait for all three before they touch the window.
    bool ready ()
    {
        const auto s = snapshot ();
        return !s.generation.running && !s.status.waveformLoading && s.status.sessionState == SessionState::Ready;
    }

    // The window is given a size but not put on the desktop. Its timer callbacks are called by the
    // tests themselves to refresh it.
    void open ()
    {
        window = std::make_unique<QuillbeatAudioProcessorEditor> (*processor, *processor);
        window->setClock (time.clock ());
        window->setSize (540, 620);
    }

    // A device's audio thread: blocks of 512 samples, one after another, then it stops.
    void runDevice (int blocks)
    {
        // The processor is called from a thread other than the message thread, as a device would.
        // The join means that all blocks are done when this returns, so a snapshot taken next is
        // settled. At 48 kHz, 100 blocks are 51200 samples or about 1.07 s.
        std::thread device (
            [this, blocks]
            {
                juce::AudioBuffer<float> buffer (2, kBlock);
                juce::MidiBuffer midi;
                for (int i = 0; i < blocks; ++i)
                {
                    // Cleared for each block, so the processor gets silence as input and not its
                    // own last output.
                    buffer.clear ();
                    processor->processBlock (buffer, midi);
                }
            });
        device.join ();
    }

    void click (const char* id)
    {
        // triggerClick only posts the click; it takes effect when the messages are drained.
        child<juce::Button> (*window, id)->triggerClick ();
        drainPostedMessages ();
    }

    juce::String text (const char* id) { return child<juce::Label> (*window, id)->getText (); }

    std::unique_ptr<QuillbeatAudioProcessor> processor;
    ManualClock time;
    std::unique_ptr<QuillbeatAudioProcessorEditor> window;
};
} // namespace

TEST (WorkPageGui, GenerateRevealsTheTrackThenPlaySpaceAndAClickDriveIt)
{
    Standalone app;
    app.importSong ();
    ASSERT_TRUE (pump ([&] { return app.ready (); })) << DiagnosticLog::instance ().joined ();
    app.open ();
    auto& editor = *app.window;
    editor.timerCallback ();
    auto& view = *child<WaveformView> (editor, "waveformView");

    // The count is compared with its value before the click, since the import may have started
    // generations of its own.
    const auto before = app.snapshot ().generation.startedCount;
    app.click ("generateButton");
    EXPECT_GT (app.snapshot ().generation.startedCount, before);
    // The overlay follows the snapshot, so it appears at a refresh and not at the click.
    editor.timerCallback ();
    EXPECT_TRUE (editor.getGeneratingOverlay ().isVisible ());
    // Besides the generation, the thumbnail of the new output has to be fully loaded before the
    // waveform can be shown.
    ASSERT_TRUE (pump ([&] { return app.ready () && app.processor->getOutputThumbnail ().isFullyLoaded (); }));
    drainPostedMessages ();
    app.time.now += 500; // the overlay's least time
    editor.timerCallback ();
    drainPostedMessages ();
    EXPECT_FALSE (editor.getGeneratingOverlay ().isVisible ());
    ASSERT_TRUE (view.isRevealActive ()) << "a new output is revealed";
    EXPECT_FALSE (view.isLoading ());
    // The view's own tick with the clock unmoved: the sweep must not end by the number of ticks.
    // After 1000 ms more, the same call finishes it.
    view.timerCallback ();
    EXPECT_LT (view.getRevealProgress (), 1.0f) << "the sweep waits for the clock";
    app.time.now += 1000;
    view.timerCallback ();
    EXPECT_FALSE (view.isRevealActive ());
    EXPECT_FALSE (view.isAnimating ());
    EXPECT_EQ (app.text ("statusLine"), textGenerationCompletePressPlay ());

    // Play: the pause sign, and the bar readout moves as the device plays.
    auto& play = *child<juce::Button> (editor, "playButton");
    app.click ("playButton");
    editor.timerCallback ();
    EXPECT_EQ (play.getButtonText (), pauseSignText ());
    // About 1.07 s of playing, still within the first 2 s bar. The 400 blocks further down bring
    // it to about 5.33 s, so the displayed bar has to rise.
    app.runDevice (100);
    editor.timerCallback ();
    const auto first = app.snapshot ().transport;
    EXPECT_TRUE (first.standalonePlaying);
    EXPECT_EQ (app.text ("bigReadout"), textBarLabel (first.displayedBar));
    app.runDevice (400);
    editor.timerCallback ();
    const auto later = app.snapshot ().transport;
    EXPECT_GT (later.displayedBar, first.displayedBar);
    EXPECT_EQ (app.text ("bigReadout"), textBarLabel (later.displayedBar));
    EXPECT_TRUE (view.isPlayheadVisible ());
    EXPECT_GT (view.getPlayheadFraction (), 0.0f);

    // Space pauses: the device plays on, the cursor stays.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    // These 50 blocks let the audio side take in the pause before the position is noted. The 300
    // that follow, more than three seconds, must not move it.
    app.runDevice (50);
    const auto paused = app.snapshot ().transport;
    app.runDevice (300);
    editor.timerCallback ();
    EXPECT_FALSE (app.snapshot ().transport.standalonePlaying);
    EXPECT_EQ (app.snapshot ().transport.position, paused.position);
    EXPECT_NE (play.getButtonText (), pauseSignText ());

    // A click on the waveform's left edge seeks to the start.
    view.mouseDown (pressAt (view, 2.0f, 20.0f));
    // Two blocks give the processor the chance to carry out the seek. Playback is paused, so the
    // position then stays at exactly 0.
    app.runDevice (2);
    editor.timerCallback ();
    EXPECT_EQ (app.snapshot ().transport.position, 0);
    EXPECT_FLOAT_EQ (view.getPlayheadFraction (), 0.0f);
}

TEST (WorkPageGui, PlayStopsAnAuditionBeforeTheTrackPlays)
{
    Standalone app;
    app.importSong ();
    ASSERT_TRUE (pump ([&] { return app.ready (); }));
    app.open ();
    app.window->timerCallback ();
    app.processor->auditionCue (3, 4, false);
    // The cue is first pending and then plays, so the test waits for the pending state to end
    // before it checks the playing one.
    ASSERT_TRUE (pump ([&] { return !app.snapshot ().audition.auditionPending; }));
    ASSERT_TRUE (app.snapshot ().audition.auditionPlaying);
    app.click ("playButton");
    // Checked before a block is run: the click itself ends the audition, and the track starts
    // afterwards.
    EXPECT_FALSE (app.snapshot ().audition.auditionPlaying);
    app.runDevice (20);
    EXPECT_TRUE (app.snapshot ().transport.standalonePlaying);
}

TEST (WorkPageGui, ClearAsksNothingAndTheMetronomeIsKept)
{
    Standalone app;
    app.importSong ();
    ASSERT_TRUE (pump ([&] { return app.ready (); }));
    app.open ();
    app.window->timerCallback ();
    // Counted before the click, so that a dialog would show as one more window on the desktop,
    // even if it were not modal.
    const int windows = juce::Desktop::getInstance ().getNumComponents ();

    app.click ("clearButton");
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent (), nullptr);
    EXPECT_EQ (juce::Desktop::getInstance ().getNumComponents (), windows) << "no dialog";
    EXPECT_FALSE (app.processor->hasTimeline ());
    EXPECT_FALSE (app.snapshot ().status.outputAvailable);

    const auto prefs = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                           .getChildFile ("Quillbeat")
                           .getChildFile ("user-prefs.json");
    // Makes sure that the preferences path lies under the home directory JUCE reports before its
    // content is relied on.
    ASSERT_TRUE (prefs.getFullPathName ().startsWith (
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName ()));
    // On comes first, so the metronome must start switched off; the check inside the loop stops
    // the test if it does not.
    for (const bool on : {true, false})
    {
        auto& metronome = *child<juce::Button> (*app.window, "metronomeButton");
        ASSERT_NE (metronome.getToggleState (), on);
        app.click ("metronomeButton");
        EXPECT_EQ (app.snapshot ().previewMetronome, on);
        // Read anew from the disk in each round, so the change has to be written by the time the
        // click has been handled.
        const auto saved = juce::JSON::parse (prefs);
        ASSERT_TRUE (saved.isObject ()) << prefs.getFullPathName ();
        EXPECT_EQ ((bool)saved["previewMetronome"], on);
    }
}

TEST (WorkPageGui, ThePauseSignIsTwoBarsOfThePlainFace)
{
    QuillbeatLookAndFeel look;
    juce::TextButton button (pauseSignText ());
    button.setLookAndFeel (&look);
    button.setSize (40, 30);
    // The image starts transparent and only the button's text is drawn on it, so an opaque pixel
    // can come from nothing but the sign.
    juce::Image image (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (image);
        look.drawButtonText (g, button, false, false);
    }
    int runs = 0;
    bool inInk = false;
    // Walks along the middle row and counts each step from blank to ink. Two bars with a gap give
    // 2; a solid block or a missing glyph's box outline would not look like two separate filled
    // bars in the drawing, but only the count of runs is tested.
    for (int x = 0; x < 40; ++x)
    {
        const bool ink = image.getPixelAt (x, 15).getAlpha () > 128;
        runs += ink && !inInk ? 1 : 0;
        inInk = ink;
    }
    EXPECT_EQ (runs, 2);
    // The sign is drawn as bars while the button keeps its character, which other tests compare
    // with pauseSignText.
    EXPECT_EQ (button.getButtonText (), juce::String::fromUTF8 ("\xe2\x8f\xb8")) << "the text stays";
    button.setLookAndFeel (nullptr);
}

// The reading mode takes its skin with it; the ladder's Auto clears every override; a chip's pick reaches the
// processor and a taken cue language stops following the UI's.
TEST (WorkPageGui, TheSettingRowsReachTheProcessor)
{
    Standalone app;
    app.importSong ();
    ASSERT_TRUE (pump ([&] { return app.ready (); }));
    app.open ();
    auto& editor = *app.window;
    editor.timerCallback ();
    drainPostedMessages ();

    auto& mode = *child<juce::ComboBox> (editor, "readingModeBox");
    // Item 2 comes before item 1 so that the last choice is a real change; a combo box does not
    // notify when the same item is set again. Items count from 1 and modes from 0, so item 2 is
    // mode 1 with the military skin.
    for (const int item : {2, 1})
    {
        // The synchronous notification runs the listeners before the call returns, so the snapshot
        // can be read without draining messages.
        mode.setSelectedId (item, juce::sendNotificationSync);
        EXPECT_EQ (app.snapshot ().status.settings.barReadingMode, item - 1);
        EXPECT_EQ (editor.getSkinTheme (), item == 2 ? kSkinMilitary : kSkinAirport);
    }

    auto& ladder = *child<RateLadderColumn> (editor, "rateLadder");
    // Calls the column's callback as a click would. The window passes the step to the processor
    // and writes the held value back to the column, which is why ladder.rateStep changes too.
    ladder.onChange (2);
    EXPECT_EQ (app.snapshot ().rateStep, 2);
    EXPECT_FALSE (app.snapshot ().fineTuneAutoOptimize);
    EXPECT_EQ (ladder.rateStep, 2) << "the column shows what the processor holds";
    // Automatic is sent as -1: the step returns to kAutomaticRateStep and the automatic
    // fine-tuning, switched off by the step before, is on again.
    ladder.onChange (-1);
    EXPECT_EQ (app.snapshot ().rateStep, kAutomaticRateStep);
    EXPECT_TRUE (app.snapshot ().fineTuneAutoOptimize);
    EXPECT_EQ (ladder.rateStep, -1);

    auto& language = *child<AnnouncementLanguageIndicator> (editor, "languageIndicator");
    // Picks whichever of 0 and 1 is not in use, so the choice is a change whatever the default is.
    // Menu items count from 1, so language 0 is item 1.
    const int other = app.snapshot ().status.settings.announcementLanguage == 1 ? 0 : 1;
    language.handleMenuResult (other + 1);
    EXPECT_EQ (app.snapshot ().status.settings.announcementLanguage, other);
    EXPECT_TRUE (app.snapshot ().announcementLanguageOverride);
}
