#pragma once

// Spoken cue lengths already measured with one voice at one sample rate, shared by the threads that measure
// them: the background analysis measures every cue of the song, so a fine-tune edit that brings a cue back
// finds its length instead of measuring it again. A length depends on the cue's atoms and the rate step alone.

#include "timeline/CueEvent.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillbeat
{
struct CueRenderContext;

class CueLengthMemo
{
public:
    std::optional<int64_t> find (const CueEvent& cue, int32_t rateStep) const;
    void remember (const CueEvent& cue, int32_t rateStep, int64_t length);
    size_t size () const;

private:
    struct Entry
    {
        std::vector<juce::String> atoms;
        int32_t rateStep = 0;
        int64_t length = 0;
    };

    static uint64_t keyOf (const CueEvent& cue, int32_t rateStep);
    static bool sameAtoms (const std::vector<juce::String>& a, const std::vector<juce::String>& b);

    mutable std::mutex mutex;
    std::unordered_map<uint64_t, Entry> lengths; // by keyOf; the entry's atoms and step settle a collision
};

// measureCueAudioLength through the memo when there is one; failures are measured again, as their reason
// belongs to the call.
int64_t measureCueLengthRemembered (CueRenderContext& context, const CueEvent& cue, int32_t rateStep,
                                    juce::String& error, CueLengthMemo* memo);
} // namespace quillbeat
