/*
 * Tests the time stretcher from its parts upwards. The transforms are held to a directly summed
 * Fourier definition, a single pass is held to a plain double-precision phase vocoder, and large
 * ratios are held to chains of single passes. Further tests cover lengths, bypassed ratios, stereo
 * and tiny sources, stopping midway and releasing the engine. Many comparisons demand bit-equal
 * output from repeated calls, so they also fail if one stretch leaves state behind that alters the
 * next.
 */
#include "speech/TimeStretch.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

namespace quillbeat
{
namespace
{
constexpr double kRate = 48000.0;
constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;

// The channels are identical and peak at 0.5, so the RMS of a long tone is 0.5 / sqrt(2), about
// 0.354.
juce::AudioBuffer<float> sine (double hz, int length, int channels = 1)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, (float)(0.5 * std::sin (kTwoPi * hz * i / kRate)));
    return buffer;
}

// Tones over noise: every bin of every frame carries energy, so phases are well defined.
juce::AudioBuffer<float> broadband (int length, unsigned seed = 7)
{
    // The fixed seed makes two calls with the same length return the same samples.
    // StereoInGivesTheFirstChannelStretched relies on this.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
    juce::AudioBuffer<float> buffer (1, length);
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / kRate;
        // The third tone glides: its frequency is 4100 * (1 + 0.1 t), so 4305 Hz after half a
        // second. The amplitudes add up to at most 0.75 with the noise, below full scale.
        const auto tone = 0.4 * std::sin (kTwoPi * 220.0 * t) + 0.2 * std::sin (kTwoPi * 1375.0 * t + 0.3) +
                          0.1 * std::sin (kTwoPi * 4100.0 * t * (1.0 + 0.05 * t));
        buffer.setSample (0, i, (float)tone + noise (random));
    }
    return buffer;
}

double peakFrequency (const juce::AudioBuffer<float>& buffer)
{
    constexpr int order = 14;
    constexpr int size = 1 << order;
    // Takes the middle of the buffer, away from its edges. A shorter buffer starts at 0 and the
    // rest of the input stays zero: 48000 samples stretched by 3.0 leave 16000, which is 384
    // short.
    const auto start = std::max (0, (buffer.getNumSamples () - size) / 2);
    std::vector<std::complex<float>> in ((size_t)size), out ((size_t)size);
    for (int i = 0; i < size && start + i < buffer.getNumSamples (); ++i)
    {
        // The Hann window keeps the tone's energy in a few bins around the peak; a hard cut would
        // smear it over many.
        const auto w = 0.5 * (1.0 - std::cos (kTwoPi * i / size));
        in[(size_t)i] = {(float)(w * (double)buffer.getSample (0, start + i)), 0.0f};
    }
    juce::dsp::FFT (order).perform (in.data (), out.data (), false);

    // Starts at 1 and stops before the last bins, so the neighbours best - 1 and best + 1 can be
    // read.
    int best = 1;
    for (int k = 1; k < size / 2 - 1; ++k)
        if (std::abs (out[(size_t)k]) > std::abs (out[(size_t)best]))
            best = k;

    // Parabolic interpolation on log magnitudes around the peak bin.
    const auto a = std::log (std::abs (out[(size_t)best - 1]) + 1e-12f);
    const auto b = std::log (std::abs (out[(size_t)best]) + 1e-12f);
    const auto c = std::log (std::abs (out[(size_t)best + 1]) + 1e-12f);
    // Equal neighbours give 0, otherwise the peak moves towards the stronger one: with a = 1, b =
    // 2, c = 1.5 it is 0.5 * (-0.5) / (-1.5), about +0.17 of a bin.
    const auto offset = 0.5 * (double)(a - c) / (double)(a - 2.0f * b + c);
    return (best + offset) * kRate / size;
}

