#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace quillbeat::speechpack
{

constexpr double kPackSampleRate = 48000.0;

// Brings a synthesised clip to the pack's form: 48 kHz mono, leading and trailing silence trimmed, weak
// sounds lifted by up to weakSoundLiftDb (see liftWeakSounds), short edge fades, peak at a fixed level
// below clipping. Nothing when the clip is silent.
std::optional<juce::AudioBuffer<float>> packClipFrom (const juce::AudioBuffer<float>& clip, double rate,
                                                      double weakSoundLiftDb);

} // namespace quillbeat::speechpack
