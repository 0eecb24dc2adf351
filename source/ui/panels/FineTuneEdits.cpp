// The edits of the fine-tune page and how each reaches the session: as one batch of bar overrides, which the
// session checks against the cue layout entry by entry. Also the menus, automatic mode, Reset all, go to bar,
// the grid choice and the audition of one bar.
#include "ui/panels/FineTunePanel.h"

#include "common/UiTexts.h"
#include "common/UserPrefs.h"
#include "ui/look/StandardDialogs.h"
#include "ui/panels/FineTuneBlockEdits.h"
#include "ui/panels/FineTuneGrid.h"

#include <unordered_map>

namespace quillbeat
{
namespace
{
// The block and bar menus use separate id ranges, and none is 0, which JUCE returns for a
// dismissed menu. A rung is added to its first id: rung 2 is 103 for a block and 303 for a bar.
constexpr int kBlockFollowBarId = 100;
constexpr int kBlockFirstRungId = 101;
constexpr int kBlockMuteId = 200;
constexpr int kBlockEditTextId = 201;
constexpr int kBlockResetId = 202;
constexpr int kBarFollowGlobalId = 300;
constexpr int kBarFirstRungId = 301;
constexpr int kRungCount = 6;
} // namespace

// Gives one batch entry for each selected key, in key order, so the session's verdict at index i
// belongs to key i. Blocks of the same bar share one working override, so edits add up: with two
// blocks of bar 5 and one of bar 9 selected, the batch has three entries, and the second holds
// both edits of bar 5.
std::vector<BarCueOverride> FineTunePanel::collectBlockEdits (const BlockEdit& edit)
{
    // One read of each bar's override, however many of its blocks are selected, all in one call.
    const auto keys = selectedKeysPrimaryFirst ();
    std::unordered_map<int32_t, size_t> indexOfBar; // into bars and overrides
    indexOfBar.reserve (keys.size ());
    std::vector<int32_t> bars;
    for (const auto& key : keys)
        if (indexOfBar.emplace (key.bar, bars.size ()).second)
            bars.push_back (key.bar);
    auto overrides = session.getBarCueOverrides (bars);
    // Keeps every index in indexOfBar valid even if fewer overrides came back than were asked for.
    overrides.resize (bars.size ());

    std::vector<BarCueOverride> batch;
    batch.reserve (keys.size ());
    for (const auto& key : keys)
    {
        // A reference, not a copy: the next key of the same bar must see this edit, or its later
        // entry would carry the bar without it.
        auto& override = overrides[indexOfBar.at (key.bar)];
        edit (override, key);
        batch.push_back (override);
    }
    return batch;
}

// Takes the overlay over for the commit. With analysisOverlayShown cleared, a following
// hideCommitOverlay closes it.
void FineTunePanel::showCommitOverlay ()
{
    commitOverlayPending = false;
    analysisOverlayShown = false;
    showBusyOverlay ({});
}

// Leaves the overlay up when the analysis has claimed it in the meantime.
void FineTunePanel::hideCommitOverlay ()
{
    commitOverlayPending = false;
    if (!analysisOverlayShown)
        hideBusyOverlay ();
}

// Sends the batch and reports the outcome. A message from the session means failure: its text is
// shown and automatic mode is left untouched. Otherwise automatic mode ends, an earlier text error
// is forgotten, and the counts of applied and skipped entries are shown.
CueEditBatchResult FineTunePanel::commitBlockEdits (std::vector<BarCueOverride> batch)
{
    if (batch.empty ())
        return {};
    const bool several = batch.size () > 1;
    if (several)
        showCommitOverlay (); // the commit below holds the message thread
    const auto result = session.applyCueOverrideBatch (std::move (batch));
    if (several)
    {
        // With at least one entry accepted, the overlay outlives this call; otherwise it is closed
        // here.
        if (result.message.isEmpty () && result.acceptedCount >= 1)
            commitOverlayPending = true; // until the next rows arrive
        else
            hideCommitOverlay ();
    }
    if (result.message.isNotEmpty ())
    {
        showErrorText (result.message);
        return result;
    }
    leaveAutomaticLayout ();
    textErrorShown = false;
    showEditSummary (result.acceptedCount, result.rejectedCount);
    return result;
}

// Commits a single bar and says whether it was stored. Unlike a batch of blocks, a lone rejected
// entry counts as a failure, and its own reason stands in when the session gives no overall
// message.
bool FineTunePanel::commitBarOverride (const BarCueOverride& override)
{
    const auto result = session.applyCueOverrideBatch ({override});
    if (result.message.isNotEmpty () || result.acceptedCount < 1)
    {
        const auto reason = result.message.isNotEmpty ()
                                ? result.message
                                : (result.messages.empty () ? juce::String () : result.messages.front ());
        showErrorText (reason);
        return false;
    }
    leaveAutomaticLayout ();
    textErrorShown = false;
    return true;
}

// Session, flag and button change together so that they agree. The button is set without
// notification, so its listeners do not take this for a click.
void FineTunePanel::leaveAutomaticLayout ()
{
    session.setFineTuneAutoOptimize (false);
    autoOptimizeShown = false;
    autoButton.setToggleState (false, juce::dontSendNotification);
}

void FineTunePanel::showErrorText (const juce::String& text)
{
    // Kept until the selection changes or another edit is accepted, so a refill does not lose the reason.
    statusMessage = text;
    statusIsError = true;
    setHint (text, palette.error);
}

void FineTunePanel::showEditSummary (int applied, int skipped)
{
    statusMessage = textAppliedSkippedSummary (applied, skipped);
    statusIsError = false;
    setHint (statusMessage, palette.textSecondary);
}

// Runs one edit over the whole selection in two forms: edit changes the stored overrides, and
// patch makes the matching change to the page's own copies of the blocks that were accepted.
// Returns false when the session gave a message or nothing was selected.
bool FineTunePanel::commitSelectionEdit (const BlockEdit& edit, const BlockPatch& patch)
{
    // The keys in batch order, so each verdict finds its block.
    const auto keys = selectedKeysPrimaryFirst ();
    const auto result = commitBlockEdits (collectBlockEdits (edit));
    if (result.message.isNotEmpty () || keys.empty ())
        return false;
    // The lanes show the edit at once; the analysis brings the exact layout with the next rows.
    for (size_t i = 0; i < keys.size () && i < result.accepted.size (); ++i)
        if (result.accepted[i])
            if (auto* block = findBlockCopy (keys[i]))
                patch (*block, *findRowCopy (keys[i].bar));
    rowList.updateContent ();
    updateInspector ();
    repaintVisibleRows ();
    return true;
}

void FineTunePanel::setBlockRate (int bar, int kind, std::optional<int> rung)
{
    if (!canEdit ())
        return;
    // A block outside the selection becomes the only one selected; a block inside it keeps the
    // selection, so the edit reaches all of it. The other block edits follow the same rule.
    if (!isBlockSelected (bar, kind))
        selectSingleBlock (bar, kind);
    commitSelectionEdit ([rung] (BarCueOverride& override, const BlockKey& key)
                         { setKindRate (override, key.kind, rung); },
                         [rung] (CueBlockPlan& block, const BarPlanRow& row)
                         {
                             // Without a rung the block shows its bar's rate and no longer counts
                             // as manual.
                             block.manual = rung.has_value ();
                             block.rateStep = rung.value_or (row.barRateStep);
                         });
}

void FineTunePanel::toggleMuteSelected (int bar, int kind)
{
    if (!canEdit ())
        return;
    if (!isBlockSelected (bar, kind))
        selectSingleBlock (bar, kind);
    // One target is chosen for the whole selection before anything changes. With one of three
    // blocks muted, the first call mutes all three and the next unmutes them all; flipping each
    // block would keep them mixed.
    bool anyUnmuted = false;
    for (const auto& key : selection)
        if (const auto* block = findBlock (key); block != nullptr && !block->muted)
        {
            anyUnmuted = true;
            break;
        }
    commitSelectionEdit ([anyUnmuted] (BarCueOverride& override, const BlockKey& key)
                         { setKindMute (override, key.kind, anyUnmuted); },
                         [anyUnmuted] (CueBlockPlan& block, const BarPlanRow&) { block.muted = anyUnmuted; });
}

void FineTunePanel::resetBlock (int bar, int kind)
{
    if (!canEdit ())
        return;
    if (!isBlockSelected (bar, kind))
        selectSingleBlock (bar, kind);
    commitSelectionEdit ([] (BarCueOverride& override, const BlockKey& key) { resetKind (override, key.kind); },
                         [] (CueBlockPlan& block, const BarPlanRow&)
                         {
                             // Only the flags are patched. The start, length and rate on show stay
                             // until the analysis delivers new rows.
                             block.manual = false;
                             block.pinned = false;
                             block.muted = false;
                         });
}

void FineTunePanel::setBarRateOverride (int bar, std::optional<int> rung)
{
    if (!canEdit ())
        return;
    // Starts from the stored override, so the bar's placements, mutes and text go back with the
    // new rate instead of being lost.
    auto override = session.getBarCueOverride (bar);
    override.rateOverride = rung;
    commitBarOverride (override);
}

void FineTunePanel::resetBar (int bar)
{
    if (!canEdit ())
        return;
    // Everything but the bar number stays at its default, so the entry carries no rate, placement
    // or text.
    BarCueOverride empty;
    empty.bar = bar;
    commitBarOverride (empty);
}

void FineTunePanel::editBarText (int bar)
{
    // The inspector offers the text editor only for a single selected bar cue, and a hidden
    // component cannot take the focus, so the selection is narrowed first.
    selectSingleBlock (bar, CueKind::Bar);
    cueTextEditor.grabKeyboardFocus ();
}

void FineTunePanel::showBlockMenu (int bar, int kind, juce::Rectangle<int> screenArea)
{
    const auto* block = findBlock ({bar, kind});
    if (block == nullptr)
        return;
    auto override = session.getBarCueOverride (bar);
    // The tick follows the stored override, not the drawn block. An empty optional equals no rung,
    // so exactly one of the follow item and the rungs is ticked as long as a stored rung is within
    // 0 to 5.
    const auto ownRate = override.rateFor (kind);

    juce::PopupMenu rates;
    rates.addItem (kBlockFollowBarId, textFollowBar (), true, !ownRate.has_value ());
    for (int rung = 0; rung < kRungCount; ++rung)
        rates.addItem (kBlockFirstRungId + rung, textRateRungMenuItem (rung), true, ownRate == rung);

    juce::PopupMenu menu;
    menu.addSectionHeader (textCueKindName (kind));
    menu.addSubMenu (textCueRate (), rates);
    menu.addItem (kBlockMuteId, block->muted ? textUnmute () : textMuteMenuItem ());
    if (kind == CueKind::Bar)
        menu.addItem (kBlockEditTextId, textEditText ());
    menu.addSeparator ();
    menu.addItem (kBlockResetId, textResetThisCue ());

    // The menu answers later, when the panel may be gone; the safe pointer is then null and the
    // choice is dropped.
    juce::Component::SafePointer<FineTunePanel> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetScreenArea (screenArea),
                        [self, bar, kind] (int id)
                        {
                            if (self != nullptr)
                                self->applyBlockMenuResult (bar, kind, id);
                        });
}

