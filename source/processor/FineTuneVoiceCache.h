#pragma once

#include "speech/CueRenderContext.h"
#include "speech/SpeechAssetLibrary.h"
#include "timeline/CueEvent.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>

// The voice that fine-tune edits measure with, kept between edits: loading the pack is far dearer than
// measuring a bar. The voice and its measured lengths stay until the pack file, the voice or the rate
// changes. Message thread, under the processor's state lock.
namespace quillbeat
{
class FineTuneVoiceCache
{
public:
    // True when the voice is ready; loads it again only when the pack file, the voice or the rate moved.
    bool prepare (const juce::File& packFile, int32_t voice, double sampleRate);
    // The spoken length at the step, as measureCueSpeechLength gives it; 0 with the reason in error.
    int64_t measure (const CueEvent& cue, int32_t rateStep, juce::String& error);

    SpeechAssetLibrary& getLibrary () { return library; }
    CueRenderContext* getContext () { return context.get (); }
    // Number of pack loads so far (tests and benchmarks).
    int getLoadCount () const { return loadCount; }
    void reset ();

private:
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

    SpeechAssetLibrary library;
    std::unique_ptr<CueRenderContext> context;
    PackIdentity loaded;
    bool ready = false;
    int loadCount = 0;
    std::map<juce::String, int64_t> lengths; // atoms and step -> measured length
};
} // namespace quillbeat
