#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace quillbeat::speechpack
{

// The speech synthesisers the pack is made with. Each runs as its own program and is never linked.
enum class SynthEngine
{
    espeak,  // espeak-ng
    flite,   // Flite
    festival // Festival, through its text2wave script
};

// A word Festival says as written here instead of as its lexicon has it: the syllables in Festival's
// notation, each a list of phones and a stress, such as "((th th r iy) 1)".
struct Pronunciation
{
    juce::String word;
    juce::String syllables;
};

// One synthesiser voice: the engine, its voice name (espeak-ng voice with variant, Flite or Festival voice),
// how fast it speaks, as a factor on the engine's own pace (above 1 is faster), the words it says its own
// way (Festival only), and how far its weak sounds are lifted in the pack (see liftWeakSounds).
struct SynthVoice
{
    SynthEngine engine = SynthEngine::espeak;
    juce::String voice;
    double pace = 1.0;
    std::vector<Pronunciation> pronunciations;
    double weakSoundLiftDb = 0.0;
};

// The programs that run each engine: names looked up on PATH, or full paths.
struct SynthPrograms
{
    juce::String espeak = "espeak-ng";
    juce::String flite = "flite";
    juce::String text2wave = "text2wave";
};

struct SynthResult
{
    juce::AudioBuffer<float> clip;
    double sampleRate = 0.0;
};

// Speaks text with the voice's program, run with an argument list and no shell, into files beside workFile
// (which it removes again), and reads the speech back as mono at the engine's own rate. Nothing on failure,
// with the reason in error.
std::optional<SynthResult> synthesise (const SynthPrograms& programs, const SynthVoice& voice, const juce::String& text,
                                       const juce::File& workFile, juce::String& error);

} // namespace quillbeat::speechpack
