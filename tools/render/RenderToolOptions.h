#pragma once

#include "timeline/CueEvent.h"

#include <juce_core/juce_core.h>

#include <optional>

// The command line of quillbeat-render.
namespace quillbeat
{
struct RenderToolOptions
{
    juce::File midiFile;
    juce::File outputFile;
    juce::File reportFile; // empty: no report
    juce::File packFile;   // empty: the pack beside the program
    double sampleRate = 48'000.0;
    int voice = 0; // 0 male, 1 female
    AnnouncementLanguage language = AnnouncementLanguage::chinese;
    BarReadingMode readingMode = BarReadingMode::concise;
    bool cardinal = false;
    int rateStep = -1;
    bool helpWanted = false; // --help: the usage, nothing else
};

inline constexpr const char* kRenderToolUsage =
    "usage: quillbeat-render --midi SONG.mid --out CUES.wav [--report REPORT.json] [--pack PATH]\n"
    "                        [--sample-rate HZ] [--voice male|female] [--language zh|en]\n"
    "                        [--reading concise|military] [--cardinal] [--rate-step -1..5]\n"
    "       quillbeat-render --help\n";

// The options (only helpWanted when --help is among them), or no value with the reason in error.
std::optional<RenderToolOptions> parseRenderToolOptions (const juce::StringArray& args, juce::String& error);
} // namespace quillbeat
