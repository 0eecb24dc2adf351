#pragma once

// Spoken cue lengths already measured with one voice at one sample rate, shared by the threads that measure
// them: the background analysis measures every cue of the song, so a fine-tune edit that brings a cue back
// finds its length instead of measuring it again. A length depends on the cue's atoms and the rate step alone.

#include "timeline/CueEvent.h"

#include <array>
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
    // The lengths known, over all cues and steps.
    size_t size () const;

private:
    static constexpr size_t kKeptSteps = 7; // the automatic step and the six rungs

    // One cue's atoms with its lengths at each step (0 while unknown): the steps an automatic choice tries
    // one after another are found in one place.
    struct Entry
    {
        std::vector<juce::String> atoms;
        std::array<int64_t, kKeptSteps> lengths{};
    };

    static uint64_t keyOf (const CueEvent& cue);
    static bool sameAtoms (const std::vector<juce::String>& a, const std::vector<juce::String>& b);
    static std::optional<size_t> slotOf (int32_t rateStep);

    mutable std::mutex mutex;
    std::unordered_map<uint64_t, Entry> lengths; // by keyOf; the entry's atoms settle a collision
};

// measureCueAudioLength through the memo when there is one; failures are measured again, as their reason
// belongs to the call.
int64_t measureCueLengthRemembered (CueRenderContext& context, const CueEvent& cue, int32_t rateStep,
                                    juce::String& error, CueLengthMemo* memo);
} // namespace quillbeat
