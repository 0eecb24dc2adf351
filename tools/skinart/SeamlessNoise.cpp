/*
 * Builds tileable noise from a hash of integer grid points, with no stored tables or state.
 * wrappedValueNoise blends the four hashed corners around a position, and wrappedFractalNoise adds
 * up layers of it with ever finer cells. Equal arguments give equal values, so a texture can be
 * drawn in any pixel order.
 */
#include "SeamlessNoise.h"

#include <algorithm>
#include <cmath>

namespace quillbeat::skinart
{
namespace
{
uint32_t mix (uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

int wrap (int i, int period)
{
    // The remainder keeps the sign of i: -1 % 4 is -1, which becomes 3. The period must be
    // positive.
    const int r = i % period;
    return r < 0 ? r + period : r;
}

float smooth (float t)
{
    // The slope is zero at 0 and 1, so neighbouring cells meet without a crease.
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

float latticeValue (int x, int y, uint32_t seed)
{
    // y is hashed before x joins in, so swapping the coordinates gives another value.
    const auto h = mix ((uint32_t)x * 0x9e3779b1u ^ mix ((uint32_t)y * 0x85ebca77u ^ seed));
    // 24 bits fit a float exactly, which keeps the largest result just below 1.
    return (float)(h >> 8) / (float)(1u << 24);
}

float wrappedValueNoise (float x, float y, int cellWidth, int cellHeight, int periodX, int periodY, uint32_t seed)
{
    const float gx = x / (float)cellWidth;
    const float gy = y / (float)cellHeight;
    // floor, unlike a cast, also rounds down left of zero, so the fraction stays in 0 to 1.
    const int x0 = (int)std::floor (gx);
    const int y0 = (int)std::floor (gy);
    const float tx = smooth (gx - (float)x0);
    const float ty = smooth (gy - (float)y0);
    const auto at = [&] (int dx, int dy)
    { return latticeValue (wrap (x0 + dx, periodX), wrap (y0 + dy, periodY), seed); };
    const float top = at (0, 0) + (at (1, 0) - at (0, 0)) * tx;
    const float bottom = at (0, 1) + (at (1, 1) - at (0, 1)) * tx;
    return top + (bottom - top) * ty;
}

float wrappedFractalNoise (float x, float y, int width, int height, int cellWidth, int cellHeight, int octaves,
                           uint32_t seed)
{
    float sum = 0.0f;
    float weight = 1.0f;
    float total = 0.0f;
    for (int octave = 0; octave < octaves; ++octave)
    {
        const int cw = std::max (1, cellWidth >> octave);
        const int ch = std::max (1, cellHeight >> octave);
        // The texture tiles only if each cell size divides it: 30-pixel cells in 100 pixels give a
        // period of 3, which repeats at 90 and breaks at the edge. The seed changes with the
        // octave so that the layers do not share a lattice.
        sum += weight * wrappedValueNoise (x, y, cw, ch, std::max (1, width / cw), std::max (1, height / ch),
                                           seed + (uint32_t)octave * 0x632be5abu);
        total += weight;
        weight *= 0.55f;
    }
    // Three octaves weigh 1 + 0.55 + 0.3025 = 1.8525; dividing by that brings the sum back into
    // range. At least one octave is needed, or this is 0 / 0.
    return sum / total;
}
} // namespace quillbeat::skinart
