#pragma once

// The speaking-rate ladder (grid subdivisions and speaking factors) and the tick grid of a bar.
// Tick/sample conversions on one bar are ProjectTimeline members (tickToSample and friends).

#include "timeline/ProjectTimeline.h"
#include "timeline/StretchRatio.h"

#include <array>

namespace quillbeat
{

constexpr int kTicksPerBeat = 960;
constexpr int kAutomaticRateStep = -1;
constexpr int kMinRateStep = 0;
constexpr int kMaxRateStep = 5;
constexpr std::array<int, 6> kRateStepCellsPerWhole{8, 12, 16, 24, 32, 48};
constexpr double kFastSpeakingFactor = 1.25;                 // 1 / 0.8
constexpr double kFasterSpeakingFactor = 1.6129032258064517; // 1 / 0.62

// -1 stays -1 when automatic is allowed; other negatives become 0, values above 5 become 5.
int normaliseRateStep (int step, bool allowAutomatic);

// "" for steps up to 1 (and negatives), "fast" for 2 and 3, "faster" above.
juce::String rateStepSpeakingTier (int step);
double rateStepSpeakingFactor (int step);

// Bar length in ticks: max(1, num) * 960 with the meter in force at the bar.
int barTicksForMeter (const Meter& meter);
int barTicksAt (const ProjectTimeline& timeline, int bar);

// 3 for compound meters (x/8 with num >= 6 divisible by 3), else 1.
int beatGroupForMeter (const Meter& meter);
int lastBeatTick (const Meter& meter);
int secondLastBeatTick (const Meter& meter);
std::int64_t lastBeatSample (const ProjectTimeline& timeline, int bar);

int gridCellsPerBar (const ProjectTimeline& timeline, int bar, int step);
int snapTicksToGrid (int ticks, int barTicks, int cells);

} // namespace quillbeat
