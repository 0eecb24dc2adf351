#include "speech/RealFft2048.h"

#include "speech/StretchSimd.h"

#include <cmath>

namespace quillbeat
{
namespace
{
using namespace stretchsimd;

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr float kInverseScale = 1.0f / static_cast<float> (RealFft2048::kSize);

struct Complex4
{
    Float4 re, im;
};

inline Complex4 load (const float* re, const float* im, int at) noexcept
{
    return {stretchsimd::load (re + at), stretchsimd::load (im + at)};
}

inline void store (float* re, float* im, int at, const Complex4& z) noexcept
{
    stretchsimd::store (re + at, z.re);
    stretchsimd::store (im + at, z.im);
}

inline Complex4 operator* (const Complex4& a, const Complex4& b) noexcept
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// One radix-4 butterfly on four lanes: a, b, c, d a quarter of the points apart, into the four outputs
// before their twiddles.
struct Butterfly
{
    Complex4 y0, y1, y2, y3;
};

inline Butterfly butterfly (const Complex4& a, const Complex4& b, const Complex4& c, const Complex4& d) noexcept
{
    const Complex4 apc{a.re + c.re, a.im + c.im};
    const Complex4 amc{a.re - c.re, a.im - c.im};
    const Complex4 bpd{b.re + d.re, b.im + d.im};
    const Complex4 bmd{b.re - d.re, b.im - d.im};
    // amc -/+ i (b - d)
    return {{apc.re + bpd.re, apc.im + bpd.im},
            {amc.re + bmd.im, amc.im - bmd.re},
            {apc.re - bpd.re, apc.im - bpd.im},
            {amc.re - bmd.im, amc.im + bmd.re}};
}

// The first stage (1,024 points, stride 1): four butterflies side by side, their outputs transposed so
// that each butterfly's four land next to each other.
template<typename Twiddles>
void firstStage (const Twiddles& tw, const float* xr, const float* xi, float* yr, float* yi) noexcept
{
    constexpr int quarter = 256;
    for (int p = 0; p < quarter; p += 4)
    {
        auto out = butterfly (load (xr, xi, p), load (xr, xi, p + quarter), load (xr, xi, p + 2 * quarter),
                              load (xr, xi, p + 3 * quarter));
        out.y1 = out.y1 * load (tw.w1re.data (), tw.w1im.data (), p);
        out.y2 = out.y2 * load (tw.w2re.data (), tw.w2im.data (), p);
        out.y3 = out.y3 * load (tw.w3re.data (), tw.w3im.data (), p);
        transpose (out.y0.re, out.y1.re, out.y2.re, out.y3.re);
        transpose (out.y0.im, out.y1.im, out.y2.im, out.y3.im);
        store (yr, yi, 4 * p, out.y0);
        store (yr, yi, 4 * p + 4, out.y1);
        store (yr, yi, 4 * p + 8, out.y2);
        store (yr, yi, 4 * p + 12, out.y3);
    }
}

// A later stage of n points and stride s (at least 4): the butterflies of one twiddle run along the
// stride, four at a time. The last stage (n = 4) has only the twiddle 1.
template<typename Twiddles>
void laterStage (int n, int s, const Twiddles& tw, const float* xr, const float* xi, float* yr, float* yi) noexcept
{
    const int quarter = n / 4;
    for (int p = 0; p < quarter; ++p)
    {
        const Complex4 w1{broadcast (tw.w1re[(size_t)p]), broadcast (tw.w1im[(size_t)p])};
        const Complex4 w2{broadcast (tw.w2re[(size_t)p]), broadcast (tw.w2im[(size_t)p])};
        const Complex4 w3{broadcast (tw.w3re[(size_t)p]), broadcast (tw.w3im[(size_t)p])};
        const int in0 = s * p, in1 = s * (p + quarter), in2 = s * (p + 2 * quarter), in3 = s * (p + 3 * quarter);
        const int out0 = s * 4 * p;
        for (int q = 0; q < s; q += 4)
        {
            auto out = butterfly (load (xr, xi, in0 + q), load (xr, xi, in1 + q), load (xr, xi, in2 + q),
                                  load (xr, xi, in3 + q));
            if (n > 4)
            {
                out.y1 = out.y1 * w1;
                out.y2 = out.y2 * w2;
                out.y3 = out.y3 * w3;
            }
            store (yr, yi, out0 + q, out.y0);
            store (yr, yi, out0 + s + q, out.y1);
            store (yr, yi, out0 + 2 * s + q, out.y2);
            store (yr, yi, out0 + 3 * s + q, out.y3);
        }
    }
}
} // namespace

RealFft2048::RealFft2048 ()
{
    for (int stage = 0, n = kHalf; stage < kStages; ++stage, n /= 4)
    {
        auto& tw = stages[(size_t)stage];
        for (int p = 0; p < n / 4; ++p)
        {
            const auto angle = -kTwoPi * p / n;
            tw.w1re[(size_t)p] = static_cast<float> (std::cos (angle));
            tw.w1im[(size_t)p] = static_cast<float> (std::sin (angle));
            tw.w2re[(size_t)p] = static_cast<float> (std::cos (2.0 * angle));
            tw.w2im[(size_t)p] = static_cast<float> (std::sin (2.0 * angle));
            tw.w3re[(size_t)p] = static_cast<float> (std::cos (3.0 * angle));
            tw.w3im[(size_t)p] = static_cast<float> (std::sin (3.0 * angle));
        }
    }
    for (int k = 0; k < kHalf; ++k)
    {
        const auto angle = -kTwoPi * k / kSize;
        splitRe[(size_t)k] = static_cast<float> (std::cos (angle));
        splitIm[(size_t)k] = static_cast<float> (std::sin (angle));
    }
}

void RealFft2048::complexForward (float* re, float* im, float* outRe, float* outIm) const noexcept
{
    // Stockham order: each stage reads one buffer and writes the other, and the result is sorted.
    firstStage (stages[0], re, im, outRe, outIm);
    laterStage (256, 4, stages[1], outRe, outIm, re, im);
    laterStage (64, 16, stages[2], re, im, outRe, outIm);
    laterStage (16, 64, stages[3], outRe, outIm, re, im);
    laterStage (4, 256, stages[4], re, im, outRe, outIm);
}

void RealFft2048::forward (const float* frame, float* re, float* im) noexcept
{
    for (int n = 0; n < kHalf; n += 4)
    {
        Float4 even, odd;
        deinterleave (frame + 2 * n, even, odd);
        stretchsimd::store (pointsRe.data () + n, even);
        stretchsimd::store (pointsIm.data () + n, odd);
    }
    complexForward (pointsRe.data (), pointsIm.data (), workRe.data (), workIm.data ());
    workRe[kHalf] = workRe[0];
    workIm[kHalf] = workIm[0];

    // X[k] = (Z[k] + conj Z[M - k]) / 2 - i W^k (Z[k] - conj Z[M - k]) / 2, W = exp (-2 pi i / 2048).
    const auto half = broadcast (0.5f);
    for (int k = 0; k < kHalf; k += 4)
    {
        const auto z = load (workRe.data (), workIm.data (), k);
        const Complex4 mirror{reversed (stretchsimd::load (workRe.data () + kHalf - k - 3)),
                              reversed (stretchsimd::load (workIm.data () + kHalf - k - 3))};
        const Complex4 sum{z.re + mirror.re, z.im - mirror.im};
        const Complex4 difference{z.re - mirror.re, z.im + mirror.im};
        const auto rotated = load (splitRe.data (), splitIm.data (), k) * difference;
        store (re, im, k, {half * (sum.re + rotated.im), half * (sum.im - rotated.re)});
    }
    re[kHalf] = workRe[0] - workIm[0];
    im[kHalf] = 0.0f;
}

void RealFft2048::inverse (const float* re, const float* im, float* frame) noexcept
{
    // The bins with the imaginary parts of 0 and 1024 cleared, as a real frame has them.
    std::copy (re, re + kBins, workRe.begin ());
    std::copy (im, im + kBins, workIm.begin ());
    workIm[0] = 0.0f;
    workIm[kHalf] = 0.0f;

    // Z[k] = (X[k] + conj X[M - k]) + i conj (W^k) (X[k] - conj X[M - k]): twice the transform of the
    // even (real) and odd (imaginary) samples.
    for (int k = 0; k < kHalf; k += 4)
    {
        const auto x = load (workRe.data (), workIm.data (), k);
        const Complex4 mirror{reversed (stretchsimd::load (workRe.data () + kHalf - k - 3)),
                              reversed (stretchsimd::load (workIm.data () + kHalf - k - 3))};
        const Complex4 sum{x.re + mirror.re, x.im - mirror.im};
        const Complex4 difference{x.re - mirror.re, x.im + mirror.im};
        const Complex4 w{stretchsimd::load (splitRe.data () + k),
                         broadcast (0.0f) - stretchsimd::load (splitIm.data () + k)};
        const auto rotated = w * difference;
        store (pointsRe.data (), pointsIm.data (), k, {sum.re - rotated.im, sum.im + rotated.re});
    }

    // The inverse as a forward transform with real and imaginary parts swapped on the way in and out.
    complexForward (pointsIm.data (), pointsRe.data (), workIm.data (), workRe.data ());
    const auto scale = broadcast (kInverseScale);
    for (int n = 0; n < kHalf; n += 4)
        interleave (frame + 2 * n, scale * stretchsimd::load (workRe.data () + n),
                    scale * stretchsimd::load (workIm.data () + n));
}

} // namespace quillbeat
