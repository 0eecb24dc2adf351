#include "ui/panels/BarRowIndex.h"

#include <algorithm>
#include <cstdlib>

namespace quillbeat
{
void BarRowIndex::rebuild (const std::vector<BarPlanRow>& rows)
{
    rowOfBar.clear ();
    firstBar = 0;
    if (rows.empty ())
        return;
    const auto [lowest, highest] =
        std::minmax_element (rows.begin (), rows.end (), [] (const auto& a, const auto& b) { return a.bar < b.bar; });
    firstBar = lowest->bar;
    rowOfBar.assign ((size_t)((int64_t)highest->bar - lowest->bar + 1), -1);
    for (size_t i = 0; i < rows.size (); ++i)
        if (auto& slot = rowOfBar[(size_t)(rows[i].bar - firstBar)]; slot < 0)
            slot = (int32_t)i;
}

int BarRowIndex::indexOf (int bar) const
{
    const auto offset = (int64_t)bar - firstBar;
    if (offset < 0 || offset >= (int64_t)rowOfBar.size ())
        return -1;
    return rowOfBar[(size_t)offset];
}

int BarRowIndex::nearest (const std::vector<BarPlanRow>& rows, int bar)
{
    int best = -1;
    int64_t bestDistance = 0;
    for (size_t i = 0; i < rows.size (); ++i)
    {
        const auto distance = std::abs ((int64_t)rows[i].bar - bar);
        if (best < 0 || distance < bestDistance)
        {
            best = (int)i;
            bestDistance = distance;
        }
    }
    return best;
}
} // namespace quillbeat
