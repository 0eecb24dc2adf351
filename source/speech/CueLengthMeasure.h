#pragma once

#include "speech/CueRenderContext.h"
#include "speech/CueRenderLimits.h"
#include "speech/SpeechAssetLibrary.h"
#include "timeline/CueEvent.h"

#include <cstdint>
#include <functional>

namespace quillbeat
{

// The length in samples that assembleCueAudio gives the same cue at the same rate step, found without
// joining the clips. 0 when the cue yields no audio or fails (the reason in error; none when cancelled,
// disabled or without atoms).

// Through a context: prepared clips are shared with the rendering that follows.
int64_t measureCueAudioLength (CueRenderContext& context, const CueEvent& cue, int32_t rateStep, juce::String& error,
                               const std::function<bool ()>& shouldCancel, const CueRenderLimits* limits);

// On a bare library, for callers without a context: no clip cache, no cancellation, no limits.
int64_t measureCueSpeechLength (const CueEvent& cue, SpeechAssetLibrary& library, double sampleRate, int32_t rateStep,
                                juce::String& error);

} // namespace quillbeat
