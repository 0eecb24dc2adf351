// The Fine-tune page inside the product's window, on a real processor that imported a song and generated
// its cue track: its tab opens it, a click on a lane and two keys edit a bar, the Work tab leaves it, and
// closing the window ends a confirmation the page left open.
#include "common/MessageLoop.h"
#include "common/ScopedUiLanguage.h"
#include "gui/GuiTestSupport.h"
#include "processor/QuillbeatAudioProcessor.h"
#include "support/SongFixtures.h"
#include "ui/panels/BarLaneRow.h"
#include "ui/panels/FineTunePanel.h"
#include "ui/support/EditorProbe.h"
#include "ui/support/UnreachableServices.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
constexpr int kBarTicks = 4 * 960;

struct GeneratedSession
{
    GeneratedSession () : processor (unreachableServices (), FeedbackHandOff::ofThisSystem ())
    {
        processor.prepareToPlay (48000.0, 512);
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lanes.mid");
        writeSongMidi (file, {{1, 4, 4, 120.0}, {5, 3, 4, 0.0}}, 8);
        std::optional<MidiImportDelivery> delivery;
        processor.importMidiFileAsync (file.getFullPathName (), [&delivery] (MidiImportDelivery d) { delivery = d; });
        EXPECT_TRUE (pump ([&] { return delivery.has_value (); }));
        if (delivery.has_value ())
        {
            EXPECT_EQ (processor.applyMidiImportResult (*delivery, file.getFullPathName ()), "");
        }
    }

    bool ready ()
    {
        const auto s = processor.takeEditorSnapshot ();
        return !s.generation.running && s.status.sessionState == SessionState::Ready && s.status.outputAvailable;
    }

    QuillbeatAudioProcessor processor;
};

const CueBlockPlan* barCueOf (const FineTunePanel& page, int bar)
{
    if (const auto* row = page.findRow (bar))
        for (const auto& block : row->blocks)
            if (block.kind == CueKind::Bar)
                return &block;
    return nullptr;
}
} // namespace

TEST (FineTuneInWindow, TheTabOpensThePageWhoseKeysEditABar)
{
    ScopedUiLanguage english (kEnglish);
    GeneratedSession session;
    ASSERT_TRUE (pump ([&] { return session.ready (); }));

    ManualClock time;
    auto window = std::make_unique<QuillbeatAudioProcessorEditor> (session.processor, session.processor);
    window->setClock (time.clock ());
    window->setSize (QuillbeatAudioProcessorEditor::kMaxWidth, QuillbeatAudioProcessorEditor::kMaxHeight);
    window->addToDesktop (0);
    window->setVisible (true);
    window->timerCallback ();

    auto* page = child<FineTunePanel> (*window, "fineTunePanel");
    auto* tab = child<juce::Button> (*window, "fineTuneTab");
    ASSERT_NE (page, nullptr);
    ASSERT_NE (tab, nullptr);
    ASSERT_TRUE (tab->isEnabled ()) << "a timeline is there";
    click (*tab);
    EXPECT_EQ (window->getCurrentPage (), QuillbeatAudioProcessorEditor::fineTunePage);
    ASSERT_TRUE (page->isShowing ());
    EXPECT_FALSE (page->getBounds ().isEmpty ());

    // The window's refresh brings the page the session's rows.
    const auto pageHoldsLatestRows = [&]
    {
        time.now += QuillbeatAudioProcessorEditor::kRefreshMs;
        window->timerCallback ();
        const auto status = session.processor.getSettingsPanelStatus (std::nullopt, false);
        return !status.analysisInFlight && page->getRowsRevision () == status.barPlanRevision &&
               page->findRow (2) != nullptr;
    };
    ASSERT_TRUE (pump (pageHoldsLatestRows));

    const auto index = page->rowIndexForBar (2);
    page->rowList.scrollToEnsureRowIsOnscreen (index);
    auto* lane = dynamic_cast<FineTunePanel::BarLaneRow*> (page->rowList.getComponentForRowNumber (index));
    ASSERT_NE (lane, nullptr);
    const auto& blocks = page->findRow (2)->blocks;
    const auto at = std::find_if (blocks.begin (), blocks.end (), [] (auto& b) { return b.kind == CueKind::Bar; });
    ASSERT_NE (at, blocks.end ());
    const auto startBefore = at->startTicks;
    const auto cell = kBarTicks / page->gridCellsForBar (*page->findRow (2));
    dragOnScreen (*lane, lane->blockBounds ((int)(at - blocks.begin ())).getCentre ().toInt (), {});
    EXPECT_EQ (page->getSelection (), (std::set<CueBlockKey>{{2, CueKind::Bar}}));
    EXPECT_TRUE (page->hasKeyboardFocus (true));

    // M mutes the bar's cue, Right moves it to the next grid line: each goes to the processor at once.
    pressKey (*window, juce::KeyPress ('m'));
    auto stored = session.processor.getBarCueOverride (2);
    EXPECT_TRUE (stored.muteBar);
    EXPECT_FALSE (session.processor.takeEditorSnapshot ().fineTuneAutoOptimize) << "the layout is the user's now";
    pressKey (*window, juce::KeyPress (juce::KeyPress::rightKey));
    stored = session.processor.getBarCueOverride (2);
    ASSERT_TRUE (stored.barPlacement.has_value ());
    EXPECT_GT (stored.barPlacement->startTicks, startBefore);
    EXPECT_EQ (stored.barPlacement->startTicks % cell, 0) << "on the grid";
    EXPECT_TRUE (stored.muteBar) << "the mute stays";

    // The next rows show both, and the block stays selected.
    ASSERT_TRUE (pump (pageHoldsLatestRows));
    const auto* shown = barCueOf (*page, 2);
    ASSERT_NE (shown, nullptr);
    EXPECT_TRUE (shown->muted);
    EXPECT_EQ (shown->startTicks, stored.barPlacement->startTicks);
    EXPECT_EQ (page->getSelection (), (std::set<CueBlockKey>{{2, CueKind::Bar}}));

    // The Work tab leaves the page; back on it, a Reset all confirmation left open ends with the window.
    click (*child<juce::Button> (*window, "workTab"));
    EXPECT_EQ (window->getCurrentPage (), QuillbeatAudioProcessorEditor::workPage);
    EXPECT_FALSE (page->isVisible ());
    click (*tab);
    ASSERT_TRUE (page->isShowing ());
    click (page->resetAllButton);
    auto* dialog = theDialog ();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->wasOpenedOver (*page));
    window = nullptr;
    EXPECT_TRUE (noDialogLeft ());
    EXPECT_FALSE (session.processor.getBarCueOverride (2).isEmpty ()) << "closing answers nothing";
}