// Turns the chosen id into an edit, for instance 103 into rung 2. A dismissed menu gives 0, which
// matches no branch.
void FineTunePanel::applyBlockMenuResult (int bar, int kind, int id)
{
    if (id == kBlockFollowBarId)
        setBlockRate (bar, kind, std::nullopt);
    else if (id >= kBlockFirstRungId && id < kBlockFirstRungId + kRungCount)
        setBlockRate (bar, kind, id - kBlockFirstRungId);
    else if (id == kBlockMuteId)
        toggleMuteSelected (bar, kind);
    else if (id == kBlockEditTextId)
        editBarText (bar);
    else if (id == kBlockResetId)
        resetBlock (bar, kind);
}

void FineTunePanel::showBarMenu (int bar, std::optional<int> currentRate, juce::Rectangle<int> screenArea)
{
    juce::PopupMenu menu;
    menu.addItem (kBarFollowGlobalId, textFollowGlobal (), true, !currentRate.has_value ());
    for (int rung = 0; rung < kRungCount; ++rung)
        menu.addItem (kBarFirstRungId + rung, textRateRungMenuItem (rung), true, currentRate == rung);

    juce::Component::SafePointer<FineTunePanel> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetScreenArea (screenArea),
                        [self, bar] (int id)
                        {
                            if (self != nullptr)
                                self->applyBarMenuResult (bar, id);
                        });
}

