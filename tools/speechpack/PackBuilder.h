#pragma once

#include "Synthesiser.h"

#include "timeline/SpeechAtomIds.h"

#include <juce_core/juce_core.h>

namespace quillbeat::speechpack
{

struct BuildOptions
{
    juce::File output;
    SynthPrograms programs;
    int jobs = 4;
    SpeechAtomIdRanges ranges;
};

struct BuildSummary
{
    int atomCount = 0;
    int clipCount = 0; // distinct recordings per voice
    std::int64_t fileBytes = 0;
};

// Speaks every atom id of the ranges in both built-in voices (their synthesisers in PackVoices), writes the pack to
// options.output and checks it with the product's own reader and library before it replaces the output. False with
// error on failure.
bool buildSpeechPack (const BuildOptions& options, BuildSummary& summary, juce::String& error);

} // namespace quillbeat::speechpack
