#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quillbeat
{

// The shaping of speech clips before they are joined into a cue: trims, loudness and fades. Every
// function reads and writes the first channel only; the library's clips are mono.

inline constexpr float kEdgeTrimFraction = 0.008f;
inline constexpr float kTailTrimFraction = 0.05f;
inline constexpr double kTailHoldMs = 4.0;
inline constexpr double kEdgeFadeInMs = 4.0;
inline constexpr double kEdgeFadeOutMs = 8.0;
inline constexpr double kCompositePartFadeOutMs = 7.0;

// The samples from the first to the last one above fraction of the peak: [start, end). Empty (0, 0) for an
// empty or silent clip.
struct SoundSpan
{
    int start = 0;
    int end = 0;
};
SoundSpan findSoundSpan (const juce::AudioBuffer<float>& clip, float fraction);

// Cuts leading and trailing samples at or below fraction of the peak; a silent clip stays as it is.
juce::AudioBuffer<float> trimSilenceEdges (const juce::AudioBuffer<float>& clip, float fraction);

// Keeps no more than holdMs after the last sample above fraction of the peak.
juce::AudioBuffer<float> trimTailAfterLastLoud (const juce::AudioBuffer<float>& clip, float fraction, double holdMs,
                                                double sampleRate);

// Both trims as every prepared atom gets them: edges at 0.8 %, then the tail at 5 % plus 4 ms.
juce::AudioBuffer<float> trimAtomClip (const juce::AudioBuffer<float>& clip, double sampleRate);

// Loudness of speech: the RMS of the loudest 40 % of 10 ms windows (plain RMS for short clips).
float activeRms (const juce::AudioBuffer<float>& clip, double sampleRate);

// Brings the clips towards their median loudness, by at most 3 dB each. Null entries are skipped.
void levelMatchBuffers (const std::vector<juce::AudioBuffer<float>*>& clips, double sampleRate);

void applyFadeIn (juce::AudioBuffer<float>& clip, double sampleRate, double ms);
void applyFadeOut (juce::AudioBuffer<float>& clip, double sampleRate, double ms);

// Fade-in 4 ms, then fade-out 8 ms.
void applyEdgeFades (juce::AudioBuffer<float>& clip, double sampleRate);

} // namespace quillbeat
