// Nudges, moves and resizes of the selected blocks: one batch over the selection, and the panel's copies
// patched with what the session accepted.
#include "ui/panels/FineTunePanel.h"

#include "ui/panels/FineTuneBlockEdits.h"
#include "ui/panels/FineTuneGrid.h"

namespace quillbeat
{
int FineTunePanel::snapTicksToGrid (int ticks, int previousTicks, int barTicks, int cells)
{
    return snapTicksTowards (ticks, previousTicks, barTicks, cells);
}

void FineTunePanel::nudgePrimaryBlock (int direction, bool fine)
{
    // Without a primary block there is no reference point, so a nudge does nothing even if the key
    // was pressed.
    if (!primaryKey)
        return;
    const auto* row = findRow (primaryKey->bar);
    const auto* block = findBlock (*primaryKey);
    if (row == nullptr || block == nullptr)
        return;
    const int start = block->startTicks;
    // Only the primary's target is worked out; commitMove carries the rest of the selection along.
    // A fine nudge passes snap as false, so the others move by ticks rather than cells.
    const int target = nudgeTargetTicks (start, direction, fine, barTicksOfRow (*row), gridCellsForBar (*row));
    // An unchanged target, as at a limit, sends no batch to the session.
    if (target != start)
        commitMove (start, target, !fine);
}

// Returns false with the panel's copies untouched if editing is blocked, there is no primary row,
// or the session answers with a message. True means the batch went through, though single blocks
// in it may still have been rejected.
bool FineTunePanel::commitMove (int fromTicks, int toTicks, bool snap)
{
    if (!canEdit () || !primaryKey)
        return false;
    const auto* primaryRow = findRow (primaryKey->bar);
    if (primaryRow == nullptr)
        return false;
    const auto primary = *primaryKey;
    const int delta = toTicks - fromTicks;
    // The distance is also kept in cells of the primary's bar, since bars can differ in length and
    // grid. A move of 240 ticks over 120-tick cells is two cells, and in a bar with 240-tick cells
    // those two cells are 480 ticks.
    const int cellDelta = cellDeltaOf (delta, barTicksOfRow (*primaryRow), gridCellsForBar (*primaryRow));

    // One entry per key in batch order, so the batch's verdicts line up with the moves.
    std::vector<std::pair<BlockKey, int>> moves;
    auto batch = collectBlockEdits (
        [&] (BarCueOverride& override, const BlockKey& key)
        {
            const auto* row = findRow (key.bar);
            const auto* block = findBlock (key);
            if (row == nullptr || block == nullptr)
            {
                // The placeholder holds the key's position. Leaving it out would shift later moves
                // against the verdicts; patchMovedBlocks skips negative starts.
                moves.emplace_back (key, -1);
                return;
            }
            // The primary lands exactly on toTicks, even if the distance is no whole number of
            // cells. Without snap the others get the plain difference: a move from 480 to 500
            // takes a block at 960 to 980.
            int newStart = toTicks;
            if (key != primary)
                newStart = block->startTicks +
                           (snap ? ticksOfCells (cellDelta, barTicksOfRow (*row), gridCellsForBar (*row)) : delta);
            moveKindStart (override, key.kind, newStart);
            moves.emplace_back (key, newStart);
        });

    const auto result = commitBlockEdits (std::move (batch));
    if (result.message.isNotEmpty ())
        return false;
    patchMovedBlocks (moves, result);
    return true;
}

bool FineTunePanel::commitResize (bool leftEdge, int oldStart, int oldLength, int newStart, int newLength, bool snap)
{
    if (!canEdit () || !primaryKey)
        return false;
    const auto* primaryRow = findRow (primaryKey->bar);
    if (primaryRow == nullptr)
        return false;
    const auto primary = *primaryKey;
    // Only the dragged edge counts. Pulling the left edge from 480 to 360 gives -120, while
    // growing the length from 240 to 360 at the right edge gives +120.
    const int delta = leftEdge ? newStart - oldStart : newLength - oldLength;
    const int cellDelta = cellDeltaOf (delta, barTicksOfRow (*primaryRow), gridCellsForBar (*primaryRow));

    std::vector<std::pair<BlockKey, BlockSpan>> spans;
    auto batch = collectBlockEdits (
        [&] (BarCueOverride& override, const BlockKey& key)
        {
            const auto* row = findRow (key.bar);
            const auto* block = findBlock (key);
            if (row == nullptr || block == nullptr)
            {
                // As in commitMove, a start of -1 keeps spans in step with the verdicts and is
                // skipped when patching.
                spans.emplace_back (key, BlockSpan{-1, 0, 0.0});
                return;
            }
            const int barTicks = barTicksOfRow (*row);
            const int cells = gridCellsForBar (*row);
            ResizeRequest request;
            request.leftEdge = leftEdge;
            request.primary = key == primary;
            request.snap = snap;
            request.newStart = newStart;
            request.newLength = newLength;
            request.deltaTicks = snap ? ticksOfCells (cellDelta, barTicks, cells) : delta;
            // One span feeds both the override sent to the session and the later patch, so the
            // panel shows the same values it asked for.
            const auto span = resizedSpan (*block, barTicks, cells, request);
            resizeKind (override, key.kind, span.startTicks, span.lengthTicks, span.ratio);
            spans.emplace_back (key, span);
        });

    const auto result = commitBlockEdits (std::move (batch));
    if (result.message.isNotEmpty ())
        return false;
    patchResizedBlocks (spans, result);
    return true;
}

// Writes accepted moves into the panel's copies so the lanes show them without waiting for new
// rows; the next takeNewRows replaces them.
void FineTunePanel::patchMovedBlocks (const std::vector<std::pair<BlockKey, int>>& moves,
                                      const CueEditBatchResult& result)
{
    // The index pairs each move with its verdict, and the second bound guards against a result
    // with fewer verdicts than moves.
    for (size_t i = 0; i < moves.size () && i < result.accepted.size (); ++i)
    {
        const auto& [key, newStart] = moves[i];
        auto* row = findRowCopy (key.bar);
        auto* block = findBlockCopy (key);
        if (!result.accepted[i] || newStart < 0 || row == nullptr || block == nullptr)
            continue;
        block->startTicks = newStart;
        // The fraction is relative to the block's own bar and must change with the ticks: 480 in a
        // bar of 1920 is 0.25.
        block->startFraction = (float)newStart / (float)barTicksOfRow (*row);
        block->pinned = true;
    }
    // Makes the list bind its visible lanes to the patched rows before they are repainted.
    rowList.updateContent ();
    updateInspector ();
    showEditSummary (result.acceptedCount, result.rejectedCount);
    repaintVisibleRows ();
}

void FineTunePanel::patchResizedBlocks (const std::vector<std::pair<BlockKey, BlockSpan>>& spans,
                                        const CueEditBatchResult& result)
{
    for (size_t i = 0; i < spans.size () && i < result.accepted.size (); ++i)
    {
        const auto& [key, span] = spans[i];
        auto* row = findRowCopy (key.bar);
        auto* block = findBlockCopy (key);
        if (!result.accepted[i] || span.startTicks < 0 || row == nullptr || block == nullptr)
            continue;
        const auto barTicks = (float)barTicksOfRow (*row);
        block->startTicks = span.startTicks;
        block->startFraction = (float)span.startTicks / barTicks;
        // Unlike a move, a resize also changes length and ratio, so the stretch source and the
        // manual flag are updated along with the position.
        block->lengthFraction = (float)span.lengthTicks / barTicks;
        block->ratio = span.ratio;
        block->source = (int32_t)CueStretchSource::endpointCustom;
        block->manual = true;
        block->pinned = true;
    }
    rowList.updateContent ();
    updateInspector ();
    showEditSummary (result.acceptedCount, result.rejectedCount);
    repaintVisibleRows ();
}
} // namespace quillbeat
