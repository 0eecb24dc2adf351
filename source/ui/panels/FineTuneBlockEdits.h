#pragma once

#include "timeline/BarCueOverrides.h"

#include <optional>

// What each edit of the fine-tune page does to one cue kind of a bar's override; the page applies one of
// these to every selected block and sends the results as one batch.
namespace quillbeat
{
// The kind's own rung (none follows the bar). A stretch the page chose goes with it; a pinned start stays,
// its length only when the stretch was an automatic one without a pinned length.
void setKindRate (BarCueOverride& override, int kind, std::optional<int> rung);

void setKindMute (BarCueOverride& override, int kind, bool muted);

// Placement (its unsaved grid index included), rate, stretch and mute of the kind back to automatic; the bar
// cue also loses its text.
void resetKind (BarCueOverride& override, int kind);

// Pins the kind's start; an automatic stretch is dropped, since it was fitted to the old place.
void moveKindStart (BarCueOverride& override, int kind, int startTicks);

// Pins start and length, with the stretch the length asks for.
void resizeKind (BarCueOverride& override, int kind, int startTicks, int lengthTicks, double ratio);
} // namespace quillbeat
