/*
 * Turns the grid choice into combo ids and into cells of a bar, and measures bars and blocks in
 * ticks. Grid values are cells of a whole note; gridCellsForRow scales them by the meter and takes
 * the mode as given, so callers pass one that sanitizeGridMode has cleaned.
 */
#include "ui/panels/FineTuneGrid.h"

#include "timeline/RateGrid.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
constexpr int kQuarterGrid = 4;
constexpr int kLegacyQuarterGrid = 1;
constexpr int kAutomaticComboId = 1;
// Keeps grid ids clear of the automatic id 1 and of 0, JUCE's id for no selection: grid 4 becomes
// 14.
constexpr int kComboIdOffset = 10;
} // namespace

const std::vector<int>& fineTuneGridValues ()
{
    static const std::vector<int> values{4, 6, 8, 12, 16, 24, 32, 48};
    return values;
}

int sanitizeGridMode (int value)
{
    if (value == kLegacyQuarterGrid)
        return kQuarterGrid;
    const auto& values = fineTuneGridValues ();
    return std::find (values.begin (), values.end (), value) != values.end () ? value : kAutomaticGridMode;
}

int gridComboIdForMode (int gridMode)
{
    const auto mode = sanitizeGridMode (gridMode);
    return mode == kAutomaticGridMode ? kAutomaticComboId : mode + kComboIdOffset;
}

int gridModeForComboId (int id)
{
    return id == kAutomaticComboId ? kAutomaticGridMode : sanitizeGridMode (id - kComboIdOffset);
}

int barTicksOfRow (const BarPlanRow& row)
{
    return std::max (row.meterNumerator, 1) * kTicksPerBeat;
}

int gridCellsForRow (const BarPlanRow& row, int gridMode)
{
    int perWhole = gridMode;
    if (gridMode == kAutomaticGridMode)
    {
        const auto step = std::clamp (row.barRateStep, kMinRateStep, kMaxRateStep);
        perWhole = row.barRateStep < 0 ? kRateStepCellsPerWhole.front () : kRateStepCellsPerWhole[(size_t)step];
    }
    // Grid 16 in 6/8 gives 16 x 6 / 8 = 12 cells; grid 4 in 3/8 gives 12 / 8, cut to 1. The
    // product is 64-bit so that a huge numerator cannot overflow it.
    const auto cells = (int64_t)perWhole * std::max (row.meterNumerator, 1) / std::max (row.meterDenominator, 1);
    return (int)std::clamp<int64_t> (cells, 1, 1 << 20);
}

int blockLengthTicks (const CueBlockPlan& block, int barTicks)
{
    return std::max ((int)std::lround ((double)barTicks * (double)block.lengthFraction), 1);
}

int blockMarkLevel (const BarPlanRow& row)
{
    if (!row.layoutOk)
        return 2;
    return row.message.isNotEmpty () ? 1 : 0;
}

int roundHalfAway (double value)
{
    return (int)std::lround (value);
}
} // namespace quillbeat