// Loops over the channels and length of the first buffer, so the second must be at least as large.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels (); ++ch)
        for (int i = 0; i < a.getNumSamples (); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

// One pass exactly as the algorithm states it: atan2 phases, the advance table, wrapped deviations and
// cos/sin of an accumulated phase, in double precision, on the given transform. The windowed frames are
// rounded to float as the stretcher's are: the phases of weak bins carry a one-ulp difference in a frame
// into every later frame, up to 1e-4 on this signal, which would hide what the comparison is for.
std::vector<float> referencePass (const juce::AudioBuffer<float>& source, double r, StretchTransform& transform)
{
    // A hop is a quarter of a frame, so four frames overlap. A real frame of N samples has N / 2 +
    // 1 = 1025 distinct bins, and the padding is half a frame.
    constexpr int N = 2048, hop = 512, bins = 1025, pad = 1024;
    const int n = source.getNumSamples ();
    const int M = stretchedLength (n, r);
    std::vector<double> w (N), a (bins);
    for (int i = 0; i < N; ++i)
        w[(size_t)i] = 0.5 * (1.0 - std::cos (kTwoPi * i / N));
    // The phase a tone at the centre of bin k gains over one hop: k * 512 * 2 pi / 2048, which is
    // k times pi / 2.
    for (int k = 0; k < bins; ++k)
        a[(size_t)k] = k * hop * kTwoPi / N;

    // Half a frame of zeros on both sides centres the first frame on sample 0 and lets the last
    // frame end inside the array.
    std::vector<float> x ((size_t)n + 2 * pad, 0.0f);
    for (int i = 0; i < n; ++i)
        x[(size_t)(pad + i)] = source.getSample (0, i);

    // 30000 samples give 58 + 1 = 59 frames. The last starts at 29696 and ends at 31744, inside
    // the 32048 padded samples. Fewer than 512 samples still give one frame.
    const int F = n / hop + 1;
    std::vector<double> mag ((size_t)F * bins), phase ((size_t)F * bins);
    std::vector<float> frame (N), re (bins), im (bins);
    for (int f = 0; f < F; ++f)
    {
        for (int i = 0; i < N; ++i)
            frame[(size_t)i] = x[(size_t)(hop * f + i)] * (float)w[(size_t)i];
        transform.forward (frame.data (), re.data (), im.data ());
        for (int k = 0; k < bins; ++k)
        {
            mag[(size_t)(f * bins + k)] = std::hypot ((double)re[(size_t)k], (double)im[(size_t)k]);
            phase[(size_t)(f * bins + k)] = std::atan2 ((double)im[(size_t)k], (double)re[(size_t)k]);
        }
    }

    // Output frames read the analysis frames at steps of r: 0, 1.25, 2.5 and so on. With 59 frames
    // and r = 1.25 that makes 48 output frames, fewer than went in, so the audio gets shorter.
    std::vector<double> positions;
    for (double t = 0.0; t < F; t += r)
        positions.push_back (t);

    const auto count = (int)positions.size ();
    // The last frame starts at hop count - 1 and is four hops long, so the sum needs count + 3
    // hops.
    std::vector<double> y ((size_t)(count + 3) * hop, 0.0), s (y.size (), 0.0);
    // Starting from the phases of the first analysis frame makes the first output frame match it.
    std::vector<double> phi (phase.begin (), phase.begin () + bins);
    for (int j = 0; j < count; ++j)
    {
        // Position 2.5 splits into frame 2 and fraction 0.5, so the magnitudes are the mean of
        // frames 2 and 3.
        const auto i0 = (int)positions[(size_t)j];
        const auto frac = positions[(size_t)j] - i0;
        // Beyond the last frame magnitude and phase read as zero, so a position past frame F - 1
        // fades towards silence and never reads outside the arrays.
        const auto at = [&] (const std::vector<double>& v, int f, int k)
        { return f >= 0 && f < F ? v[(size_t)(f * bins + k)] : 0.0; };
        for (int k = 0; k < bins; ++k)
        {
            // Only the magnitude is interpolated. The phase comes from the running sum in phi,
            // because averaging wrapped phases would give meaningless angles.
            const auto m = (1.0 - frac) * at (mag, i0, k) + frac * at (mag, i0 + 1, k);
            const auto Y = std::polar (m, phi[(size_t)k]);
            re[(size_t)k] = (float)Y.real ();
            im[(size_t)k] = (float)Y.imag ();
            // How far the measured phase step departs from the bin centre's advance. Measured
            // phases are known only up to whole turns, so the next line wraps the difference to at
            // most half a turn: 7.0 becomes 7.0 - 6.283, about 0.717.
            auto d = at (phase, i0 + 1, k) - at (phase, i0, k) - a[(size_t)k];
            d -= kTwoPi * std::round (d / kTwoPi);
            // Added after the frame is built, so it serves the next one. The step covers exactly
            // one hop whatever r is; that is what keeps the pitch while the length changes.
            phi[(size_t)k] += a[(size_t)k] + d;
        }
        transform.inverse (re.data (), im.data (), frame.data ());
        for (int i = 0; i < N; ++i)
        {
            // Output frames are laid down one fixed hop apart, windowed a second time. The squared
            // window is summed alongside, so that its uneven overlap can be divided out at the
            // end.
            y[(size_t)(hop * j + i)] += w[(size_t)i] * (double)frame[(size_t)i];
            s[(size_t)(hop * j + i)] += w[(size_t)i] * w[(size_t)i];
        }
    }

    // Drops the leading padding and divides by the window sum. Where that sum is almost zero the
    // value is left undivided, as dividing would blow up rounding noise. Samples past the end of
    // the overlap sum stay zero.
    std::vector<float> result ((size_t)M, 0.0f);
    for (int i = 0; i < M; ++i)
        if ((size_t)(pad + i) < y.size ())
        {
            const auto sum = s[(size_t)(pad + i)];
            result[(size_t)i] = (float)(sum > 1e-8 ? y[(size_t)(pad + i)] / sum : y[(size_t)(pad + i)]);
        }
    return result;
}

// Keeps only the transforms this build offers, so the tests that loop over the list skip the
// others and don't fail on them.
std::vector<StretchTransformKind> availableTransforms ()
{
    std::vector<StretchTransformKind> kinds;
    for (auto kind :
         {StretchTransformKind::juceComplex, StretchTransformKind::kissReal, StretchTransformKind::specialisedReal})
        if (isStretchTransformAvailable (kind))
            kinds.push_back (kind);
    return kinds;
}

// The transform's definition in double precision: bins 0..1024 of a real frame, and the real frame of
// bins 0..1024 whose others are their conjugate mirror, scaled by 1/2048.
std::vector<std::complex<double>> definedForward (const std::vector<float>& frame)
{
    std::vector<std::complex<double>> bins (kStretchBinCount);
    // A direct sum of 1025 * 2048 terms, about two million: slow, but with no FFT shortcut that
    // could share a mistake with the transforms under test. The forward direction is not scaled.
    for (int k = 0; k < kStretchBinCount; ++k)
        for (int i = 0; i < kStretchFrameSize; ++i)
            bins[(size_t)k] += (double)frame[(size_t)i] * std::polar (1.0, -kTwoPi * k * i / kStretchFrameSize);
    return bins;
}

std::vector<double> definedInverse (const std::vector<float>& re, const std::vector<float>& im)
{
    std::vector<double> frame (kStretchFrameSize);
    for (int i = 0; i < kStretchFrameSize; ++i)
    {
        // Bins 0 and 1024 are their own mirror, so they count once and only by their real parts.
        // The wave of bin 1024 alternates between +1 and -1 from sample to sample.
        double sum = (double)re[0] + (double)re[kStretchBinCount - 1] * (i % 2 == 0 ? 1.0 : -1.0);
        // Every other bin comes with its conjugate mirror, and z plus its conjugate is twice the
        // real part of z.
        for (int k = 1; k < kStretchBinCount - 1; ++k)
            sum += 2.0 * (std::complex<double> (re[(size_t)k], im[(size_t)k]) *
                          std::polar (1.0, kTwoPi * k * i / kStretchFrameSize))
                             .real ();
        frame[(size_t)i] = sum / kStretchFrameSize;
    }
    return frame;
}
} // namespace

