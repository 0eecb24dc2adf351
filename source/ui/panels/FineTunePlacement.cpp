#include "ui/panels/FineTunePlacement.h"

#include "ui/panels/FineTuneBlockEdits.h"
#include "ui/panels/FineTuneGrid.h"
#include "ui/panels/FineTunePanel.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
constexpr double kMinStretch = 0.75;
constexpr double kMaxStretch = 3.0;

// Ties to even: the default floating-point rounding.
int roundEven (double value)
{
    return (int)std::nearbyint (value);
}

// std::clamp without its precondition: lo wins when the range is empty.
int clampTo (int value, int lo, int hi)
{
    return std::max (lo, std::min (value, hi));
}

double cellWidth (int barTicks, int cells)
{
    return (double)barTicks / (double)std::max (cells, 1);
}

struct LengthLimits
{
    int lo = 1;
    int hi = 1;
};

// A minimum below 1 counts as 1; a maximum below the minimum pins the length to it; both within room.
LengthLimits lengthLimits (const CueBlockPlan& block, int room)
{
    LengthLimits limits;
    limits.lo = block.minDurationTicks < 1 ? 1 : std::min (block.minDurationTicks, room);
    limits.hi = block.maxDurationTicks < limits.lo ? limits.lo : std::min (block.maxDurationTicks, room);
    return limits;
}
} // namespace

int snapTicksTowards (int ticks, int previous, int barTicks, int cells)
{
    if (ticks == previous)
        return ticks;
    const auto cell = cellWidth (barTicks, cells);
    const auto n = ticks < previous ? std::floor ((double)ticks / cell) : std::ceil ((double)ticks / cell);
    return clampTo (roundEven (n * cell), 0, barTicks);
}

int nudgeTargetTicks (int start, int direction, bool fine, int barTicks, int cells)
{
    int target = start + kFineNudgeTicks * direction;
    if (!fine)
    {
        const auto cell = cellWidth (barTicks, cells);
        target = roundEven (((double)roundEven ((double)start / cell) + direction) * cell);
    }
    return clampTo (target, 0, barTicks - 1);
}

int cellDeltaOf (int deltaTicks, int barTicks, int cells)
{
    return roundEven ((double)cells * deltaTicks / std::max (barTicks, 1));
}

int ticksOfCells (int cellDelta, int barTicks, int cells)
{
    return roundEven ((double)barTicks * cellDelta / std::max (cells, 1));
}

BlockSpan resizedSpan (const CueBlockPlan& block, int barTicks, int cells, const ResizeRequest& request)
{
    const int len = blockLengthTicks (block, barTicks);
    const int start = block.startTicks;
    const int end = start + len;
    const int d = request.deltaTicks;

    int proposedStart = request.primary ? request.newStart : (request.leftEdge ? start + d : start);
    const int proposedLength = request.primary ? request.newLength : (request.leftEdge ? len - d : len + d);
    const bool snapOther = request.snap && !request.primary;

    BlockSpan span;
    if (request.leftEdge)
    {
        // The right end stays where it was.
        const auto limits = lengthLimits (block, std::max (end, 1));
        int length = clampTo (proposedLength, limits.lo, limits.hi);
        span.startTicks = end - length;
        if (snapOther)
        {
            const int snapped = snapTicksTowards (span.startTicks, start, barTicks, cells);
            length = clampTo (end - snapped, limits.lo, limits.hi);
            span.startTicks = end - length;
        }
        span.lengthTicks = length;
    }
    else
    {
        // The start stays where it was.
        const auto limits = lengthLimits (block, std::max (barTicks - proposedStart, 1));
        span.startTicks = proposedStart;
        span.lengthTicks = clampTo (proposedLength, limits.lo, limits.hi);
        if (snapOther)
        {
            const int snappedEnd = snapTicksTowards (proposedStart + span.lengthTicks, end, barTicks, cells);
            span.lengthTicks =
                clampTo (snappedEnd, proposedStart + limits.lo, proposedStart + limits.hi) - proposedStart;
        }
    }

    span.startTicks = clampTo (span.startTicks, 0, barTicks - 1);
    span.lengthTicks = clampTo (span.lengthTicks, 1, std::max (barTicks - span.startTicks, 1));
    span.ratio = std::clamp ((double)len * block.ratio / span.lengthTicks, kMinStretch, kMaxStretch);
    return span;
}

int FineTunePanel::snapTicksToGrid (int ticks, int previousTicks, int barTicks, int cells)
{
    return snapTicksTowards (ticks, previousTicks, barTicks, cells);
}

void FineTunePanel::nudgePrimaryBlock (int direction, bool fine)
{
    if (!primaryKey)
        return;
    const auto* row = findRow (primaryKey->bar);
    const auto* block = findBlock (*primaryKey);
    if (row == nullptr || block == nullptr)
        return;
    const int start = block->startTicks;
    const int target = nudgeTargetTicks (start, direction, fine, barTicksOfRow (*row), gridCellsForBar (*row));
    if (target != start)
        commitMove (start, target, !fine);
}

bool FineTunePanel::commitMove (int fromTicks, int toTicks, bool snap)
{
    if (!canEdit () || !primaryKey)
        return false;
    const auto* primaryRow = findRow (primaryKey->bar);
    if (primaryRow == nullptr)
        return false;
    const auto primary = *primaryKey;
    const int delta = toTicks - fromTicks;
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
                moves.emplace_back (key, -1);
                return;
            }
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

void FineTunePanel::patchMovedBlocks (const std::vector<std::pair<BlockKey, int>>& moves,
                                      const CueEditBatchResult& result)
{
    for (size_t i = 0; i < moves.size () && i < result.accepted.size (); ++i)
    {
        const auto& [key, newStart] = moves[i];
        auto* row = findRowCopy (key.bar);
        auto* block = findBlockCopy (key);
        if (!result.accepted[i] || newStart < 0 || row == nullptr || block == nullptr)
            continue;
        block->startTicks = newStart;
        block->startFraction = (float)newStart / (float)barTicksOfRow (*row);
        block->pinned = true;
    }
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
