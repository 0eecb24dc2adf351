#pragma once

#include "speech/CueLayoutAnalysis.h"

#include <cstdint>
#include <vector>

// The fine-tune page's grid: the user's grid choice, the cells it gives a bar, the ticks of a bar and the
// rounding the page's lengths use.
namespace quillbeat
{
constexpr int kAutomaticGridMode = 0;

// 1 and 4 give 4 (1 was the quarter grid of older preferences); 6, 8, 12, 16, 24, 32 and 48 stay; anything
// else is automatic (0).
int sanitizeGridMode (int value);

// The grid combo's ids: 1 automatic, a grid value g as g + 10.
int gridComboIdForMode (int gridMode);
int gridModeForComboId (int id);

// The grid values the combo offers, in order.
const std::vector<int>& fineTuneGridValues ();

// max(beats, 1) x 960.
int barTicksOfRow (const BarPlanRow& row);

// Cells of the bar's grid: the rung's subdivision in automatic mode, else the chosen value, scaled by the
// meter (integer division), at least 1.
int gridCellsForRow (const BarPlanRow& row, int gridMode);

// A block's length in ticks as the lanes show it: max(round(barTicks x lengthFraction), 1).
int blockLengthTicks (const CueBlockPlan& block, int barTicks);

// 0 plain, 1 a corner mark (the bar has a notice), 2 error fill with the mark (the bar does not lay out).
int blockMarkLevel (const BarPlanRow& row);

// Layout lengths: to nearest, halves away from zero.
int roundHalfAway (double value);
} // namespace quillbeat
