#include "ui/panels/BlockPlacement.h"

#include "ui/panels/FineTuneGrid.h"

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
} // namespace quillbeat
