/*
 * Changes one cue kind's fields inside a bar override through slot pointers; storing the result is
 * left to the caller. Each edit tests one slot and does nothing when it is null. The kind's other
 * slots are then used unchecked, so a kind must have all its slots or none.
 */
#include "ui/panels/FineTuneBlockEdits.h"

namespace quillbeat
{
namespace
{
bool isAutomaticStretch (const std::optional<CueStretch>& stretch)
{
    return stretch.has_value () && stretch->source == CueStretchSource::automatic;
}
} // namespace

void setKindRate (BarCueOverride& override, int kind, std::optional<int> rung)
{
    auto* rate = override.rateSlot (kind);
    auto* placement = override.placementSlot (kind);
    auto* stretch = override.stretchSlot (kind);
    if (rate == nullptr)
        return;
    *rate = rung;
    // Decided before the stretch is cleared below, since it reads the stretch's source. An
    // automatic stretch without a pinned length drops the whole placement; otherwise the start
    // stays and only the length is unpinned.
    if (placement->has_value ())
    {
        if (isAutomaticStretch (*stretch) && !(*placement)->hasDuration)
            placement->reset ();
        else
            (*placement)->hasDuration = false;
    }
    stretch->reset ();
}

void setKindMute (BarCueOverride& override, int kind, bool muted)
{
    if (auto* mute = override.muteSlot (kind))
        *mute = muted;
}

void resetKind (BarCueOverride& override, int kind)
{
    auto* placement = override.placementSlot (kind);
    if (placement == nullptr)
        return;
    placement->reset ();
    override.rateSlot (kind)->reset ();
    override.stretchSlot (kind)->reset ();
    *override.muteSlot (kind) = false;
    if (kind == CueKind::Bar)
        override.speechTextOverride.clear ();
    override.gridIndexSlot (kind)->reset ();
}

void moveKindStart (BarCueOverride& override, int kind, int startTicks)
{
    auto* placement = override.placementSlot (kind);
    if (placement == nullptr)
        return;
    // Only the start is written, so a length pinned earlier survives the move.
    if (!placement->has_value ())
        *placement = CuePlacement{};
    (*placement)->startTicks = startTicks;
    if (auto* stretch = override.stretchSlot (kind); isAutomaticStretch (*stretch))
        stretch->reset ();
}

void resizeKind (BarCueOverride& override, int kind, int startTicks, int lengthTicks, double ratio)
{
    auto* placement = override.placementSlot (kind);
    if (placement == nullptr)
        return;
    *placement = CuePlacement{startTicks, lengthTicks, true};
    *override.stretchSlot (kind) = CueStretch{ratio, CueStretchSource::endpointCustom};
}
} // namespace quillbeat
