#pragma once

#include "speech/CueLayoutAnalysis.h"

#include <cstdint>
#include <vector>

// The fine-tune rows by bar: one slot per bar from the lowest to the highest, so a lookup never searches,
// even with every bar of a long song selected.
namespace quillbeat
{
class BarRowIndex
{
public:
    void rebuild (const std::vector<BarPlanRow>& rows);

    // The row of the bar (the first one listed when a bar is listed twice), or -1.
    int indexOf (int bar) const;

    // The row of the bar, else of the nearest bar; of two as near, the one listed first. -1 without rows.
    static int nearest (const std::vector<BarPlanRow>& rows, int bar);

private:
    std::vector<int32_t> rowOfBar; // rowOfBar[bar - firstBar]
    int32_t firstBar = 0;
};
} // namespace quillbeat
