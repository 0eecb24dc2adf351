#pragma once

// What the GUI tests ask of the X server directly, beside JUCE.
namespace quillbeat::testing
{
// Moves the real pointer (JUCE reads the pointer's screen position from the server while dragging).
void warpPointerTo (int screenX, int screenY);
} // namespace quillbeat::testing
