#include "speech/TimeStretch.h"

#include "speech/StretchSimd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace quillbeat
{
namespace
{
using namespace stretchsimd;

constexpr int kHop = TimeStretcher::kHopSize;
constexpr float kWindowPowerFloor = 1.0e-8f;
// Bins rounded up to whole vectors; the three beyond the last bin stay silent.
constexpr int kRowBins = (kStretchBinCount + 3) / 4 * 4;
constexpr int kOverlap = kStretchFrameSize / kHop;

// fitToLength of a pass's own result, which is moved out untouched when it already has the length.
juce::AudioBuffer<float> fittedResult (juce::AudioBuffer<float> buffer, int length)
{
    if (length > 0 && buffer.getNumSamples () == length)
        return buffer;
    return fitToLength (buffer, length);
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
// Working buffers only grow, so a pass allocates nothing per frame. Bins are kept as separate real and
// imaginary rows so that every bin loop runs four bins at a time.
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

    juce::AudioBuffer<float> runPass (const float* source, int n, double ratio, const std::function<bool ()>& stop)
    {
        const auto outputLength = stretchedLength (n, ratio);
        const auto frameCount = n / kHop + 1;
        const auto positionCount = countOutputPositions (frameCount, ratio);
        prepareAnalysis (source, n);
        if (!analyseUpTo (0, stop) || !synthesise (frameCount, positionCount, ratio, stop))
            return {};

        juce::AudioBuffer<float> result (1, outputLength);
        normaliseInto (result.getWritePointer (0), outputLength, positionCount);
        return result;
    }

private:
    // A stop is polled once every this many frames.
    static constexpr int kFramesBetweenPolls = 32;
    // Frames are analysed just ahead of the synthesis, which reads frames i and i + 1 only, so a few rows
    // hold all it needs and a pass's memory does not grow with the length of the clip.
    static constexpr int kKeptFrames = 4;

    static bool stopped (const std::function<bool ()>& stop, int frame)
    {
        return frame % kFramesBetweenPolls == kFramesBetweenPolls - 1 && stop && stop ();
    }

    void prepareAnalysis (const float* source, int n)
    {
        padded.assign ((size_t)n + 2 * kPadding, 0.0f);
        std::copy (source, source + n, padded.begin () + kPadding);
        analysed = 0;
    }

    static size_t rowOf (int frame) noexcept { return (size_t)(frame % kKeptFrames) * kRowBins; }

    // Analyses the frames up to and including last, in order.
    bool analyseUpTo (int last, const std::function<bool ()>& stop)
    {
        for (; analysed <= last; ++analysed)
        {
            if (stopped (stop, analysed))
                return false;
            analyseFrame (analysed);
        }
        return true;
    }

    void analyseFrame (int f)
    {
        const auto zero = broadcast (0.0f), one = broadcast (1.0f);
        const auto* x = padded.data () + (size_t)f * kHop;
        for (int i = 0; i < kStretchFrameSize; i += 4)
            store (frame.data () + i, load (x + i) * load (window.data () + i));

        transform->forward (frame.data (), binRe.data (), binIm.data ());

        const auto row = rowOf (f);
        // Until frame f is known, frame f - 1 holds the conjugate of its own phasor.
        auto* previousRe = f > 0 ? advanceRe.data () + rowOf (f - 1) : startRe.data ();
        auto* previousIm = f > 0 ? advanceIm.data () + rowOf (f - 1) : startIm.data ();
        for (int k = 0; k < kRowBins; k += 4)
        {
            const auto re = load (binRe.data () + k), im = load (binIm.data () + k);
            const auto m = squareRoot (re * re + im * im);
            store (magnitudes.data () + row + k, m);
            // A silent bin has phase 0.
            const auto inverse = one / m;
            const auto qRe = selectGreater (m, zero, re * inverse, one);
            const auto qIm = selectGreater (m, zero, im * inverse, zero);
            if (f > 0)
            {
                const auto cRe = load (previousRe + k), cIm = load (previousIm + k);
                store (previousRe + k, qRe * cRe - qIm * cIm);
                store (previousIm + k, qRe * cIm + qIm * cRe);
            }
            else
            {
                store (startRe.data () + k, qRe);
                store (startIm.data () + k, qIm);
            }
            store (advanceRe.data () + row + k, qRe);
            store (advanceIm.data () + row + k, zero - qIm);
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
    // accumulated phase grows. One Newton step keeps the accumulator on the unit circle.
    bool synthesise (int frameCount, int positionCount, double ratio, const std::function<bool ()>& stop)
    {
        const auto outputSize = ((size_t)positionCount + 3) * kHop;
        output.assign (outputSize, 0.0f);
        std::copy (startRe.begin (), startRe.end (), phaseRe.begin ());
        std::copy (startIm.begin (), startIm.end (), phaseIm.begin ());

        const auto threeHalves = broadcast (1.5f), half = broadcast (0.5f);
        double t = 0.0;
        for (int j = 0; j < positionCount; ++j, t += ratio)
        {
            if (stopped (stop, j))
                return false;
            const auto i0 = (int)std::floor (t);
            const auto frac = static_cast<float> (t - i0);
            if (!analyseUpTo (std::min (i0 + 1, frameCount - 1), stop))
                return false;
            const auto* m0 = magnitudes.data () + rowOf (i0);
            const auto* m1 = i0 + 1 < frameCount ? magnitudes.data () + rowOf (i0 + 1) : silence.data ();
            const auto* dRe = advanceRe.data () + rowOf (i0);
            const auto* dIm = advanceIm.data () + rowOf (i0);
            const auto keep = broadcast (1.0f - frac), take = broadcast (frac);

            for (int k = 0; k < kRowBins; k += 4)
            {
                const auto magnitude = keep * load (m0 + k) + take * load (m1 + k);
                const auto pRe = load (phaseRe.data () + k), pIm = load (phaseIm.data () + k);
                store (binRe.data () + k, magnitude * pRe);
                store (binIm.data () + k, magnitude * pIm);

                const auto aRe = load (dRe + k), aIm = load (dIm + k);
                const auto nRe = pRe * aRe - pIm * aIm;
                const auto nIm = pRe * aIm + pIm * aRe;
                const auto correction = threeHalves - half * (nRe * nRe + nIm * nIm);
                store (phaseRe.data () + k, nRe * correction);
                store (phaseIm.data () + k, nIm * correction);
            }

            transform->inverse (binRe.data (), binIm.data (), frame.data ());

            auto* y = output.data () + (size_t)j * kHop;
            for (int i = 0; i < kStretchFrameSize; i += 4)
                store (y + i, load (y + i) + load (window.data () + i) * load (frame.data () + i));
        }
        return true;
    }

    // The pass's samples divided by the window power that overlaps at each, which is the sum of the
    // squared window over the frames that reach it, added in frame order.
    void normaliseInto (float* out, int outputLength, int positionCount) const
    {
        const auto available = (juce::int64)output.size () - kPadding;
        const auto floor = broadcast (kWindowPowerFloor);
        for (int i = 0; i < outputLength;)
        {
            const auto at = (juce::int64)kPadding + i;
            if (i >= available)
            {
                out[i++] = 0.0f;
                continue;
            }
            const auto block = (int)(at / kHop);
            const auto offset = (int)(at % kHop);
            const auto first = std::max (0, block - (kOverlap - 1));
            const auto last = std::min (positionCount - 1, block);
            const auto count =
                (int)std::min<juce::int64> (kHop - offset, std::min<juce::int64> (outputLength - i, available - i));
            int done = 0;
            for (; done + 4 <= count; done += 4)
            {
                auto power = broadcast (0.0f);
                for (int f = first; f <= last; ++f)
                    power = power + load (windowSquared.data () + (block - f) * kHop + offset + done);
                const auto y = load (output.data () + at + done);
                store (out + i + done, selectGreater (power, floor, y / power, y));
            }
            for (; done < count; ++done)
            {
                float power = 0.0f;
                for (int f = first; f <= last; ++f)
                    power += windowSquared[(size_t)((block - f) * kHop + offset + done)];
                const auto y = output[(size_t)(at + done)];
                out[i + done] = power > kWindowPowerFloor ? y / power : y;
            }
            i += count;
        }
    }

    std::unique_ptr<StretchTransform> transform;
    std::array<float, kStretchFrameSize> window{};
    std::array<float, kStretchFrameSize> windowSquared{};
    std::array<float, kStretchFrameSize> frame{};
    std::array<float, kRowBins> binRe{}, binIm{};
    std::array<float, kRowBins> startRe{}, startIm{};
    std::array<float, kRowBins> phaseRe{}, phaseIm{};
    const std::array<float, kRowBins> silence{};
    std::vector<float> padded;
    // For the kept frames: magnitudes, and the rotation from frame f's phases to those of frame f + 1,
    // q[f + 1] conj (q[f]), or conj (q[f]) for the last frame, whose successor lies outside and counts as
    // phase 0. The unit phasor of frame 0 is in startRe and startIm.
    std::array<float, kKeptFrames * kRowBins> magnitudes{}, advanceRe{}, advanceIm{};
    int analysed = 0; // frames of the current pass analysed so far
    std::vector<float> output;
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
    return stretch (source, ratio, {});
}

juce::AudioBuffer<float> TimeStretcher::stretch (const juce::AudioBuffer<float>& source, double ratio,
                                                 const std::function<bool ()>& shouldStop)
{
    stopped = false;
    auto result = passes (source, ratio, shouldStop);
    return stopped ? juce::AudioBuffer<float> () : result;
}

juce::AudioBuffer<float> TimeStretcher::passes (const juce::AudioBuffer<float>& source, double ratio,
                                                const std::function<bool ()>& shouldStop)
{
    if (source.getNumSamples () <= 0 || source.getNumChannels () <= 0)
        return source;

    const auto target = stretchedLength (source.getNumSamples (), ratio);

    if (!std::isfinite (ratio) || ratio <= 0.0 || std::abs (ratio - 1.0) <= kBypassTolerance)
        return fitToLength (source, target);

    if (ratio > kMaxPassRatio || ratio < kMinPassRatio)
    {
        const auto first = ratio > kMaxPassRatio ? kMaxPassRatio : kMinPassRatio;
        auto partway = passes (source, first, shouldStop);
        if (stopped)
            return {};
        return fittedResult (passes (partway, ratio / first, shouldStop), target);
    }

    if (engine == nullptr)
        engine = std::make_unique<Engine> (transformKind);

    auto result = engine->runPass (source.getReadPointer (0), source.getNumSamples (), ratio, shouldStop);
    if (result.getNumSamples () == 0 && target > 0)
    {
        stopped = true;
        return {};
    }
    return fittedResult (std::move (result), target);
}

} // namespace quillbeat
