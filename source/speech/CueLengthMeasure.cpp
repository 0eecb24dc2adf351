/*
 * Adds up the sample counts of a cue's atom clips and the gaps between them, so the length is
 * known without joining audio. Both measurements turn each atom into the key that assembly would
 * ask for, stop at the first clip without samples or at a sum past the bound, and add the gaps
 * last. The context version looks in the clip cache before it prepares a clip and can be
 * cancelled; the library version does neither.
 */
#include "speech/CueLengthMeasure.h"

#include "speech/CancelCheck.h"

#include "common/UiTexts.h"
#include "speech/CueClipAssembly.h"
#include "timeline/SpeechAtomIds.h"

namespace quillbeat
{
namespace
{
// The key assembly asks for: the position-marked form of a digit inside a number, else the atom.
juce::String assemblyKey (const CueEvent& cue, int index)
{
    const auto& atom = cue.atomIds[(size_t)index];
    const auto positional = positionalDigitAtom (atom, index, (int32_t)cue.atomIds.size ());
    return positional.isNotEmpty () ? positional : atom;
}

// Between n atoms there are n - 1 gaps: three atoms of 30000 samples in sum with a gap of 100 give
// 30200. The count must be at least 1, as 0 would wrap round in the unsigned subtraction; both
// callers return early on an empty cue.
int64_t lengthWithGaps (int64_t atomSamples, size_t atomCount, double sampleRate, int32_t rateStep)
{
    return atomSamples + cueGapSamples (sampleRate, rateStep) * (int64_t)(atomCount - 1);
}

// Turns a sum outside 1 to 2147483647 into 0, which callers read as no length.
int64_t acceptedLength (int64_t sum)
{
    return sum >= 1 && sum <= kUnboundedClipSamples ? sum : 0;
}
} // namespace

int64_t measureCueAudioLength (CueRenderContext& context, const CueEvent& cue, int32_t rateStep, juce::String& error,
                               const std::function<bool ()>& shouldCancel, const CueRenderLimits* limits)
{
    error.clear ();
    if (context.library == nullptr)
        return 0;

    auto& library = *context.library;
    auto& cache = context.clipCache;
    cache.bindLibrary (library);
    const auto maxClip = limits != nullptr ? limits->maxClipSamples : kUnboundedClipSamples;

    if (isCancelled (shouldCancel) || cue.atomIds.empty () || !cue.enabled)
        return 0;

    int64_t total = 0;
    for (int i = 0; i < (int)cue.atomIds.size (); ++i)
    {
        if (isCancelled (shouldCancel))
            return 0;

        const auto key = assemblyKey (cue, i);
        int64_t length = 0;
        if (const auto cached = cache.get (key, {}, true))
            length = cached->getNumSamples ();
        else
            length = getPreparedAtomClip (key, library, context.sampleRate, error, {}, &cache).getNumSamples ();

        if (length < 1)
        {
            if (error.isEmpty ())
                error = textCannotSynthesizeCue (cue.spokenText);
            return 0;
        }
        // Holds the atoms alone to the bound; the gaps join in for the second check below. With a
        // limit of 1000, atoms of 990 pass here and two gaps of 10 then fail there at 1010.
        if (total + length > maxClip)
        {
            error = kCueAudioLimitMessage;
            return 0;
        }
        total += length;
    }

    const auto sum = lengthWithGaps (total, cue.atomIds.size (), context.sampleRate, rateStep);
    if (limits != nullptr && sum > limits->maxClipSamples)
    {
        error = kCueAudioAndGapsLimitMessage;
        return 0;
    }
    return acceptedLength (sum);
}

int64_t measureCueSpeechLength (const CueEvent& cue, SpeechAssetLibrary& library, double sampleRate, int32_t rateStep,
                                juce::String& error)
{
    error.clear ();
    if (cue.atomIds.empty () || !cue.enabled)
        return 0;

    int64_t total = 0;
    for (int i = 0; i < (int)cue.atomIds.size (); ++i)
    {
        const auto length = (int64_t)getPreparedAtomClip (assemblyKey (cue, i), library, sampleRate, error, {}, nullptr)
                                .getNumSamples ();
        if (length < 1)
        {
            if (error.isEmpty ())
                error = textCannotSynthesizeCue (cue.spokenText);
            return 0;
        }
        if (total + length > kUnboundedClipSamples)
        {
            error = kCueAudioLimitMessage;
            return 0;
        }
        total += length;
    }
    return acceptedLength (lengthWithGaps (total, cue.atomIds.size (), sampleRate, rateStep));
}

} // namespace quillbeat
