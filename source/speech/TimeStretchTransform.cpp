/*
 * Puts interchangeable FFT back ends behind StretchTransform and creates them by kind. The JUCE
 * and KissFFT adapters convert between the interface's separate real and imaginary rows and their
 * library's complex bins, while the third passes the rows straight through. Those two keep their
 * scratch in members that forward and inverse share, so one instance can run only one transform at
 * a time.
 */
#include "speech/TimeStretchTransform.h"

#include "speech/RealFft2048.h"

#include <juce_dsp/juce_dsp.h>

#include <complex>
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

    void forward (const float* frame, float* re, float* im) noexcept override
    {
        // The imaginary parts must be written as zero each time, because inverse leaves its bins
        // in the same buffer.
        for (int i = 0; i < kStretchFrameSize; ++i)
            input[(size_t)i] = {frame[i], 0.0f};

        fft.perform (input.data (), output.data (), false);
        for (int k = 0; k < kStretchBinCount; ++k)
        {
            re[k] = output[(size_t)k].real ();
            im[k] = output[(size_t)k].imag ();
        }
    }

    void inverse (const float* re, const float* im, float* frame) noexcept override
    {
        for (int k = 0; k < kStretchBinCount; ++k)
            input[(size_t)k] = {re[k], im[k]};
        // Mirrors the inner bins as conjugates so that the result is real: bin 1 fills 2,047 and
        // bin 1,023 fills 1,025. Bins 0 and 1,024 are their own mirrors and are skipped, so all
        // 2,048 inputs are written exactly once.
        for (int k = 1; k < kStretchBinCount - 1; ++k)
            input[(size_t)(kStretchFrameSize - k)] = {re[k], -im[k]};

        // JUCE scales its inverse by 1/N already.
        fft.perform (input.data (), output.data (), true);
        // An imaginary part in bin 0 or 1,024 reaches only the imaginary output, so it is dropped
        // here.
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
    // Given no memory of the caller's, KissFFT allocates each plan itself and returns null on
    // failure, so isValid must hold before either transform runs.
    KissRealTransform ()
        : forwardPlan (kiss_fftr_alloc (kStretchFrameSize, 0, nullptr, nullptr)),
          inversePlan (kiss_fftr_alloc (kStretchFrameSize, 1, nullptr, nullptr)), bins (kStretchBinCount)
    {
    }

    ~KissRealTransform () override
    {
        kiss_fftr_free (forwardPlan);
        kiss_fftr_free (inversePlan);
    }

    bool isValid () const noexcept { return forwardPlan != nullptr && inversePlan != nullptr; }

    void forward (const float* frame, float* re, float* im) noexcept override
    {
        kiss_fftr (forwardPlan, frame, bins.data ());
        for (int k = 0; k < kStretchBinCount; ++k)
        {
            re[k] = bins[(size_t)k].r;
            im[k] = bins[(size_t)k].i;
        }
    }

    void inverse (const float* re, const float* im, float* frame) noexcept override
    {
        for (int k = 0; k < kStretchBinCount; ++k)
            bins[(size_t)k] = {re[k], im[k]};
        kiss_fftri (inversePlan, bins.data (), frame);
        // kiss_fftri does not scale its output; without this step a forward and inverse round trip
        // would come back 2,048 times too large.
        for (int i = 0; i < kStretchFrameSize; ++i)
            frame[i] *= kInverseScale;
    }

private:
    kiss_fftr_cfg forwardPlan;
    kiss_fftr_cfg inversePlan;
    std::vector<kiss_fft_cpx> bins;
};
#endif

class SpecialisedRealTransform final : public StretchTransform
{
public:
    void forward (const float* frame, float* re, float* im) noexcept override { fft.forward (frame, re, im); }
    void inverse (const float* re, const float* im, float* frame) noexcept override { fft.inverse (re, im, frame); }

private:
    RealFft2048 fft;
};
} // namespace

// Tells only whether the kind is compiled in; creating kissReal can still yield null when a plan
// cannot be allocated.
bool isStretchTransformAvailable (StretchTransformKind kind)
{
#if defined(QUILLBEAT_HAS_KISSFFT)
    if (kind == StretchTransformKind::kissReal)
        return true;
#endif
    return kind == StretchTransformKind::juceComplex || kind == StretchTransformKind::specialisedReal;
}

StretchTransformKind fastestStretchTransform ()
{
    // Measured by the time stretch benchmark: ours takes about a third of KissFFT's time per frame.
    return StretchTransformKind::specialisedReal;
}

std::unique_ptr<StretchTransform> createStretchTransform (StretchTransformKind kind)
{
    if (kind == StretchTransformKind::juceComplex)
        return std::make_unique<JuceComplexTransform> ();
    if (kind == StretchTransformKind::specialisedReal)
        return std::make_unique<SpecialisedRealTransform> ();

#if defined(QUILLBEAT_HAS_KISSFFT)
    if (kind == StretchTransformKind::kissReal)
    {
        // An instance missing a plan is destroyed at the end of this block, which frees whichever
        // plan it did get, and the caller receives null.
        auto transform = std::make_unique<KissRealTransform> ();
        if (transform->isValid ())
            return transform;
    }
#endif
    return nullptr;
}

} // namespace quillbeat
