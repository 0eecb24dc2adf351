#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>

// The single-bar audition as the fine-tune page sees it, and the rendered bar the audio thread plays.
namespace quillbeat
{
struct AuditionState
{
    int32_t auditionedBar = 0;
    int64_t auditionReadPosition = 0;
    int64_t auditionLength = 0;
    bool auditionPending = false;
    bool auditionPlaying = false;
};

struct AuditionBuffer
{
    juce::AudioBuffer<float> samples; // one channel
    double sampleRate = 0.0;
    int64_t timelineRevision = 0;
};
// What a finished render hands back to the message thread.
struct AuditionRenderResult
{
    uint32_t counterValue = 0;
    int64_t timelineRevision = 0;
    double sampleRate = 0.0;
    std::shared_ptr<juce::AudioBuffer<float>> samples; // null when nothing was rendered
};
} // namespace quillbeat
