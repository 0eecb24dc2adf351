#pragma once

#include "speech/CueLayoutAnalysis.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// What the settings page and the fine-tune page poll: engine and timeline rates, the settings they show
// and the cue-plan rows when these changed since the caller last saw them.
namespace quillbeat
{
struct SettingsPanelStatus
{
    double engineSampleRate = 44100.0;
    double timelineSampleRate = 0.0;
    bool hasTimeline = false;
    juce::String version;
    int32_t speechVoicePack = 0;
    int32_t announcementLanguage = 0;
    bool useCardinalBarReading = true;
    bool fineTuneAutoOptimize = true;
    std::vector<BarPlanRow> barPlanRows;
    bool barPlanRowsIncluded = false;
    int32_t barPlanRevision = 0;
    bool analysisInFlight = false;
};
} // namespace quillbeat