TEST (TimeStretchTests, EveryTransformFollowsTheDefinition)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> frame (kStretchFrameSize), re (kStretchBinCount), im (kStretchBinCount);
    for (auto& x : frame)
        x = uniform (random);
    // Imaginary parts at 0 and 1024 too, which no real frame has and which the inverse must drop.
    for (int k = 0; k < kStretchBinCount; ++k)
    {
        re[(size_t)k] = uniform (random);
        im[(size_t)k] = uniform (random);
    }
    // The slow sums run once, outside the loop, and serve all the transforms.
    const auto bins = definedForward (frame);
    const auto back = definedInverse (re, im);

    for (auto kind : availableTransforms ())
    {
        auto transform = createStretchTransform (kind);
        ASSERT_NE (transform, nullptr);
        std::vector<float> outRe (kStretchBinCount), outIm (kStretchBinCount), outFrame (kStretchFrameSize);
        transform->forward (frame.data (), outRe.data (), outIm.data ());
        double worstBin = 0.0;
        for (int k = 0; k < kStretchBinCount; ++k)
            worstBin = std::max (
                worstBin, std::abs (std::complex<double> (outRe[(size_t)k], outIm[(size_t)k]) - bins[(size_t)k]));
        // Bins of a full-scale random frame reach about 45: float rounding stays far below 1e-3.
        EXPECT_LT (worstBin, 1.0e-3) << "forward, transform " << (int)kind;

        transform->inverse (re.data (), im.data (), outFrame.data ());
        double worstSample = 0.0;
        for (int i = 0; i < kStretchFrameSize; ++i)
            worstSample = std::max (worstSample, std::abs ((double)outFrame[(size_t)i] - back[(size_t)i]));
        // Tighter than the forward bound because the inverse divides by 2048, which shrinks the
        // rounding errors too.
        EXPECT_LT (worstSample, 1.0e-6) << "inverse, transform " << (int)kind;

        // Forward is unscaled and inverse divides by the frame size, so the pair must return the
        // frame at its own level. A wrong scale in either would show here.
        transform->forward (frame.data (), outRe.data (), outIm.data ());
        transform->inverse (outRe.data (), outIm.data (), outFrame.data ());
        float worstRoundTrip = 0.0f;
        for (int i = 0; i < kStretchFrameSize; ++i)
            worstRoundTrip = std::max (worstRoundTrip, std::abs (outFrame[(size_t)i] - frame[(size_t)i]));
        EXPECT_LT (worstRoundTrip, 1.0e-5f) << "round trip, transform " << (int)kind;
    }
}

