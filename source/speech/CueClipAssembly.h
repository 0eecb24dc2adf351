#pragma once

#include "speech/ClipCache.h"
#include "speech/CueRenderContext.h"
#include "speech/CueRenderLimits.h"
#include "speech/SpeechAssetLibrary.h"
#include "timeline/CueEvent.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quillbeat
{

// Turns a cue's atom ids into one mono clip at the speaker's natural pace: prepared (trimmed, cached)
// atom clips, level-matched, faded and joined with the pause of the cue's rate step.

// Pause between two atoms: 55, 40, 28, 18, 10 or 4 ms for rate steps 0 to 5; negative steps (automatic
// included) as 0, steps above 5 as 5. Never negative.
int64_t cueGapSamples (double sampleRate, int32_t rateStep);

// A library clip trimmed; served from and put into the cache as a direct entry.
std::optional<juce::AudioBuffer<float>> getTrimmedAtomClip (const juce::String& atomKey, SpeechAssetLibrary& library,
                                                            double sampleRate, const juce::String& rateWord,
                                                            ClipCache* cache);

// The parts, each straight from the library or a direct cache entry, level-matched, each faded out by
// 7 ms, joined without pause and trimmed. Empty on failure with error set.
juce::AudioBuffer<float> getCompositeAtomClip (const std::vector<juce::String>& parts, SpeechAssetLibrary& library,
                                               double sampleRate, juce::String& error, const juce::String& rateWord,
                                               ClipCache* cache);

// The prepared clip of one atom: cached, from the library, or composed (positional digit from its base,
// a run of digits, a whole-number phrase), in that order. Empty on failure.
juce::AudioBuffer<float> getPreparedAtomClip (const juce::String& atomKey, SpeechAssetLibrary& library,
                                              double sampleRate, juce::String& error, const juce::String& rateWord,
                                              ClipCache* cache);

// The joined clip of one cue; empty on failure (error set), on cancellation (error unchanged) and for a
// disabled cue or a cue without atoms (no error).
juce::AudioBuffer<float> assembleCueAudio (const CueEvent& cue, SpeechAssetLibrary& library, double sampleRate,
                                           int32_t rateStep, juce::String& error,
                                           const std::function<bool ()>& shouldCancel, const CueRenderLimits* limits,
                                           ClipCache* cache);

// assembleCueAudio through a context: error cleared, the cache bound to the context's library first.
juce::AudioBuffer<float> assembleCueAudioInContext (CueRenderContext& context, const CueEvent& cue, int32_t rateStep,
                                                    juce::String& error, const std::function<bool ()>& shouldCancel,
                                                    const CueRenderLimits* limits);

// Texts of the clip-size limits.
inline constexpr const char* kCueAudioLimitMessage = "resource_limit: cue audio exceeds maxClipSamples";
inline constexpr const char* kCueAudioAndGapsLimitMessage = "resource_limit: cue audio and gaps exceed maxClipSamples";

} // namespace quillbeat
