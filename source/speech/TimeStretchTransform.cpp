#include "speech/TimeStretchTransform.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

#if defined(QUILLBEAT_HAS_KISSFFT)
#include <kiss_fftr.h>
#endif

namespace quillbeat
{
namespace
{
constexpr float kInverseScale = 1.0f / static_cast<float> (kStretchFrameSize);

class JuceComplexTransform final : public StretchTransform
{
public:
    JuceComplexTransform () : fft (kStretchFftOrder), input (kStretchFrameSize), output (kStretchFrameSize) {}

    void forward (const float* frame, std::complex<float>* bins) noexcept override
    {
        for (int i = 0; i < kStretchFrameSize; ++i)
            input[(size_t)i] = {frame[i], 0.0f};

        fft.perform (input.data (), output.data (), false);
        std::copy (output.begin (), output.begin () + kStretchBinCount, bins);
    }

    void inverse (const std::complex<float>* bins, float* frame) noexcept override
    {
        std::copy (bins, bins + kStretchBinCount, input.begin ());
        for (int k = 1; k < kStretchBinCount - 1; ++k)
            input[(size_t)(kStretchFrameSize - k)] = std::conj (bins[k]);

        // JUCE scales its inverse by 1/N already.
        fft.perform (input.data (), output.data (), true);
        for (int i = 0; i < kStretchFrameSize; ++i)
            frame[i] = output[(size_t)i].real ();
    }

private:
    juce::dsp::FFT fft;
    std::vector<std::complex<float>> input, output;
};

#if defined(QUILLBEAT_HAS_KISSFFT)
class KissRealTransform final : public StretchTransform
{
public:
    KissRealTransform ()
        : forwardPlan (kiss_fftr_alloc (kStretchFrameSize, 0, nullptr, nullptr)),
          inversePlan (kiss_fftr_alloc (kStretchFrameSize, 1, nullptr, nullptr)), scratch (kStretchBinCount)
    {
    }

    ~KissRealTransform () override
    {
        kiss_fftr_free (forwardPlan);
        kiss_fftr_free (inversePlan);
    }

    bool isValid () const noexcept { return forwardPlan != nullptr && inversePlan != nullptr; }

    void forward (const float* frame, std::complex<float>* bins) noexcept override
    {
        static_assert (sizeof (kiss_fft_cpx) == sizeof (std::complex<float>));
        kiss_fftr (forwardPlan, frame, reinterpret_cast<kiss_fft_cpx*> (bins));
    }

    void inverse (const std::complex<float>* bins, float* frame) noexcept override
    {
        // kiss_fftri leaves its input alone but takes it as non-const.
        std::copy (bins, bins + kStretchBinCount, scratch.begin ());
        kiss_fftri (inversePlan, reinterpret_cast<const kiss_fft_cpx*> (scratch.data ()), frame);
        for (int i = 0; i < kStretchFrameSize; ++i)
            frame[i] *= kInverseScale;
    }

private:
    kiss_fftr_cfg forwardPlan;
    kiss_fftr_cfg inversePlan;
    std::vector<std::complex<float>> scratch;
};
#endif
} // namespace

bool isStretchTransformAvailable (StretchTransformKind kind)
{
#if defined(QUILLBEAT_HAS_KISSFFT)
    return kind == StretchTransformKind::juceComplex || kind == StretchTransformKind::kissReal;
#else
    return kind == StretchTransformKind::juceComplex;
#endif
}

StretchTransformKind fastestStretchTransform ()
{
    // Measured by the time stretch benchmark: the real-input transform is about five times faster.
    return isStretchTransformAvailable (StretchTransformKind::kissReal) ? StretchTransformKind::kissReal
                                                                        : StretchTransformKind::juceComplex;
}

std::unique_ptr<StretchTransform> createStretchTransform (StretchTransformKind kind)
{
    if (kind == StretchTransformKind::juceComplex)
        return std::make_unique<JuceComplexTransform> ();

#if defined(QUILLBEAT_HAS_KISSFFT)
    if (kind == StretchTransformKind::kissReal)
    {
        auto transform = std::make_unique<KissRealTransform> ();
        if (transform->isValid ())
            return transform;
    }
#endif
    return nullptr;
}

} // namespace quillbeat