// The rule is n / r rounded to the nearest whole number, with at least 1 for a source that has
// samples. 3 / 2.0 = 1.5 gives 2, and 1 / 3.0 is lifted to 1. An unusable ratio returns n itself,
// and a count of zero or less gives 0.
TEST (TimeStretchTests, StretchedLengthFollowsTheLengthRule)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN ();
    const auto inf = std::numeric_limits<double>::infinity ();
    struct Case
    {
        const char* name;
        juce::int64 n;
        double r;
        int expected;
    };
    const Case cases[] = {
        {"no samples", 0, 2.0, 0},
        {"negative count", -5, 1.0, 0},
        {"zero ratio", 1000, 0.0, 1000},
        {"negative ratio", 1000, -2.0, 1000},
        {"NaN ratio", 1000, nan, 1000},
        {"infinite ratio", 1000, inf, 1000},
        {"never zero", 1, 3.0, 1},
        {"shorter", 1000, 1.25, 800},
        {"longer", 1000, 0.75, 1333},
        {"half rounds away from zero", 3, 2.0, 2},
        {"near bypass", 10000, 1.0005, 9995},
    };
    for (const auto& c : cases)
        EXPECT_EQ (stretchedLength (c.n, c.r), c.expected) << c.name;
}

// A length of 0 gives a buffer with no channels at all, while an input without channels gives one
// silent channel of the wanted length.
TEST (TimeStretchTests, FitToLengthCutsPadsOrEmpties)
{
    auto stereo = sine (300.0, 100, 2);
    struct Case
    {
        const char* name;
        int channelsIn;
        int lengthIn;
        int length;
        int expectedChannels;
    };
    const Case cases[] = {
        {"padded", 2, 100, 150, 2}, {"cut", 2, 100, 60, 2},          {"same", 2, 100, 100, 2},
        {"emptied", 2, 100, 0, 0},  {"no channels in", 0, 0, 10, 1},
    };
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> in (c.channelsIn, c.lengthIn);
        for (int ch = 0; ch < c.channelsIn; ++ch)
            in.copyFrom (ch, 0, stereo, ch, 0, c.lengthIn);

        const auto out = fitToLength (in, c.length);
        ASSERT_EQ (out.getNumChannels (), c.expectedChannels) << c.name;
        if (c.expectedChannels == 0)
        {
            EXPECT_EQ (out.getNumSamples (), 0) << c.name;
            continue;
        }
        ASSERT_EQ (out.getNumSamples (), c.length) << c.name;
        for (int ch = 0; ch < out.getNumChannels (); ++ch)
            for (int i = 0; i < c.length; ++i)
            {
                // Inside the input the samples must be copied exactly; the padded tail and the
                // channel added for an empty input must be zero.
                const auto expected = ch < c.channelsIn && i < c.lengthIn ? in.getSample (ch, i) : 0.0f;
                ASSERT_EQ (out.getSample (ch, i), expected) << c.name << " ch " << ch << " at " << i;
            }
    }
}

