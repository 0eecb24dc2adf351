#pragma once

// The arithmetic of a cue's stretch ratio that planning needs without any audio: the range every ratio of
// the layout stays in, and the length a clip takes at a ratio.

#include <cstdint>

namespace quillbeat
{

// A ratio above 1 shortens a clip: 1.25 gives 1 / 1.25 of its length.
inline constexpr double kMinCueRatio = 0.75;
inline constexpr double kMaxCueRatio = 3.0;

// Length of a clip of n samples stretched by ratio r: 0 for no samples, n for a ratio that is not
// finite or not positive, otherwise llround(n / r) and at least 1, never above INT_MAX.
int stretchedLength (int64_t numSamples, double ratio);

} // namespace quillbeat
