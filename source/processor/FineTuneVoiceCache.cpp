/*
 * Holds one loaded voice with its render context and a memo of measured cue lengths. prepare loads
 * the voice itself, adopt takes one already loaded, and both swap it in through reset while
 * carrying the memo for that voice across; measure then needs a ready voice.
 */
#include "processor/FineTuneVoiceCache.h"

namespace quillbeat
{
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

std::shared_ptr<CueLengthMemo> FineTuneVoiceCache::lengthsOf (const PackIdentity& identity)
{
    // A different identity starts an empty memo; holders of the old one keep it alive.
    if (lengths == nullptr || !(lengthsIdentity == identity))
    {
        lengths = std::make_shared<CueLengthMemo> ();
        lengthsIdentity = identity;
    }
    return lengths;
}

std::shared_ptr<CueLengthMemo> FineTuneVoiceCache::lengthsFor (const juce::File& packFile, int32_t voice,
                                                               double sampleRate)
{
    return lengthsOf (identify (packFile, voice, sampleRate));
}

void FineTuneVoiceCache::reset ()
{
    // The context was created from the library pointer, so it goes before the library is emptied.
    // The library object itself stays, so getLibrary still has one to return.
    destroyCueRenderContext (context);
    library->reset ();
    lengths.reset ();
    lengthsIdentity = {};
    ready = false;
    loaded = {};
}

bool FineTuneVoiceCache::prepare (const juce::File& packFile, int32_t voice, double sampleRate)
{
    const auto wanted = identify (packFile, voice, sampleRate);
    if (ready && wanted == loaded)
        return true;

    // The lengths the analysis measured with this very voice survive the load.
    const auto kept = lengthsOf (wanted);
    // reset also clears ready and loaded, so after a failed load the next call tries again.
    reset ();
    ++loadCount;
    if (!library->loadVoicePackFrom (voice, packFile))
        return false;
    context = createCueRenderContext (library.get (), sampleRate);
    loaded = wanted;
    lengths = kept;
    lengthsIdentity = wanted;
    ready = context != nullptr;
    return ready;
}

void FineTuneVoiceCache::adopt (const PackIdentity& identity, const PackIdentity& wanted,
                                std::unique_ptr<SpeechAssetLibrary> voice)
{
    // If the pack file changed after the other thread identified it, identity differs from wanted
    // and the voice is discarded. The wanted voice, when already held ready, is kept.
    if (voice == nullptr || !voice->isLoaded () || !(identity == wanted) || (ready && loaded == wanted))
        return;
    const auto kept = lengthsOf (wanted);
    reset ();
    library = std::move (voice);
    context = createCueRenderContext (library.get (), wanted.sampleRate);
    loaded = wanted;
    lengths = kept;
    lengthsIdentity = wanted;
    ready = context != nullptr;
}

int64_t FineTuneVoiceCache::measure (const CueEvent& cue, int32_t rateStep, juce::String& error)
{
    error.clear ();
    if (!ready)
        return 0;
    return measureCueLengthRemembered (*context, cue, rateStep, error, lengths.get ());
}
} // namespace quillbeat
