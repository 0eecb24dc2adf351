#pragma once

#include <array>

namespace quillbeat
{

// The real 2,048-point transform of the time stretch, written for that one size: a radix-4 Stockham
// transform of 1,024 complex points (the even samples as real parts, the odd ones as imaginary parts)
// with every twiddle in a table, four butterflies at a time, and one pass that splits the result into the
// 1,025 bins of the real frame. Bins are split into real and imaginary arrays.
class RealFft2048
{
public:
    static constexpr int kSize = 2048;
    static constexpr int kBins = kSize / 2 + 1;

    RealFft2048 ();

    // Bins 0..1024 of the frame's transform into re and im (kBins floats each).
    void forward (const float* frame, float* re, float* im) noexcept;

    // The real frame whose bins 0..1024 are re and im and whose others mirror them as conjugates, scaled
    // by 1/2048 so that forward then inverse returns the frame. The imaginary parts of bins 0 and 1024 do
    // not reach a real frame.
    void inverse (const float* re, const float* im, float* frame) noexcept;

private:
    static constexpr int kHalf = kSize / 2;
    static constexpr int kStages = 5; // 1,024 = 4^5
    // Room for the bin at 1,024 beside the 1,024 complex points, rounded to whole vectors.
    static constexpr int kPadded = kHalf + 4;

    using Buffer = std::array<float, kPadded>;

    struct StageTwiddles
    {
        std::array<float, kHalf / 4> w1re{}, w1im{}, w2re{}, w2im{}, w3re{}, w3im{};
    };

    // The 1,024-point forward transform of (re, im), using (workRe, workIm); the result ends in the work.
    void complexForward (float* re, float* im, float* workRe, float* workIm) const noexcept;

    std::array<StageTwiddles, kStages> stages{};
    Buffer splitRe{}, splitIm{}; // exp (-2 pi i k / 2048), k < 1024
    Buffer pointsRe{}, pointsIm{}, workRe{}, workIm{};
};

} // namespace quillbeat