void FineTunePanel::applyBarMenuResult (int bar, int id)
{
    if (id == kBarFollowGlobalId)
        setBarRateOverride (bar, std::nullopt);
    else if (id >= kBarFirstRungId && id < kBarFirstRungId + kRungCount)
        setBarRateOverride (bar, id - kBarFirstRungId);
}

void FineTunePanel::restoreAutomaticLayout ()
{
    if (!canEdit ())
        return;
    // The session is asked first. If it refuses, the button goes back to off, and the return below
    // keeps the rows as they are.
    const auto message = session.setFineTuneAutoOptimize (true);
    autoOptimizeShown = message.isEmpty ();
    autoButton.setToggleState (autoOptimizeShown, juce::dontSendNotification);
    if (message.isNotEmpty ())
    {
        showErrorText (message);
        return;
    }
    // The lanes show the automatic layout at once; the analysis brings its exact places later.
    for (auto& row : rows)
    {
        row.rateOverride.reset ();
        row.hasEdits = false;
        row.hasOverride = false;
        // Pins and manual marks go, but the muted flag is left as it is.
        for (auto& block : row.blocks)
        {
            block.manual = false;
            block.pinned = false;
        }
    }
    rowList.updateContent ();
    updateInspector ();
    repaintVisibleRows ();
}