// Plain resampling would give the right length too, but would move 440 Hz to 880 Hz at ratio 2.0.
// The pitch check tells the two apart.
TEST (TimeStretchTests, SineKeepsItsPitchAtEveryRatio)
{
    const auto tone = sine (440.0, 48000);
    TimeStretcher stretcher;
    for (double r : {0.75, 1.25, 2.0, 3.0})
    {
        const auto out = stretcher.stretch (tone, r);
        ASSERT_EQ (out.getNumChannels (), 1) << r;
        ASSERT_EQ (out.getNumSamples (), stretchedLength (48000, r)) << r;
        EXPECT_NEAR (peakFrequency (out), 440.0, 3.0) << r;

        // The tone keeps its level in the middle, away from the padded edges.
        const auto middle = out.getRMSLevel (0, out.getNumSamples () / 4, out.getNumSamples () / 2);
        // Measured over the middle half only, against the sine's own RMS of about 0.354.
        EXPECT_NEAR (middle, 0.5f / std::sqrt (2.0f), 0.05f) << r;
    }
}

TEST (TimeStretchTests, OnePassMatchesTheAlgorithmForEveryTransform)
{
    // Each transform is held to the definition on its own; here it runs both sides.
    const auto source = broadband (30000);
    for (auto kind : availableTransforms ())
    {
        TimeStretcher stretcher (kind);
        auto transform = createStretchTransform (kind);
        // The ratios stay from 0.55 to 1.85, where the stretcher makes a single pass. Outside that
        // range it splits the work, and referencePass would no longer describe it.
        for (double r : {0.55, 0.75, 1.25, 1.6, 1.85})
        {
            const auto expected = referencePass (source, r, *transform);
            const auto out = stretcher.stretch (source, r);
            ASSERT_EQ (out.getNumSamples (), (int)expected.size ()) << r;
            float worst = 0.0f;
            for (int i = 0; i < out.getNumSamples (); ++i)
                worst = std::max (worst, std::abs (out.getSample (0, i) - expected[(size_t)i]));
            EXPECT_LT (worst, 2.0e-6f) << "ratio " << r << " transform " << (int)kind;
        }
    }
}

