#pragma once

// The Fine-tune page in a real window over a real processor: a song imported from a MIDI file, rendered
// once with the real speech pack, and its analysis rows. The message loop, the mouse and the keys are
// driven by the test; the clock of the mouse events is the test's own.
#include "common/MessageLoop.h"
#include "gui/GuiTestSupport.h"
#include "processor/QuillbeatAudioProcessor.h"
#include "support/SongFixtures.h"
#include "ui/look/QuillbeatLookAndFeel.h"
#include "ui/panels/BarLaneRow.h"
#include "ui/panels/FineTunePanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace quillbeat::testing
{
constexpr double kSongRate = 48000.0;
constexpr int kSongBars = 12;

// 4/4 at 120 BPM, 3/4 from bar 5, 6/8 at 90 BPM from bar 9: bar 4 and bar 8 carry previews.
inline std::vector<SongSection> fineTuneSong ()
{
    return {{1, 4, 4, 120.0}, {5, 3, 4, 0.0}, {9, 6, 8, 90.0}};
}

// One processor for the whole suite: the song is imported and rendered once.
class FineTuneSuite : public ::testing::Test
{
public:
    static void SetUpTestSuite ();
    static void TearDownTestSuite ();

protected:
    void SetUp () override;
    void TearDown () override;

    static QuillbeatAudioProcessor& processor () { return *sharedProcessor; }
    static EditorSession& session () { return *sharedSession; }

    // Refreshes the page until the session's analysis has settled and the page holds its latest rows.
    bool settle ();
    // Renders the cue track again and waits for it; true once it is there.
    bool renderTrack ();
    juce::String outputPath ();

    FineTunePanel& page () { return *panel; }
    // The lane of a bar, scrolled on screen.
    FineTunePanel::BarLaneRow& lane (int bar);
    const CueBlockPlan& block (int bar, int kind);
    int blockIndex (int bar, int kind);
    // The centre of a block of a lane, in the lane's coordinates.
    juce::Point<float> blockCentre (int bar, int kind);

    // Mouse and keys as the window's peer receives them, each event a few milliseconds of the test's
    // own clock after the last one, so double-clicks are recognised however loaded the machine is.
    void press (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods = {});
    void moveTo (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods = {});
    void release (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods = {});
    void clickAt (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods = {});
    void doubleClickAt (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods = {});
    void dragBy (juce::Component& c, juce::Point<float> local, juce::Point<float> offset, juce::ModifierKeys mods = {});
    void key (const juce::KeyPress& keyPress);
    // The pointer comes to rest over the point, no button held.
    void hover (juce::Component& c, juce::Point<float> local);
    // A long pause on the test's clock: the next press starts a new click series.
    void pause () { eventTime += 2000; }

    struct Window final : juce::Component
    {
        Window ();
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    std::unique_ptr<Window> window;
    std::unique_ptr<QuillbeatLookAndFeel> lookAndFeel;
    std::unique_ptr<FineTunePanel> panel;

private:
    void sendMouse (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods, bool down);

    static inline std::unique_ptr<QuillbeatAudioProcessor> sharedProcessor;
    static inline EditorSession* sharedSession = nullptr;
    int64_t eventTime = 1'000'000;
};

namespace detail
{
// Two minutes at most for a render or an analysis; the sanitizer builds are slow, and the loop only waits.
constexpr int kLongestWaitMs = 120000;

inline bool pumpUntil (const std::function<bool ()>& done)
{
    const auto end = juce::Time::getMillisecondCounter () + (juce::uint32)kLongestWaitMs;
    while (!done ())
    {
        if (juce::Time::getMillisecondCounter () > end)
            return done ();
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

inline bool generationIdle (EditorSession& session)
{
    return session.takeEditorSnapshot ().status.sessionState != SessionState::Generating;
}
} // namespace detail

inline void FineTuneSuite::SetUpTestSuite ()
{
    sharedProcessor = std::make_unique<QuillbeatAudioProcessor> ();
    sharedProcessor->prepareToPlay (kSongRate, 512);
    sharedSession = sharedProcessor.get ();

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Fine Tune Song.mid");
    writeSongMidi (file, fineTuneSong (), kSongBars);
    std::optional<MidiImportDelivery> delivery;
    sharedSession->importMidiFileAsync (file.getFullPathName (),
                                        [&delivery] (MidiImportDelivery d) { delivery = std::move (d); });
    ASSERT_TRUE (detail::pumpUntil ([&delivery] { return delivery.has_value (); }));
    ASSERT_TRUE (delivery->ok) << delivery->message;
    ASSERT_EQ (sharedSession->applyMidiImportResult (*delivery, file.getFullPathName ()), "");
    ASSERT_TRUE (detail::pumpUntil (
        []
        {
            const auto snapshot = sharedSession->takeEditorSnapshot ();
            return snapshot.status.sessionState == SessionState::Ready && snapshot.status.outputAvailable;
        }));
}

inline void FineTuneSuite::TearDownTestSuite ()
{
    sharedSession = nullptr;
    sharedProcessor.reset ();
    runMessages (20);
}

inline FineTuneSuite::Window::Window ()
{
    setOpaque (true);
    addToDesktop (0);
    setBounds (100, 60, 720, 640);
    setVisible (true);
}

inline void FineTuneSuite::SetUp ()
{
    ASSERT_NE (sharedProcessor, nullptr);
    // Every test starts from the automatic layout with no override left by another.
    ASSERT_TRUE (detail::pumpUntil ([] { return detail::generationIdle (*sharedSession); }));
    sharedSession->resetCueOverrides ();
    if (!sharedSession->takeEditorSnapshot ().fineTuneAutoOptimize)
        sharedSession->setFineTuneAutoOptimize (true);
    sharedSession->stopAudition ();

    window = std::make_unique<Window> ();
    lookAndFeel = std::make_unique<QuillbeatLookAndFeel> ();
    panel = std::make_unique<FineTunePanel> (*sharedSession);
    panel->applyLookAndFeelToChildren (lookAndFeel.get ());
    panel->setBounds (10, 10, 700, 620);
    window->addAndMakeVisible (*panel);
    ASSERT_TRUE (settle ());
}

inline void FineTuneSuite::TearDown ()
{
    closeDialogsSilently ();
    panel.reset ();
    window.reset ();
    lookAndFeel.reset ();
}

inline bool FineTuneSuite::settle ()
{
    return detail::pumpUntil (
        [this]
        {
            page ().refreshFromProcessor ();
            const auto status = session ().getSettingsPanelStatus (std::nullopt, false);
            return !status.analysisInFlight && page ().getRowsRevision () == status.barPlanRevision &&
                   !page ().getRows ().empty ();
        });
}

inline bool FineTuneSuite::renderTrack ()
{
    session ().startSpeechGeneration ();
    return detail::pumpUntil (
        [this]
        {
            const auto snapshot = session ().takeEditorSnapshot ();
            return snapshot.status.sessionState == SessionState::Ready && snapshot.status.outputAvailable;
        });
}

inline juce::String FineTuneSuite::outputPath ()
{
    return session ().takeEditorSnapshot ().status.outputPath;
}

inline FineTunePanel::BarLaneRow& FineTuneSuite::lane (int bar)
{
    const auto index = page ().rowIndexForBar (bar);
    EXPECT_GE (index, 0) << "bar " << bar;
    page ().rowList.scrollToEnsureRowIsOnscreen (index);
    auto* row = dynamic_cast<FineTunePanel::BarLaneRow*> (page ().rowList.getComponentForRowNumber (index));
    if (row == nullptr)
        throw std::runtime_error ("no lane on screen for the bar");
    return *row;
}

inline int FineTuneSuite::blockIndex (int bar, int kind)
{
    const auto* row = page ().findRow (bar);
    if (row != nullptr)
        for (size_t i = 0; i < row->blocks.size (); ++i)
            if (row->blocks[i].kind == kind)
                return (int)i;
    throw std::runtime_error ("the bar has no block of that kind");
}

inline const CueBlockPlan& FineTuneSuite::block (int bar, int kind)
{
    return page ().findRow (bar)->blocks[(size_t)blockIndex (bar, kind)];
}

inline juce::Point<float> FineTuneSuite::blockCentre (int bar, int kind)
{
    return lane (bar).blockBounds (blockIndex (bar, kind)).getCentre ();
}

inline void FineTuneSuite::sendMouse (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods, bool down)
{
    eventTime += 5;
    auto* top = c.getTopLevelComponent ();
    const auto inTop = top->getLocalPoint (&c, local);
    // The keys held come from the framework's record of them, as the X events would have set it.
    const auto held = mods.withoutMouseButtons ();
    juce::ModifierKeys::currentModifiers = held;
    const auto buttons = down ? held.withFlags (mods.isPopupMenu () ? juce::ModifierKeys::rightButtonModifier
                                                                    : juce::ModifierKeys::leftButtonModifier)
                              : held;
    if (auto* peer = top->getPeer ())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inTop, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                eventTime);
}

inline void FineTuneSuite::press (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods)
{
    sendMouse (c, local, mods, false);
    sendMouse (c, local, mods, true);
}

inline void FineTuneSuite::moveTo (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods)
{
    sendMouse (c, local, mods, true);
}

inline void FineTuneSuite::release (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods)
{
    sendMouse (c, local, mods, false);
}

inline void FineTuneSuite::clickAt (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods)
{
    // The lane may be rebound by what the click does: the point is taken before.
    auto* top = c.getTopLevelComponent ();
    const auto inTop = top->getLocalPoint (&c, local);
    press (*top, inTop, mods);
    release (*top, inTop, mods);
}

inline void FineTuneSuite::doubleClickAt (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods)
{
    clickAt (c, local, mods);
    clickAt (c, local, mods);
}

inline void FineTuneSuite::dragBy (juce::Component& c, juce::Point<float> local, juce::Point<float> offset,
                                   juce::ModifierKeys mods)
{
    auto* top = c.getTopLevelComponent ();
    const auto start = top->getLocalPoint (&c, local);
    press (*top, start, mods);
    for (int step = 1; step <= 4; ++step)
        moveTo (*top, start + offset * ((float)step / 4.0f), mods);
    release (*top, start + offset, mods);
}

inline void FineTuneSuite::hover (juce::Component& c, juce::Point<float> local)
{
    sendMouse (c, local + juce::Point<float> (1.0f, 0.0f), {}, false);
    sendMouse (c, local, {}, false);
}

inline void FineTuneSuite::key (const juce::KeyPress& keyPress)
{
    if (auto* peer = window->getPeer ())
        peer->handleKeyPress (keyPress);
}
} // namespace quillbeat::testing
