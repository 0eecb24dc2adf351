#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>

namespace quillbeat::speechpack
{

// One espeak-ng voice: the program, its voice name with variant, and the speaking rate.
struct EspeakVoice
{
    juce::String program = "espeak-ng";
    juce::String voice;
    int wordsPerMinute = 220;
};

struct SynthResult
{
    juce::AudioBuffer<float> clip;
    double sampleRate = 0.0;
};

// Speaks text with espeak-ng, run as its own process with an argument list, into wavFile, and reads it back
// as mono. Nothing on failure, with the reason in error.
std::optional<SynthResult> synthesise (const EspeakVoice& voice, const juce::String& text, const juce::File& wavFile,
                                       juce::String& error);

} // namespace quillbeat::speechpack