// Builds by hand the chain of passes a large ratio should take and demands bit-equal audio. Each
// pass rounds its own length, so the result is fitted to the length computed from the full ratio:
// 24000 samples at 2.0 must end at 12000, though they pass through 12973 on the way.
TEST (TimeStretchTests, LargeRatiosSplitIntoPasses)
{
    const auto source = broadband (24000);
    const int n = source.getNumSamples ();
    TimeStretcher stretcher;
    auto pass = [&] (const juce::AudioBuffer<float>& in, double r) { return stretcher.stretch (in, r); };

    struct Case
    {
        const char* name;
        double r;
        std::function<juce::AudioBuffer<float> ()> expected;
    };
    const Case cases[] = {
        {"2.0: 1.85 then the rest", 2.0,
         [&] { return fitToLength (pass (pass (source, 1.85), 2.0 / 1.85), stretchedLength (n, 2.0)); }},
        {"0.5: 0.55 then the rest", 0.5,
         [&] { return fitToLength (pass (pass (source, 0.55), 0.5 / 0.55), stretchedLength (n, 0.5)); }},
        {"4.0: three passes", 4.0,
         [&]
         {
             // 4.0 / 1.85 is about 2.16, still above the limit, so it splits again into 1.85 and
             // about 1.17. The fitting follows the same nesting: first the tail to the length for
             // 2.16, then the whole to the length for 4.0.
             const auto first = pass (source, 1.85);
             const auto rest = 4.0 / 1.85;
             const auto tail =
                 fitToLength (pass (pass (first, 1.85), rest / 1.85), stretchedLength (first.getNumSamples (), rest));
             return fitToLength (tail, stretchedLength (n, 4.0));
         }},
    };
    for (const auto& c : cases)
    {
        const auto expected = c.expected ();
        const auto out = stretcher.stretch (source, c.r);
        ASSERT_EQ (out.getNumSamples (), stretchedLength (n, c.r)) << c.name;
        ASSERT_EQ (expected.getNumSamples (), out.getNumSamples ()) << c.name;
        EXPECT_EQ (maxDifference (out, expected), 0.0f) << c.name;
    }

    // A ratio at the pass limit is one pass: splitting it would change the audio.
    const auto single = stretcher.stretch (source, 1.85);
    EXPECT_EQ (single.getNumSamples (), stretchedLength (n, 1.85));
    EXPECT_EQ (maxDifference (single, pass (source, 1.85)), 0.0f);
}

// The audio is not processed here, only cut or padded to the length rule: 1.0005 drops five of
// 10000 samples and 0.9991 appends nine zeros. Both channels survive, unlike in a real stretch,
// which returns one.
TEST (TimeStretchTests, RatiosNearOneOrInvalidLeaveTheAudioUnchanged)
{
    const auto stereo = sine (440.0, 10000, 2);
    struct Case
    {
        const char* name;
        double r;
    };
    const Case cases[] = {
        {"within tolerance above", 1.0005},
        {"within tolerance below", 0.9991},
        {"exactly one", 1.0},
        {"zero", 0.0},
        {"negative", -1.25},
        {"NaN", std::numeric_limits<double>::quiet_NaN ()},
    };
    for (const auto& c : cases)
    {
        // A new stretcher for each case, so hasEngine can't be true because of an earlier ratio.
        TimeStretcher stretcher;
        const auto out = stretcher.stretch (stereo, c.r);
        EXPECT_FALSE (stretcher.hasEngine ()) << c.name;
        ASSERT_EQ (out.getNumChannels (), 2) << c.name;
        ASSERT_EQ (out.getNumSamples (), stretchedLength (10000, c.r)) << c.name;
        EXPECT_EQ (maxDifference (out, fitToLength (stereo, out.getNumSamples ())), 0.0f) << c.name;
    }
}

TEST (TimeStretchTests, StereoInGivesTheFirstChannelStretched)
{
    auto stereo = broadband (12000);
    // The true keeps the existing samples while the second channel is added; without it the first
    // channel would be lost.
    stereo.setSize (2, 12000, true);
    const auto other = sine (3000.0, 12000);
    stereo.copyFrom (1, 0, other, 0, 0, 12000);
    // Same length and default seed as above, so these samples equal the stereo buffer's first
    // channel.
    const auto left = broadband (12000);

    TimeStretcher stretcher;
    const auto out = stretcher.stretch (stereo, 1.25);
    ASSERT_EQ (out.getNumChannels (), 1);
    EXPECT_EQ (maxDifference (out, stretcher.stretch (left, 1.25)), 0.0f);
}

