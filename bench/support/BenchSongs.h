#pragma once

// The songs the whole-song benchmarks render, and the peak memory they report.
#include "support/SongFixtures.h"

#include <sys/resource.h>

#include <vector>

namespace quillbeat::bench
{
inline constexpr double kSongRate = 48'000.0;

// Tempo and meter change every 16 bars (4/4, 3/4, 6/8, 4/4, 7/8 in turn), at 48 kHz.
inline ProjectTimeline songOfBars (const juce::String& name, int bars)
{
    const testing::SongSection pattern[] = {
        {0, 4, 4, 120.0}, {0, 3, 4, 138.0}, {0, 6, 8, 100.0}, {0, 4, 4, 92.0}, {0, 7, 8, 0.0}};
    std::vector<testing::SongSection> sections;
    for (int first = 1, i = 0; first <= bars; first += 16, ++i)
    {
        auto section = pattern[i % 5];
        section.firstBar = first;
        sections.push_back (section);
    }
    return testing::makeSong (name + juce::String (bars), sections, bars, kSongRate);
}

// The whole process's peak, so a later benchmark's figure includes every earlier one's.
inline double peakResidentMegabytes ()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    return static_cast<double> (usage.ru_maxrss) / 1024.0;
}
} // namespace quillbeat::bench
