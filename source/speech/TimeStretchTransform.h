#pragma once

#include <memory>

namespace quillbeat
{

// Frame geometry of the phase-vocoder time stretch.
inline constexpr int kStretchFftOrder = 11;
inline constexpr int kStretchFrameSize = 1 << kStretchFftOrder;
inline constexpr int kStretchBinCount = kStretchFrameSize / 2 + 1;

enum class StretchTransformKind
{
    juceComplex,    // juce::dsp::FFT, complex 2,048-point transform
    kissReal,       // KissFFT real-input transform, when the build links it
    specialisedReal // our own real transform written for 2,048 points
};

// The 2,048-point transform the time stretch runs on: forward from a real frame to its 1,025
// non-negative bins, inverse from those bins (the rest taken as their conjugate mirror) back to a real
// frame scaled by 1/2,048. Bins come as separate real and imaginary arrays of kStretchBinCount floats.
// Plans and scratch are made once.
class StretchTransform
{
public:
    virtual ~StretchTransform () = default;

    virtual void forward (const float* frame, float* re, float* im) noexcept = 0;
    virtual void inverse (const float* re, const float* im, float* frame) noexcept = 0;
};

bool isStretchTransformAvailable (StretchTransformKind kind);

// The fastest transform this build has.
StretchTransformKind fastestStretchTransform ();

// Null when the kind is not available in this build.
std::unique_ptr<StretchTransform> createStretchTransform (StretchTransformKind kind);

} // namespace quillbeat
