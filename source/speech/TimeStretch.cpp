#include "speech/TimeStretch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace quillbeat
{
namespace
{
constexpr int kHop = TimeStretcher::kHopSize;
constexpr float kWindowPowerFloor = 1.0e-8f;

using Bin = std::complex<float>;

// Unit phasor of a bin: its phase without its magnitude; a silent bin has phase 0.
inline Bin unitPhasor (Bin bin, float& magnitude) noexcept
{
    const auto re = static_cast<double> (bin.real ());
    const auto im = static_cast<double> (bin.imag ());
    const auto mag = std::sqrt (re * re + im * im);
    magnitude = static_cast<float> (mag);
    if (mag <= 0.0)
        return {1.0f, 0.0f};
    return {static_cast<float> (re / mag), static_cast<float> (im / mag)};
}

inline Bin normalised (Bin value) noexcept
{
    const auto norm = std::norm (value);
    return norm > 0.0f ? value / std::sqrt (norm) : Bin{1.0f, 0.0f};
}
} // namespace

juce::AudioBuffer<float> fitToLength (const juce::AudioBuffer<float>& buffer, int length)
{
    if (length <= 0)
        return {};
    if (length == buffer.getNumSamples ())
        return buffer;

    const auto channels = std::max (buffer.getNumChannels (), 1);
    juce::AudioBuffer<float> fitted (channels, length);
    fitted.clear ();

    const auto kept = std::min (buffer.getNumSamples (), length);
    for (int ch = 0; ch < buffer.getNumChannels (); ++ch)
        fitted.copyFrom (ch, 0, buffer, ch, 0, kept);
    return fitted;
}

// Window, transform and every buffer of the phase vocoder, kept for all passes of one stretcher.
// Working buffers only grow, so a pass allocates nothing per frame.
class TimeStretcher::Engine
{
public:
    explicit Engine (StretchTransformKind kind) : transform (createStretchTransform (kind))
    {
        if (transform == nullptr)
            transform = createStretchTransform (StretchTransformKind::juceComplex);

        for (int i = 0; i < kStretchFrameSize; ++i)
        {
            // Periodic Hann window.
            const auto w = 0.5 * (1.0 - std::cos (2.0 * juce::MathConstants<double>::pi * i / kStretchFrameSize));
            window[(size_t)i] = static_cast<float> (w);
            windowSquared[(size_t)i] = window[(size_t)i] * window[(size_t)i];
        }
    }

    juce::AudioBuffer<float> runPass (const float* source, int n, double ratio)
    {
        const auto outputLength = stretchedLength (n, ratio);
        const auto frameCount = n / kHop + 1;

        analyse (source, n, frameCount);
        const auto positionCount = countOutputPositions (frameCount, ratio);
        synthesise (frameCount, positionCount, ratio);

        juce::AudioBuffer<float> result (1, outputLength);
        auto* out = result.getWritePointer (0);
        const auto available = (juce::int64)output.size () - kPadding;
        for (int i = 0; i < outputLength; ++i)
            out[i] = i < available ? output[(size_t)(kPadding + i)] : 0.0f;
        return result;
    }

private:
    void analyse (const float* source, int n, int frameCount)
    {
        padded.assign ((size_t)n + 2 * kPadding, 0.0f);
        std::copy (source, source + n, padded.begin () + kPadding);

        const auto cells = (size_t)frameCount * kStretchBinCount;
        magnitudes.resize (cells);
        phasors.resize (cells);

        for (int f = 0; f < frameCount; ++f)
        {
            const auto* x = padded.data () + (size_t)f * kHop;
            for (int i = 0; i < kStretchFrameSize; ++i)
                frame[(size_t)i] = x[i] * window[(size_t)i];

            transform->forward (frame.data (), bins.data ());

            auto* mag = magnitudes.data () + (size_t)f * kStretchBinCount;
            auto* phase = phasors.data () + (size_t)f * kStretchBinCount;
            for (int k = 0; k < kStretchBinCount; ++k)
                phase[k] = unitPhasor (bins[(size_t)k], mag[k]);
        }
    }

    static int countOutputPositions (int frameCount, double ratio)
    {
        int count = 0;
        for (double t = 0.0; t < frameCount; t += ratio)
            ++count;
        return std::max (count, 1);
    }

    // The phase of each bin advances by the measured advance from frame i0 to i0 + 1. Written as
    // a[k] + wrap (p1 - p0 - a[k]) that is p1 - p0 modulo 2 pi, so it is applied as the rotation
    // q1 * conj (q0) of the frames' unit phasors: no trigonometry, and no precision lost as the
    // accumulated phase grows.
    void synthesise (int frameCount, int positionCount, double ratio)
    {
        const auto outputSize = ((size_t)positionCount + 3) * kHop;
        output.assign (outputSize, 0.0f);
        windowSum.assign (outputSize, 0.0f);
        std::copy (phasors.begin (), phasors.begin () + kStretchBinCount, accumulator.begin ());

        double t = 0.0;
        for (int j = 0; j < positionCount; ++j, t += ratio)
        {
            const auto i0 = (int)std::floor (t);
            const auto frac = static_cast<float> (t - i0);
            const bool hasNext = i0 + 1 < frameCount;
            const auto* m0 = magnitudes.data () + (size_t)i0 * kStretchBinCount;
            const auto* q0 = phasors.data () + (size_t)i0 * kStretchBinCount;
            const auto* m1 = hasNext ? m0 + kStretchBinCount : nullptr;
            const auto* q1 = hasNext ? q0 + kStretchBinCount : nullptr;

            for (int k = 0; k < kStretchBinCount; ++k)
            {
                const auto next = hasNext ? m1[k] : 0.0f;
                const auto magnitude = (1.0f - frac) * m0[k] + frac * next;
                auto& phase = accumulator[(size_t)k];
                bins[(size_t)k] = magnitude * phase;

                const auto advance = hasNext ? q1[k] * std::conj (q0[k]) : std::conj (q0[k]);
                phase = normalised (phase * advance);
            }

            transform->inverse (bins.data (), frame.data ());

            auto* y = output.data () + (size_t)j * kHop;
            auto* s = windowSum.data () + (size_t)j * kHop;
            for (int i = 0; i < kStretchFrameSize; ++i)
            {
                y[i] += window[(size_t)i] * frame[(size_t)i];
                s[i] += windowSquared[(size_t)i];
            }
        }

        for (size_t i = 0; i < outputSize; ++i)
            if (windowSum[i] > kWindowPowerFloor)
                output[i] /= windowSum[i];
    }

    std::unique_ptr<StretchTransform> transform;
    std::array<float, kStretchFrameSize> window{};
    std::array<float, kStretchFrameSize> windowSquared{};
    std::array<float, kStretchFrameSize> frame{};
    std::array<Bin, kStretchBinCount> bins{};
    std::array<Bin, kStretchBinCount> accumulator{};
    std::vector<float> padded;
    std::vector<float> magnitudes;
    std::vector<Bin> phasors;
    std::vector<float> output;
    std::vector<float> windowSum;
};

TimeStretcher::TimeStretcher () : TimeStretcher (fastestStretchTransform ()) {}

TimeStretcher::TimeStretcher (StretchTransformKind kind) : transformKind (kind) {}

TimeStretcher::~TimeStretcher () = default;

void TimeStretcher::release ()
{
    engine.reset ();
}

juce::AudioBuffer<float> TimeStretcher::stretch (const juce::AudioBuffer<float>& source, double ratio)
{
    if (source.getNumSamples () <= 0 || source.getNumChannels () <= 0)
        return source;

    const auto target = stretchedLength (source.getNumSamples (), ratio);

    if (!std::isfinite (ratio) || ratio <= 0.0 || std::abs (ratio - 1.0) <= kBypassTolerance)
        return fitToLength (source, target);

    if (ratio > kMaxPassRatio)
        return fitToLength (stretch (stretch (source, kMaxPassRatio), ratio / kMaxPassRatio), target);

    if (ratio < kMinPassRatio)
        return fitToLength (stretch (stretch (source, kMinPassRatio), ratio / kMinPassRatio), target);

    if (engine == nullptr)
        engine = std::make_unique<Engine> (transformKind);

    return fitToLength (engine->runPass (source.getReadPointer (0), source.getNumSamples (), ratio), target);
}

} // namespace quillbeat
