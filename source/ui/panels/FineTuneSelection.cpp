// The block selection of the fine-tune page and its keys.
#include "ui/panels/FineTunePanel.h"

namespace quillbeat
{
// Lists every selected key once, the primary in front and the others in the selection's own order.
// A primary that is not in the selection is left out, and then no key gets special treatment.
std::vector<FineTunePanel::BlockKey> FineTunePanel::selectedKeysPrimaryFirst () const
{
    std::vector<BlockKey> keys;
    keys.reserve (selection.size ());
    if (primaryKey && selection.count (*primaryKey) != 0)
        keys.push_back (*primaryKey);
    for (const auto& key : selection)
        if (!primaryKey || key != *primaryKey)
            keys.push_back (key);
    return keys;
}

void FineTunePanel::selectSingleBlock (int bar, int kind)
{
    const BlockKey key{bar, kind};
    // Selecting the block that is already the sole selection changes nothing, so only a leftover
    // status message is cleared, and the inspector refreshed with it.
    if (primaryKey == key && selection.size () == 1 && selection.count (key) == 1)
    {
        if (statusMessage.isNotEmpty ())
        {
            statusMessage.clear ();
            updateInspector ();
        }
        return;
    }
    statusMessage.clear ();
    selection = {key};
    primaryKey = key;
    updateInspector ();
    repaintVisibleRows ();
}

// Shift toggles one block in or out of the selection; a plain press selects that block alone,
// unless it lands on the primary of a group.
void FineTunePanel::clickSelectBlock (int bar, int kind, juce::ModifierKeys mods, int clicks)
{
    const BlockKey key{bar, kind};
    if (mods.isShiftDown ())
    {
        // The second click of a double-click belongs to the double-click.
        if (clicks > 1)
            return;
        statusMessage.clear ();
        // The copy must be taken before the toggle, because selectKindInAllBars starts from it.
        // With {A} selected, a shift press on B gives {A, B} while the anchor stays {A}.
        anchorSelection = selection;
        if (selection.erase (key) == 0)
        {
            selection.insert (key);
            primaryKey = key;
        }
        else if (primaryKey == key)
        {
            // Removing the primary passes the role to the first key left, or to none when the
            // selection is now empty.
            primaryKey = selection.empty () ? std::nullopt : std::optional<BlockKey> (*selection.begin ());
        }
        updateInspector ();
        repaintVisibleRows ();
        return;
    }
    // A press on the primary of a group keeps the group, so it can be dragged together.
    if (primaryKey == key && selection.size () > 1 && selection.count (key) == 1)
        return;
    selectSingleBlock (bar, kind);
}

void FineTunePanel::selectKindInAllBars (int bar, int kind, juce::ModifierKeys mods)
{
    if (!mods.isShiftDown ())
        return;
    statusMessage.clear ();
    std::vector<BlockKey> ofKind;
    for (const auto& row : rows)
        for (const auto& block : row.blocks)
            if (block.kind == kind)
                ofKind.push_back ({row.bar, kind});

    // Whether to remove or add is judged on the anchor, not on the current selection, which the
    // first press has already altered. With no block of the kind, all_of is true and the anchor
    // simply comes back.
    const bool allAnchored = std::all_of (ofKind.begin (), ofKind.end (),
                                          [this] (const BlockKey& key) { return anchorSelection.count (key) != 0; });
    // Going back to the anchor undoes the single toggle made by the first press of the
    // double-click.
    selection = anchorSelection;
    if (allAnchored)
    {
        for (const auto& key : ofKind)
            selection.erase (key);
    }
    else
    {
        // Keys arrive in bar order: each insertion lands at the end of what is already there.
        for (const auto& key : ofKind)
            selection.insert (selection.end (), key);
    }

    // After adding, the pressed block becomes primary. After removing, the old primary stays if it
    // is still selected, else the first remaining key takes over.
    const BlockKey pressed{bar, kind};
    if (!allAnchored && selection.count (pressed) != 0)
        primaryKey = pressed;
    else if (!primaryKey || selection.count (*primaryKey) == 0)
        primaryKey = selection.empty () ? std::nullopt : std::optional<BlockKey> (*selection.begin ());
    updateInspector ();
    repaintVisibleRows ();
}

void FineTunePanel::clearSelection ()
{
    if (selection.empty () && !primaryKey)
        return;
    selection.clear ();
    anchorSelection.clear ();
    primaryKey.reset ();
    statusMessage.clear ();
    updateInspector ();
    repaintVisibleRows ();
}

bool FineTunePanel::keyPressed (const juce::KeyPress& key)
{
    // Escape is consumed even when nothing is selected, and it works without a primary or edit
    // permission; the keys below need both.
    if (key == juce::KeyPress::escapeKey)
    {
        clearSelection ();
        return true;
    }
    if (!primaryKey || !canEdit ())
        return false;
    const auto code = key.getKeyCode ();
    const bool fine = key.getModifiers ().isAltDown ();
    if (code == juce::KeyPress::leftKey)
    {
        nudgePrimaryBlock (-1, fine);
        return true;
    }
    if (code == juce::KeyPress::rightKey)
    {
        nudgePrimaryBlock (1, fine);
        return true;
    }
    if (code == 'M' || code == 'm')
    {
        const auto primary = *primaryKey;
        toggleMuteSelected (primary.bar, primary.kind);
        return true;
    }
    return false;
}
} // namespace quillbeat
