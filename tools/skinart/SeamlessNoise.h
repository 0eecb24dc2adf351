#pragma once

#include <cstdint>

// Value noise that wraps at a period, so a texture made from it tiles without a visible seam.
namespace quillbeat::skinart
{
// A hash of the lattice point and the seed, evenly spread over [0, 1).
float latticeValue (int x, int y, uint32_t seed);

// Smoothly interpolated lattice values with cells of cellWidth x cellHeight pixels; the lattice wraps
// every periodX by periodY cells, so the noise repeats every cellWidth * periodX pixels across.
float wrappedValueNoise (float x, float y, int cellWidth, int cellHeight, int periodX, int periodY, uint32_t seed);

// A sum of octaves of wrapped noise over a width x height texture, normalised to [0, 1]. The first
// octave has cells of cellWidth x cellHeight; each further octave halves both (not below 1 px).
float wrappedFractalNoise (float x, float y, int width, int height, int cellWidth, int cellHeight, int octaves,
                           uint32_t seed);
} // namespace quillbeat::skinart
