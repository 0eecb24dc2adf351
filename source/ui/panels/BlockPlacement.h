#pragma once

#include "speech/CueLayoutAnalysis.h"

// The arithmetic of moving and resizing cue blocks inside their bars: nudges, the grid snaps and the limits
// a resize keeps. Ticks are those of the block's own bar (960 a beat); rounding is to nearest, ties to even.
namespace quillbeat
{
constexpr int kFineNudgeTicks = 40;

// The snap of an edge drag: the grid line at or beyond the ticks in the direction they moved from previous
// (down moving left, up otherwise), the bar's end allowed; unchanged ticks stay as they are.
int snapTicksTowards (int ticks, int previous, int barTicks, int cells);

// Where a nudge of a block starting at start lands, clamped to 0..barTicks - 1: 40 ticks when fine, else the
// next grid line in that direction (from the nearest line).
int nudgeTargetTicks (int start, int direction, bool fine, int barTicks, int cells);

// A move or resize of the primary by delta ticks, counted in whole cells of its bar, and those cells in
// ticks of another bar: a group moves by each bar's own grid.
int cellDeltaOf (int deltaTicks, int barTicks, int cells);
int ticksOfCells (int cellDelta, int barTicks, int cells);

struct BlockSpan
{
    int startTicks = 0;
    int lengthTicks = 1;
    double ratio = 1.0;
};

// What an edge drag makes of one selected block. The primary takes the dragged start and length; the
// others move their edge by deltaTicks (already in their bar's ticks), snapped when asked. Every block keeps
// its minimum and maximum length and its other edge; the stretch follows the length within 0.75..3.
struct ResizeRequest
{
    bool leftEdge = false;
    bool primary = false;
    bool snap = true;
    int newStart = 0;  // the primary's
    int newLength = 1; // the primary's
    int deltaTicks = 0;
};
BlockSpan resizedSpan (const CueBlockPlan& block, int barTicks, int cells, const ResizeRequest& request);
} // namespace quillbeat
