#pragma once

#include "speech/SpeechAssetLibrary.h"
#include "timeline/BarCueOverrides.h"
#include "timeline/CueEvent.h"
#include "timeline/ProjectTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

// One bar rendered into memory exactly as the cue track would voice it, for listening on the fine-tune page.
namespace quillbeat
{
// out becomes one channel exactly one bar long (empty on failure); clicks are mixed in when asked.
bool renderBarAudition (juce::AudioBuffer<float>& out, const ProjectTimeline& timeline, std::int32_t bar,
                        const std::vector<CueEvent>& cues, SpeechAssetLibrary& library, juce::String& error,
                        const std::function<bool ()>& shouldCancel, std::int32_t rateStep,
                        const std::vector<BarCueOverride>& overrides, bool withClick, std::int32_t gridSubdivision);
} // namespace quillbeat
