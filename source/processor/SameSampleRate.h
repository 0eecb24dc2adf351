#pragma once

#include <cmath>

namespace quillbeat
{
// Both rates finite and above zero, at most 1 Hz apart: a timeline, an output or an import made at one rate
// plays at the other.
inline bool isSameSampleRate (double a, double b)
{
    return std::isfinite (a) && std::isfinite (b) && a > 0.0 && b > 0.0 && std::abs (a - b) <= 1.0;
}
} // namespace quillbeat
