/*
 * Builds the audio of a cue from the clips of its atoms. An atom is sought in the cache, then in
 * the library, and is otherwise composed from simpler atoms. The clips of a cue are then
 * level-matched as a group, faded and copied into one buffer with pauses between them. The cache
 * is optional; it marks clips as direct or derived, and the parts of a composite are drawn from
 * direct ones alone.
 */
#include "speech/CueClipAssembly.h"

#include "speech/CancelCheck.h"

#include "common/UiTexts.h"
#include "speech/ClipShaping.h"
#include "timeline/SpeechAtomIds.h"

#include <array>
#include <cmath>
#include <limits>

namespace quillbeat
{
namespace
{
constexpr std::array<double, 6> kGapMsByRateStep{55.0, 40.0, 28.0, 18.0, 10.0, 4.0};

// The library clip of key, trimmed; nothing when the library has no clip (its lastError says why).
std::optional<juce::AudioBuffer<float>> trimmedLibraryClip (const juce::String& atomKey, SpeechAssetLibrary& library,
                                                            double sampleRate, const juce::String& rateWord)
{
    auto clip = library.getAtomAudio (atomKey, sampleRate, rateWord);
    if (!clip.has_value ())
        return std::nullopt;
    return trimAtomClip (*clip, sampleRate);
}

// total must fit an int and equal all lengths plus the gaps between neighbours; callers work it
// out beforehand. Clips of 1000 and 500 samples with a gap of 200 need 1700, the second starting
// at 1200.
juce::AudioBuffer<float> joinEndToEnd (const std::vector<juce::AudioBuffer<float>>& clips, int64_t gap, int64_t total)
{
    juce::AudioBuffer<float> joined (1, (int)total);
    // The gaps are not written below, so they are silent only because of this.
    joined.clear ();
    int64_t offset = 0;
    for (const auto& clip : clips)
    {
        joined.copyFrom (0, (int)offset, clip, 0, 0, clip.getNumSamples ());
        offset += clip.getNumSamples () + gap;
    }
    return joined;
}

// Caches a derived clip under the key that asked for it.
juce::AudioBuffer<float> keepDerived (juce::AudioBuffer<float> clip, const juce::String& atomKey,
                                      const juce::String& rateWord, ClipCache* cache)
{
    // An empty clip is not cached, so the next request for the key tries again.
    if (cache != nullptr && clip.getNumSamples () > 0)
        cache->put (atomKey, rateWord, clip, false);
    return clip;
}

// A part of a composite: its position-marked form when the library or the cache has one, else the part.
std::optional<juce::AudioBuffer<float>> compositePartClip (const juce::String& part, int index, int count,
                                                           SpeechAssetLibrary& library, double sampleRate,
                                                           const juce::String& rateWord, ClipCache* cache)
{
    const auto positional = positionalDigitAtom (part, index, count);
    if (positional.isNotEmpty ())
    {
        // A derived entry is refused here: a positional clip made from its base is no marked form,
        // and the plain part below serves instead.
        if (cache != nullptr)
            if (const auto hit = cache->get (positional, rateWord, false))
                return *hit;

        if (auto clip = trimmedLibraryClip (positional, library, sampleRate, rateWord))
        {
            if (cache != nullptr)
                cache->put (positional, rateWord, *clip, true);
            return clip;
        }
    }
    // This looks in the cache and the library only, so a part is never composed itself and
    // composites don't nest.
    return getTrimmedAtomClip (part, library, sampleRate, rateWord, cache);
}
} // namespace

int64_t cueGapSamples (double sampleRate, int32_t rateStep)
{
    // Clamped before the cast, since a negative step would turn into a huge index: -1 becomes 0, 9
    // becomes 5. Step 2 at 48000 Hz gives 28 ms, or 1344 samples.
    const auto index = (size_t)std::clamp (rateStep, 0, (int32_t)kGapMsByRateStep.size () - 1);
    const auto gap = std::llround (sampleRate * kGapMsByRateStep[index] / 1000.0);
    return gap > 0 ? gap : 0;
}

std::optional<juce::AudioBuffer<float>> getTrimmedAtomClip (const juce::String& atomKey, SpeechAssetLibrary& library,
                                                            double sampleRate, const juce::String& rateWord,
                                                            ClipCache* cache)
{
    if (cache != nullptr)
        if (const auto hit = cache->get (atomKey, rateWord, false))
            return *hit;

    auto trimmed = trimmedLibraryClip (atomKey, library, sampleRate, rateWord);
    // A missing clip is not recorded, so the library is asked again next time.
    if (trimmed.has_value () && cache != nullptr)
        cache->put (atomKey, rateWord, *trimmed, true);
    return trimmed;
}

juce::AudioBuffer<float> getCompositeAtomClip (const std::vector<juce::String>& parts, SpeechAssetLibrary& library,
                                               double sampleRate, juce::String& error, const juce::String& rateWord,
                                               ClipCache* cache)
{
    const auto count = (int)parts.size ();
    std::vector<juce::AudioBuffer<float>> kept;
    kept.reserve (parts.size ());
    for (int i = 0; i < count; ++i)
    {
        auto clip = compositePartClip (parts[(size_t)i], i, count, library, sampleRate, rateWord, cache);
        // One part without a clip fails the whole composite, as a number with a digit left out
        // would say something else. A part whose clip has no samples is merely skipped.
        if (!clip.has_value ())
        {
            error = library.getLastError ();
            return {};
        }
        if (clip->getNumSamples () > 0)
            kept.push_back (std::move (*clip));
    }

    // The addresses are taken once kept is complete, because a growing vector could move its
    // clips.
    std::vector<juce::AudioBuffer<float>*> pointers;
    int64_t total = 0;
    for (auto& clip : kept)
    {
        pointers.push_back (&clip);
        total += clip.getNumSamples ();
    }
    // Matched before fading, so the faded ends don't count in the measured loudness. Neither step
    // changes a length, so total stays right.
    levelMatchBuffers (pointers, sampleRate);
    for (auto& clip : kept)
        applyFadeOut (clip, sampleRate, kCompositePartFadeOutMs);

    if (total <= 0 || total > std::numeric_limits<int>::max ())
        return {};
    // Trimmed again as a whole, because the fade has left the end of the last part quiet.
    return trimAtomClip (joinEndToEnd (kept, 0, total), sampleRate);
}

juce::AudioBuffer<float> getPreparedAtomClip (const juce::String& atomKey, SpeechAssetLibrary& library,
                                              double sampleRate, juce::String& error, const juce::String& rateWord,
                                              ClipCache* cache)
{
    // Derived clips are welcome here, unlike in getTrimmedAtomClip: they are the finished result
    // for this very key.
    if (cache != nullptr)
        if (const auto hit = cache->get (atomKey, rateWord, true))
            return *hit;

    // Asked before the key is parsed, so a clip in the library wins over a composed one.
    if (auto trimmed = trimmedLibraryClip (atomKey, library, sampleRate, rateWord))
    {
        if (trimmed->getNumSamples () <= 0)
            return {};
        if (cache != nullptr)
            cache->put (atomKey, rateWord, *trimmed, true);
        return std::move (*trimmed);
    }

    juce::String baseKey;
    // The base takes the full route of this function again. Its clip may end up cached twice:
    // under its own key, and as derived under the key asked for.
    if (parseConciseDigitsAtom (atomKey, baseKey))
        return keepDerived (getPreparedAtomClip (baseKey, library, sampleRate, error, rateWord, cache), atomKey,
                            rateWord, cache);

    int32_t digit = 0, runLength = 0;
    if (parseRunAtom (atomKey, digit, runLength))
    {
        // A run of three becomes three equal parts; their index can still select different
        // positional forms in compositePartClip.
        const std::vector<juce::String> parts ((size_t)runLength, conciseDigitAtom (digit));
        return keepDerived (getCompositeAtomClip (parts, library, sampleRate, error, rateWord, cache), atomKey,
                            rateWord, cache);
    }

    int32_t number = 0;
    if (parseCardinalPhraseAtom (atomKey, number))
        return keepDerived (
            getCompositeAtomClip (chineseNumberAtoms (number), library, sampleRate, error, rateWord, cache), atomKey,
            rateWord, cache);

    // The parsers above are not given the library, so its last error still belongs to the failed
    // lookup.
    error = library.getLastError ();
    return {};
}

juce::AudioBuffer<float> assembleCueAudio (const CueEvent& cue, SpeechAssetLibrary& library, double sampleRate,
                                           int32_t rateStep, juce::String& error,
                                           const std::function<bool ()>& shouldCancel, const CueRenderLimits* limits,
                                           ClipCache* cache)
{
    const auto maxClip = limits != nullptr ? limits->maxClipSamples : kUnboundedClipSamples;
    if (isCancelled (shouldCancel) || cue.atomIds.empty () || !cue.enabled)
        return {};

    const auto count = (int)cue.atomIds.size ();
    std::vector<juce::AudioBuffer<float>> clips;
    clips.reserve (cue.atomIds.size ());
    int64_t gathered = 0;
    for (int i = 0; i < count; ++i)
    {
        if (isCancelled (shouldCancel))
            return {};

        const auto& atom = cue.atomIds[(size_t)i];
        // The position counts within the whole cue, so one atom can get a different clip as first,
        // middle or last. The plain atom serves where there is no positional form.
        const auto positional = positionalDigitAtom (atom, i, count);
        auto clip =
            getPreparedAtomClip (positional.isNotEmpty () ? positional : atom, library, sampleRate, error, {}, cache);
        if (clip.getNumSamples () <= 0)
        {
            // A clip can come back empty without a text, as when the library's clip has no
            // samples; the cue then gets a message of its own.
            if (error.isEmpty ())
                error = textCannotSynthesizeCue (cue.spokenText);
            return {};
        }
        // Checked before the clip is kept, so gathered never passes the maximum, and a cue that is
        // too long stops before its remaining atoms are prepared.
        if (gathered + clip.getNumSamples () > maxClip)
        {
            error = kCueAudioLimitMessage;
            return {};
        }
        gathered += clip.getNumSamples ();
        clips.push_back (std::move (clip));
    }

    std::vector<juce::AudioBuffer<float>*> pointers;
    for (auto& clip : clips)
        pointers.push_back (&clip);
    // Needs all clips at once, since the target is their median. The fades follow, so they don't
    // affect the measurement.
    levelMatchBuffers (pointers, sampleRate);
    for (auto& clip : clips)
        applyEdgeFades (clip, sampleRate);

    const auto gap = cueGapSamples (sampleRate, rateStep);
    // Pauses lie between clips only: three clips at 48000 Hz and step 0 add 2 * 2640 = 5280
    // samples. At least one clip is present here, so the subtraction can't wrap around.
    const auto total = gathered + gap * (int64_t)(clips.size () - 1);
    // The loop counted the clips alone, so a cue that passed there can still fail here through its
    // pauses.
    if (limits != nullptr && total > maxClip)
    {
        error = kCueAudioAndGapsLimitMessage;
        return {};
    }
    if (total <= 0 || total > kUnboundedClipSamples)
        return {};
    return joinEndToEnd (clips, gap, total);
}

juce::AudioBuffer<float> assembleCueAudioInContext (CueRenderContext& context, const CueEvent& cue, int32_t rateStep,
                                                    juce::String& error, const std::function<bool ()>& shouldCancel,
                                                    const CueRenderLimits* limits)
{
    error.clear ();
    if (context.library == nullptr)
        return {};

    // Cache keys don't name the library, so clips of other content must be dropped before the
    // first lookup.
    context.clipCache.bindLibrary (*context.library);
    return assembleCueAudio (cue, *context.library, context.sampleRate, rateStep, error, shouldCancel, limits,
                             &context.clipCache);
}

} // namespace quillbeat