TEST (TimeStretchTests, ShortAndEmptySources)
{
    TimeStretcher stretcher;
    const auto empty = stretcher.stretch (juce::AudioBuffer<float> (1, 0), 1.5);
    EXPECT_EQ (empty.getNumSamples (), 0);
    const auto noChannels = stretcher.stretch (juce::AudioBuffer<float> (), 1.5);
    EXPECT_EQ (noChannels.getNumChannels (), 0);

    // Fewer samples than one hop still make one analysis frame.
    const auto shortTone = sine (440.0, 300);
    for (double r : {0.75, 1.25, 3.0})
    {
        const auto out = stretcher.stretch (shortTone, r);
        ASSERT_EQ (out.getNumSamples (), stretchedLength (300, r)) << r;
        EXPECT_GT (out.getMagnitude (0, 0, out.getNumSamples ()), 0.01f) << r;
    }
    // A one-sample sine is a single zero, so only the length can be checked.
    const auto single = stretcher.stretch (sine (440.0, 1), 3.0);
    EXPECT_EQ (single.getNumSamples (), 1);
}

TEST (TimeStretchTests, AStopMidwayGivesNoSamplesAndLeavesTheStretcherWhole)
{
    // Two seconds at 2.0: two passes of about 190 and 100 frames, polled every few dozen frames.
    const auto source = broadband (96000);
    // Made by a separate stretcher that is never interrupted, as the reference for all the cases.
    const auto whole = TimeStretcher ().stretch (source, 2.0);
    struct Case
    {
        const char* name;
        int stopAtPoll; // 0: never
        bool stopped;
    };
    const Case cases[] = {
        {"at the first poll", 1, true},
        {"in the second pass", 10, true},
        {"never", 0, false},
    };
    for (const auto& c : cases)
    {
        TimeStretcher stretcher;
        int polls = 0;
        // Counts the polls and keeps answering true once the stop is reached. A poll made after
        // the stop would raise the count past stopAtPoll and fail the check below. With stopAtPoll
        // at 0 the answer is always false.
        const auto out = stretcher.stretch (
            source, 2.0, [&] { return ++polls == c.stopAtPoll || (c.stopAtPoll > 0 && polls > c.stopAtPoll); });
        EXPECT_EQ (out.getNumSamples () == 0, c.stopped) << c.name;
        EXPECT_GT (polls, 0) << c.name;
        if (c.stopped)
            EXPECT_EQ (polls, c.stopAtPoll) << c.name << ": nothing is polled after the stop";
        else
            EXPECT_EQ (maxDifference (out, whole), 0.0f) << c.name;
        // The interrupted stretcher is used again on purpose: leftovers of the broken-off pass
        // would make this differ from the undisturbed result.
        EXPECT_EQ (maxDifference (stretcher.stretch (source, 2.0), whole), 0.0f) << c.name << ": the next stretch";
    }
}

// The engine is built by the first real stretch, not by the constructor. 1.4 lies well outside the
// bypassed range, so both calls need it, and the rebuilt engine must give identical samples.
TEST (TimeStretchTests, ReleaseFreesTheEngineAndTheNextStretchRebuildsIt)
{
    const auto source = broadband (8000);
    TimeStretcher stretcher;
    EXPECT_FALSE (stretcher.hasEngine ());
    const auto first = stretcher.stretch (source, 1.4);
    EXPECT_TRUE (stretcher.hasEngine ());
    stretcher.release ();
    EXPECT_FALSE (stretcher.hasEngine ());
    const auto again = stretcher.stretch (source, 1.4);
    EXPECT_TRUE (stretcher.hasEngine ());
    EXPECT_EQ (maxDifference (first, again), 0.0f);
}

} // namespace quillbeat
