#pragma once

// Lengths of dialogs: n units are round (n x scale) pixels, each length rounded on its own.
namespace quillbeat
{
// Every dialog is this many units wide.
inline constexpr float kDialogWidthUnits = 392.0f;

// n x scale rounded to the nearest pixel, a half to the even neighbour (10.5 gives 10, 11.5 gives 12).
int scaledPx (float units, float scale);
} // namespace quillbeat
