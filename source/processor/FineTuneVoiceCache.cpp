#include "processor/FineTuneVoiceCache.h"

#include "speech/CueLengthMeasure.h"

namespace quillbeat
{
namespace
{
// Far more than a song's distinct cues at all steps; a bound so a long session cannot grow without end.
constexpr size_t kMaxRememberedLengths = 200000;

juce::String lengthKey (const CueEvent& cue, int32_t rateStep)
{
    juce::String key (rateStep);
    for (const auto& atom : cue.atomIds)
        key << '\n' << atom;
    return key;
}
} // namespace

bool FineTuneVoiceCache::PackIdentity::operator== (const PackIdentity& other) const
{
    return path == other.path && modified == other.modified && bytes == other.bytes && voice == other.voice &&
           sampleRate == other.sampleRate;
}

FineTuneVoiceCache::PackIdentity FineTuneVoiceCache::identify (const juce::File& packFile, int32_t voice,
                                                               double sampleRate)
{
    return {packFile.getFullPathName (), packFile.getLastModificationTime (), packFile.getSize (), voice, sampleRate};
}

void FineTuneVoiceCache::reset ()
{
    destroyCueRenderContext (context);
    library.reset ();
    lengths.clear ();
    ready = false;
    loaded = {};
}

bool FineTuneVoiceCache::prepare (const juce::File& packFile, int32_t voice, double sampleRate)
{
    const auto wanted = identify (packFile, voice, sampleRate);
    if (ready && wanted == loaded)
        return true;

    reset ();
    ++loadCount;
    if (!library.loadVoicePackFrom (voice, packFile))
        return false;
    context = createCueRenderContext (&library, sampleRate);
    loaded = wanted;
    ready = context != nullptr;
    return ready;
}

int64_t FineTuneVoiceCache::measure (const CueEvent& cue, int32_t rateStep, juce::String& error)
{
    error.clear ();
    if (!ready || cue.atomIds.empty () || !cue.enabled)
        return 0;
    const auto key = lengthKey (cue, rateStep);
    if (const auto found = lengths.find (key); found != lengths.end ())
        return found->second;

    const auto length = measureCueAudioLength (*context, cue, rateStep, error, {}, nullptr);
    if (length < 1)
        return 0; // failures are measured again: the reason belongs to this call
    if (lengths.size () >= kMaxRememberedLengths)
        lengths.clear ();
    lengths.emplace (key, length);
    return length;
}
} // namespace quillbeat
