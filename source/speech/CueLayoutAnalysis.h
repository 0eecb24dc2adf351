#pragma once

// Runs the cue layout of every bar the way the cue-track renderer will, and describes each bar for the
// fine-tune page: caption, cue texts, rate steps, and one block per shown cue with its place and limits.

#include "timeline/BarCueOverrides.h"
#include "timeline/CueEvent.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillbeat
{

struct ProjectTimeline;
class SpeechAssetLibrary;
class CueLengthMemo;

// One cue as the fine-tune page shows it inside its bar.
struct CueBlockPlan
{
    int32_t kind = CueKind::Bar;
    juce::String text;
    float startFraction = 0.0f;
    float lengthFraction = 0.0f;
    int32_t startTicks = 0;
    int32_t rateStep = 0;
    double ratio = 1.0;
    int32_t source = 0; // a CueStretchSource value
    int32_t minDurationTicks = 1;
    int32_t maxDurationTicks = 1;
    bool manual = false;
    bool pinned = false;
    bool muted = false;
};

// One analysed bar.
struct BarPlanRow
{
    int32_t bar = 0;
    juce::String caption;
    juce::String cueTexts;
    int32_t meterNumerator = 4;
    int32_t meterDenominator = 4;
    int32_t barRateStep = 0;
    int32_t globalRateStep = 0;
    std::optional<int32_t> rateOverride;
    std::vector<CueBlockPlan> blocks;
    bool hasEdits = false;
    bool hasOverride = false;
    bool layoutOk = true;
    juce::String message;
    // The automatic step chosen by measuring the bar's spoken cues; empty when the bar speaks nothing or
    // nothing was measured.
    std::optional<int32_t> searchedRateStep;
};

// Rows ascending by bar: every bar from the analysis start to lastBar when the timeline is valid, and every
// bar that has cues. Without a library nothing is measured and every cue keeps its planned position. The
// lengths measured are looked up in and added to the memo, when there is one (it must belong to the library's
// voice at the timeline's rate).
std::vector<BarPlanRow> analyzeBarCueLayouts (std::vector<CueEvent> cues, const ProjectTimeline& timeline,
                                              const std::vector<BarCueOverride>& overrides, int globalRateStep,
                                              int32_t lastBar, SpeechAssetLibrary* library,
                                              CueLengthMemo* memo = nullptr);

} // namespace quillbeat
