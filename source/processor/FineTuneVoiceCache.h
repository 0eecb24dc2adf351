#pragma once

#include "speech/CueLengthMemo.h"
#include "speech/CueRenderContext.h"
#include "speech/SpeechAssetLibrary.h"
#include "timeline/CueEvent.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

// The voice that fine-tune edits measure with, kept between edits: loading the pack is far dearer than
// measuring a bar. The voice stays until the pack file, the voice or the rate changes; so do its measured
// lengths, which the background analysis of the same voice adds to. Message thread, under the processor's
// state lock (the memo itself may be filled from any thread).
namespace quillbeat
{
class FineTuneVoiceCache
{
public:
    // True when the voice is ready; loads it again only when the pack file, the voice or the rate moved.
    bool prepare (const juce::File& packFile, int32_t voice, double sampleRate);
    // The spoken length at the step, as measureCueSpeechLength gives it; 0 with the reason in error.
    int64_t measure (const CueEvent& cue, int32_t rateStep, juce::String& error);
    // The lengths measured with this pack, voice and rate: the same memo for as long as they stay.
    std::shared_ptr<CueLengthMemo> lengthsFor (const juce::File& packFile, int32_t voice, double sampleRate);
    CueLengthMemo* getLengths () { return lengths.get (); }
    // The same memo, held: while held its address names this voice alone.
    std::shared_ptr<const CueLengthMemo> sharedLengths () const { return lengths; }

    SpeechAssetLibrary& getLibrary () { return *library; }
    CueRenderContext* getContext () { return context.get (); }
    // Number of pack loads so far (tests and benchmarks).
    int getLoadCount () const { return loadCount; }
    void reset ();

    struct PackIdentity
    {
        juce::String path;
        juce::Time modified;
        int64_t bytes = -1;
        int32_t voice = -1;
        double sampleRate = 0.0;

        bool operator== (const PackIdentity& other) const;
    };

    static PackIdentity identify (const juce::File& packFile, int32_t voice, double sampleRate);
    // True when the voice held ready is this one.
    bool holds (const PackIdentity& identity) const { return ready && loaded == identity; }
    // Takes a voice another thread loaded (the background analysis) when it is the one prepare would load
    // now (`wanted`) and a different one is held: the first edit after a song or voice arrives then loads
    // nothing. `identity` is the pack file as it was before that thread opened it.
    void adopt (const PackIdentity& identity, const PackIdentity& wanted, std::unique_ptr<SpeechAssetLibrary> voice);

private:
    std::shared_ptr<CueLengthMemo> lengthsOf (const PackIdentity& identity);

    std::unique_ptr<SpeechAssetLibrary> library = std::make_unique<SpeechAssetLibrary> ();
    std::unique_ptr<CueRenderContext> context;
    PackIdentity loaded;
    bool ready = false;
    int loadCount = 0;
    std::shared_ptr<CueLengthMemo> lengths;
    PackIdentity lengthsIdentity;
};
} // namespace quillbeat