// Only asks; onResetAllConfirmed does the work and tests canEdit again, since the state can change
// while the dialog is open.
void FineTunePanel::confirmResetAll ()
{
    if (!canEdit ())
        return;
    // Anchored on the panel, so a window that closes ends it with the panel.
    juce::Component::SafePointer<FineTunePanel> self (this);
    showConfirmDialog (this, palette, uiScale, textResetAll (), textClearEveryFineTuneOverride (),
                       textResetAllButton (), textCancelFeedback (),
                       [self] (bool confirmed)
                       {
                           if (self != nullptr && confirmed)
                               self->onResetAllConfirmed ();
                       });
}

void FineTunePanel::onResetAllConfirmed ()
{
    if (!canEdit ())
        return;
    // Removes every override; automatic layout follows the global rate step. With nothing to reset the
    // session keeps its layout mode and its rendered track.
    session.resetCueOverrides ();
    // Read after the reset, so the button shows the mode the session ended up in and not an
    // assumed one.
    const auto snapshot = session.takeEditorSnapshot ();
    autoOptimizeShown = snapshot.fineTuneAutoOptimize;
    autoButton.setToggleState (autoOptimizeShown, juce::dontSendNotification);
    clearSelection ();
    // Comes after clearSelection because an error text lasts only until the selection changes.
    if (snapshot.status.sessionState == SessionState::Generating)
        showErrorText (textGenerationBlocksFineTune ());
}

void FineTunePanel::jumpToBar (int bar)
{
    if (rows.empty ())
        return;
    // A bar without a row leads to the nearest one that has a row, so the selection below uses
    // row.bar and not the requested number.
    const auto target = BarRowIndex::nearest (rows, bar);
    rowList.scrollToEnsureRowIsOnscreen (target);
    const auto& row = rows[(size_t)target];
    if (!row.blocks.empty ())
        selectSingleBlock (row.bar, row.blocks.front ().kind);
    grabKeyboardFocus ();
}

void FineTunePanel::setGridMode (int mode)
{
    // A running audition was started with the cell count of the old grid, so it ends before the
    // grid changes.
    stopAudition ();
    // Cleaned before it is stored, so the preference and the combo hold the same valid mode; 5,
    // for example, becomes automatic.
    gridMode = sanitizeGridMode (mode);
    UserPrefs::instance ().setFineTuneGridMode (gridMode);
    gridCombo.setSelectedId (gridComboIdForMode (gridMode), juce::dontSendNotification);
    repaintVisibleRows ();
    updateInspector ();
}

void FineTunePanel::onGridComboChanged ()
{
    setGridMode (gridModeForComboId (gridCombo.getSelectedId ()));
}

void FineTunePanel::fillGridCombo ()
{
    // Cleared and reselected without notification, so a refill does not run setGridMode, which
    // would stop the audition and write the preference.
    gridCombo.clear (juce::dontSendNotification);
    gridCombo.addItem (textAuto (), gridComboIdForMode (kAutomaticGridMode));
    for (const auto value : fineTuneGridValues ())
        if (const auto name = textGridValueName (value); name.isNotEmpty ())
            gridCombo.addItem (name, gridComboIdForMode (value));
    gridCombo.setSelectedId (gridComboIdForMode (gridMode), juce::dontSendNotification);
}

// Plays the bar on the grid the page shows for it. The audition state is copied straight after the
// call, so isBarAuditioning answers for the new bar at once.
void FineTunePanel::auditionBar (const BarPlanRow& row)
{
    if (!canEdit ())
        return;
    const auto bar = row.bar;
    const auto cells = gridCellsForBar (row);
    session.auditionCue (bar, cells, session.takeEditorSnapshot ().previewMetronome);
    copyAuditionState (session.takeEditorSnapshot ().audition);
}

void FineTunePanel::stopAudition ()
{
    session.stopAudition ();
    copyAuditionState (session.takeEditorSnapshot ().audition);
}

// A pending audition counts as well, so the bar is marked before its sound starts.
bool FineTunePanel::isBarAuditioning (int bar) const
{
    return auditionState.auditionedBar == bar && (auditionState.auditionPending || auditionState.auditionPlaying);
}
} // namespace quillbeat
