#pragma once

// The Fine-tune page: one lane per bar with its cue blocks, their selection, the edits that go to the session
// as one validated batch, and the inspector of the selected blocks.
//
// One class over a file per concern:
//   FineTunePanel.cpp        children, layout, the list of lanes, the refresh from the session, texts, theme,
//                            fonts, destruction
//   BarLaneRow.cpp           the lane of one bar: painting, hit tests, drags (FineTunePanel::BarLaneRow)
//   FineTuneSelection.cpp    the block selection and the keys
//   FineTuneEdits.cpp        the batch protocol, rate, mute and reset edits, the menus, automatic mode, Reset
//                            all, go to bar, the grid choice, the audition
//   FineTunePlacement.cpp    nudges, moves and resizes of the selected blocks
//   FineTuneInspector.cpp    the inspector and the cue text field
// Everything runs on the message thread; every read or write of the session is one call of EditorSession.

#include "processor/EditorSession.h"
#include "ui/look/ThemePalette.h"
#include "ui/panels/BarRowIndex.h"
#include "ui/panels/BlockPlacement.h"
#include "ui/panels/GeneratingOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace quillbeat
{
class FineTunePanel : public juce::Component, public juce::ListBoxModel
{
public:
    using BlockKey = CueBlockKey;
    // Changes the override's settings of the key's kind; applied to every selected block before one commit.
    using BlockEdit = std::function<void (BarCueOverride&, const BlockKey&)>;
    // What an accepted edit changes in the panel's copy of a block until the next rows arrive.
    using BlockPatch = std::function<void (CueBlockPlan&, const BarPlanRow&)>;
    class BarLaneRow;

    static constexpr int kRowHeight = 78;
    static constexpr int kSpinnerSize = 42;

    explicit FineTunePanel (EditorSession& session);
    ~FineTunePanel () override;

    // ---- What the editor calls ----
    // Audition state, the analysis overlay and, on a new rows revision only, the rows.
    void refreshFromProcessor ();
    void updateTexts ();
    void setTheme (int theme);
    // Stores max(scale, 0.75); rows round(78 x scale) high.
    void setUiScale (float scale);
    void applyScaledFonts ();
    void applyLookAndFeelToChildren (juce::LookAndFeel* newLookAndFeel);
    void stopAudition ();

    const ThemePalette& getPalette () const { return palette; }
    float getUiScale () const { return uiScale; }

    // ---- What the lanes read ----
    const std::vector<BarPlanRow>& getRows () const { return rows; }
    int getRowsRevision () const { return rowsRevision; }
    // By bar through an index, never a search.
    int rowIndexForBar (int bar) const;
    const BarPlanRow* findRow (int bar) const;
    const CueBlockPlan* findBlock (const BlockKey& key) const;
    int gridCellsForBar (const BarPlanRow& row) const;
    int getGridMode () const { return gridMode; }
    bool isBlockSelected (int bar, int kind) const;
    bool isPrimaryBlock (int bar, int kind) const;
    bool isBarAuditioning (int bar) const;
    const AuditionState& getAuditionState () const { return auditionState; }
    // False while the panel or a parent is disabled or the session prepares a report.
    bool canEdit ();
    void repaintVisibleRows ();
    // The dragging hand over a block, drawn here: JUCE 7.0.5 decodes its own from a GIF past a buffer's start.
    const juce::MouseCursor& getBlockDragCursor ();

    // ---- Selection (FineTuneSelection.cpp) ----
    const std::set<BlockKey>& getSelection () const { return selection; }
    std::optional<BlockKey> getPrimaryKey () const { return primaryKey; }
    std::vector<BlockKey> selectedKeysPrimaryFirst () const;
    void clickSelectBlock (int bar, int kind, juce::ModifierKeys mods, int clicks);
    void selectSingleBlock (int bar, int kind);
    void selectKindInAllBars (int bar, int kind, juce::ModifierKeys mods);
    void clearSelection ();
    bool keyPressed (const juce::KeyPress& key) override;

    // ---- Edits (FineTuneEdits.cpp) ----
    // One entry per selected key, primary first; a bar's later entry carries its earlier edits too.
    std::vector<BarCueOverride> collectBlockEdits (const BlockEdit& edit);
    CueEditBatchResult commitBlockEdits (std::vector<BarCueOverride> batch);
    bool commitBarOverride (const BarCueOverride& override);
    // Collects, commits and patches the copies of the accepted blocks.
    bool commitSelectionEdit (const BlockEdit& edit, const BlockPatch& patch);
    void setBlockRate (int bar, int kind, std::optional<int> rung);
    void toggleMuteSelected (int bar, int kind);
    void resetBlock (int bar, int kind);
    void setBarRateOverride (int bar, std::optional<int> rung);
    void resetBar (int bar);
    void editBarText (int bar);
    void showBlockMenu (int bar, int kind, juce::Rectangle<int> screenArea);
    void showBarMenu (int bar, std::optional<int> currentRate, juce::Rectangle<int> screenArea);
    // The menus' answers (0 dismissed): 100..106, 200..202 for a block; 300..306 for a bar.
    void applyBlockMenuResult (int bar, int kind, int id);
    void applyBarMenuResult (int bar, int id);
    void restoreAutomaticLayout ();
    void confirmResetAll ();
    void onResetAllConfirmed ();
    void jumpToBar (int bar);
    void setGridMode (int mode);
    void auditionBar (const BarPlanRow& row);
    void showErrorText (const juce::String& text);
    void showEditSummary (int applied, int skipped);

    // ---- Placement (FineTunePlacement.cpp) ----
    void nudgePrimaryBlock (int direction, bool fine);
    bool commitMove (int fromTicks, int toTicks, bool snap);
    bool commitResize (bool leftEdge, int oldStart, int oldLength, int newStart, int newLength, bool snap);
    static int snapTicksToGrid (int ticks, int previousTicks, int barTicks, int cells);

    // ---- Inspector (FineTuneInspector.cpp) ----
    void updateInspector ();
    void commitTextEdit ();
    // Escape in the text field: the stored text back, nothing committed.
    void revertTextEdit ();

    // ---- Component and list model ----
    void paint (juce::Graphics& g) override;
    void resized () override;
    void mouseDown (const juce::MouseEvent& e) override;
    int getNumRows () override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

private:
    EditorSession& session;
    ThemePalette palette;
    float uiScale = 1.0f;

public:
    // The children, public for the lanes and for the tests that drive them as a user does.
    juce::Label gridLabel;
    juce::ComboBox gridCombo;
    juce::TextButton autoButton;
    juce::Label goToBarLabel;
    juce::TextEditor goToBarEditor;
    juce::TextButton resetAllButton;
    juce::ListBox rowList;
    juce::Label emptyLabel;
    juce::Label inspectorTitle;
    juce::Label positionLabel, positionValue;
    juce::Label durationLabel, durationValue;
    juce::Label stretchLabel, stretchValue;
    juce::Label rateLabel;
    juce::ComboBox rateCombo;
    juce::ToggleButton muteToggle;
    juce::Label muteLabel;
    juce::Label textLabel;
    juce::TextEditor cueTextEditor;
    juce::Label hintLabel;
    GeneratingOverlay busyOverlay;

    bool isTextErrorShown () const { return textErrorShown; }
    bool isAutomaticLayoutShown () const { return autoOptimizeShown; }
    const juce::String& getStatusMessage () const { return statusMessage; }
    bool isCommitOverlayPending () const { return commitOverlayPending; }

private:
    void setAnalysisBusy (bool busy);
    void showBusyOverlay (const juce::String& message);
    void hideBusyOverlay ();
    void showRowsOrEmptyNote ();
    void showCommitOverlay ();
    void hideCommitOverlay ();
    void takeNewRows (std::vector<BarPlanRow> newRows, int revision, bool automatic);
    void pruneSelection ();
    void copyAuditionState (const AuditionState& state);
    void fillGridCombo ();
    void fillRateCombo ();
    void onGridComboChanged ();
    void onRateComboChanged ();
    void onMuteToggleClicked ();
    void leaveAutomaticLayout ();
    void layoutInspector (juce::Rectangle<int> content, bool withPrimary);
    void setHint (const juce::String& text, juce::Colour colour);
    void setTextEditorOutline (juce::Colour colour);
    void setLabelFont (juce::Label& label, const juce::Font& font);
    void patchMovedBlocks (const std::vector<std::pair<BlockKey, int>>& moves, const CueEditBatchResult& result);
    void patchResizedBlocks (const std::vector<std::pair<BlockKey, BlockSpan>>& spans,
                             const CueEditBatchResult& result);
    CueBlockPlan* findBlockCopy (const BlockKey& key);
    BarPlanRow* findRowCopy (int bar);

    juce::Rectangle<int> headerArea, listArea, inspectorArea;

    std::vector<BarPlanRow> rows;
    int rowsRevision = -1;
    std::set<BlockKey> selection;
    std::optional<BlockKey> primaryKey;
    std::set<BlockKey> anchorSelection;
    int gridMode = 0;
    bool autoOptimizeShown = true;
    AuditionState auditionState;
    bool textErrorShown = false;
    bool updatingInspector = false;
    bool commitOverlayPending = false;
    bool analysisOverlayShown = false;
    juce::String statusMessage;
    bool statusIsError = false; // statusMessage is a refusal, shown in the error colour

    BarRowIndex rowIndex;
    std::optional<juce::MouseCursor> blockDragCursor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FineTunePanel)
};
} // namespace quillbeat
