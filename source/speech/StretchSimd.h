/*
 * Wraps four float lanes in one value type, Float4, with two interchangeable implementations
 * picked by the preprocessor, so loops written against these functions compile unchanged either
 * way. Callers load four samples, combine them with the operators and store the result; a per-lane
 * branch becomes selectGreater, whose two alternatives are both computed beforehand. A change to
 * one implementation needs its counterpart in the other, or the builds give different results.
 */
#pragma once

// Four floats at a time for the time stretch's transform and bin loops: SSE on x86-64 (where it is always
// there), plain arrays elsewhere. Every operation rounds as its scalar form does, lane by lane.

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#define QUILLBEAT_STRETCH_SSE 1
#include <emmintrin.h>
#else
#include <cmath>
#endif

namespace quillbeat::stretchsimd
{
#if defined(QUILLBEAT_STRETCH_SSE)
struct Float4
{
    __m128 v;
};

inline Float4 load (const float* p) noexcept
{
    // The unaligned form lets callers start at any sample offset in a buffer, but four floats must
    // be readable from p.
    return {_mm_loadu_ps (p)};
}
inline void store (float* p, Float4 a) noexcept
{
    _mm_storeu_ps (p, a.v);
}
inline Float4 broadcast (float x) noexcept
{
    return {_mm_set1_ps (x)};
}
inline Float4 operator+ (Float4 a, Float4 b) noexcept
{
    return {_mm_add_ps (a.v, b.v)};
}
inline Float4 operator- (Float4 a, Float4 b) noexcept
{
    return {_mm_sub_ps (a.v, b.v)};
}
inline Float4 operator* (Float4 a, Float4 b) noexcept
{
    return {_mm_mul_ps (a.v, b.v)};
}
inline Float4 operator/ (Float4 a, Float4 b) noexcept
{
    return {_mm_div_ps (a.v, b.v)};
}
inline Float4 squareRoot (Float4 a) noexcept
{
    return {_mm_sqrt_ps (a.v)};
}
// Lanes where a > b take x, the others y.
inline Float4 selectGreater (Float4 a, Float4 b, Float4 x, Float4 y) noexcept
{
    // The mask is all ones where a > b and zero elsewhere. A NaN compares false and so takes y, as
    // in the scalar form. For a bin of magnitude 0, x may hold the NaN of 0 * (1 / 0); 0 > 0 is
    // false, so it is discarded.
    const auto mask = _mm_cmpgt_ps (a.v, b.v);
    return {_mm_or_ps (_mm_and_ps (mask, x.v), _mm_andnot_ps (mask, y.v))};
}
// Lanes in reverse order.
inline Float4 reversed (Float4 a) noexcept
{
    // _MM_SHUFFLE names source lanes from the highest result lane down, so {1, 2, 3, 4} becomes
    // {4, 3, 2, 1}.
    return {_mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (0, 1, 2, 3))};
}
// Rows become columns.
inline void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
{
    _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
}
// p[0..7] into its even and odd samples.
inline void deinterleave (const float* p, Float4& even, Float4& odd) noexcept
{
    const auto lo = _mm_loadu_ps (p);
    const auto hi = _mm_loadu_ps (p + 4);
    // The two low results come from lo and the two high ones from hi: samples 0 to 7 give even {0,
    // 2, 4, 6} and odd {1, 3, 5, 7}.
    even.v = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0));
    odd.v = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1));
}
// Even and odd samples into p[0..7].
inline void interleave (float* p, Float4 even, Float4 odd) noexcept
{
    // The low unpack pairs lanes 0 and 1, the high one lanes 2 and 3, which undoes deinterleave.
    _mm_storeu_ps (p, _mm_unpacklo_ps (even.v, odd.v));
    _mm_storeu_ps (p + 4, _mm_unpackhi_ps (even.v, odd.v));
}
#else
struct Float4
{
    float v[4];
};

// Builds a vector by calling op with lane numbers 0 to 3. The result is a separate local, so op
// may read the variable being assigned.
template<typename Op> inline Float4 lanes (Op op) noexcept
{
    Float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = op (i);
    return r;
}
inline Float4 load (const float* p) noexcept
{
    return lanes ([p] (int i) { return p[i]; });
}
inline void store (float* p, Float4 a) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = a.v[i];
}
inline Float4 broadcast (float x) noexcept
{
    return lanes ([x] (int) { return x; });
}
inline Float4 operator+ (Float4 a, Float4 b) noexcept
{
    return lanes ([&] (int i) { return a.v[i] + b.v[i]; });
}
inline Float4 operator- (Float4 a, Float4 b) noexcept
{
    return lanes ([&] (int i) { return a.v[i] - b.v[i]; });
}
inline Float4 operator* (Float4 a, Float4 b) noexcept
{
    return lanes ([&] (int i) { return a.v[i] * b.v[i]; });
}
inline Float4 operator/ (Float4 a, Float4 b) noexcept
{
    return lanes ([&] (int i) { return a.v[i] / b.v[i]; });
}
inline Float4 squareRoot (Float4 a) noexcept
{
    return lanes ([&] (int i) { return std::sqrt (a.v[i]); });
}
inline Float4 selectGreater (Float4 a, Float4 b, Float4 x, Float4 y) noexcept
{
    return lanes ([&] (int i) { return a.v[i] > b.v[i] ? x.v[i] : y.v[i]; });
}
inline Float4 reversed (Float4 a) noexcept
{
    return lanes ([&] (int i) { return a.v[3 - i]; });
}
inline void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
{
    // The copy is needed because a is overwritten before b, c and d are built from its other
    // lanes.
    const Float4 rows[] = {a, b, c, d};
    a = lanes ([&] (int i) { return rows[i].v[0]; });
    b = lanes ([&] (int i) { return rows[i].v[1]; });
    c = lanes ([&] (int i) { return rows[i].v[2]; });
    d = lanes ([&] (int i) { return rows[i].v[3]; });
}
inline void deinterleave (const float* p, Float4& even, Float4& odd) noexcept
{
    even = lanes ([p] (int i) { return p[2 * i]; });
    odd = lanes ([p] (int i) { return p[2 * i + 1]; });
}
inline void interleave (float* p, Float4 even, Float4 odd) noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        p[2 * i] = even.v[i];
        p[2 * i + 1] = odd.v[i];
    }
}
#endif
} // namespace quillbeat::stretchsimd
