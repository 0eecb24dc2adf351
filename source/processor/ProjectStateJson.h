#pragma once

// The state a host keeps inside its project: the generation settings ("render"), the fine-tune
// overrides, the recorded timeline and where the last cue track lies, as one line of JSON; and its
// reading back from bytes that nobody vouches for.

#include "processor/GenerationSettings.h"
#include "timeline/BarCueOverrides.h"
#include "timeline/RecordedTimeline.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillbeat
{

// A larger state is refused before it is parsed.
constexpr std::size_t kMaxProjectStateBytes = 64u * 1024u * 1024u;
// The owner id of the project's cue slots; older states do not carry it.
inline constexpr const char* kCueSlotOwnerKey = "cueSlotOwner";

// Everything a saved state carries, as the processor hands it over or takes it back.
struct SavedProjectState
{
    GenerationSettings render; // announceRateStep is also the processor's rate-step mirror
    bool fineTuneAutoOptimize = false;
    std::vector<BarCueOverride> cueOverrides;
    std::optional<RecordedTimeline> recording; // written only when valid, read only when valid
    std::int32_t cueSlotId = 0;
    // The current output WAV; the processor fills it only when the file exists. Written together with
    // outputMaxProjectBar when not empty.
    juce::String outputWav;
    std::int32_t outputMaxProjectBar = 0;
    // Marks which cue slots belong to this project; empty when the state carries none.
    juce::String cueSlotOwner;
};

// What a load starts from when the state has no "render" object.
GenerationSettings loadDefaultRenderSettings (std::int32_t uiLanguage);

// The bar range and rate step brought into the range the settings document accepts, as the setters
// would have made them: start bar 0..9999; end bar 1..9999, or with a custom end 1..the timeline's bars
// (1 without a valid timeline); with both custom bars the end not before the start; rate step -1 or
// 0..5. Values already inside pass unchanged.
GenerationSettings clampLoadedRenderSettings (GenerationSettings settings, const ProjectTimeline* timeline);

// One line of UTF-8 JSON: "render" always, then "cueOverrides", "recording", "cueSlotId", "outputWav" and
// "outputMaxProjectBar", "cueSlotOwner" (with a slot or an output) when they apply. The voice is written as its index
// plus 2.
juce::String writeProjectState (const SavedProjectState& state);

struct ProjectStateReading
{
    bool ok = false; // false: the state is refused as a whole and nothing of it may be applied
    SavedProjectState state;
    juce::String error; // why it was refused
};

// Reads a state the way a load applies it: missing or mistyped keys take their load values, the bar
// range and rate step are clamped, and overrides survive only with a valid recording (the fine-tune flag
// is recomputed from them). Refused: anything but a JSON object, more than kMaxProjectStateBytes, bytes
// that are not UTF-8 (a leading UTF-8 byte-order mark is skipped), nesting deeper than 64 levels, or a
// "recording" beyond the limits of a restored timeline.
ProjectStateReading readProjectState (const void* data, std::size_t size, std::int32_t uiLanguage);

} // namespace quillbeat
