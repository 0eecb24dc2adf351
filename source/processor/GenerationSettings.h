#pragma once

#include "timeline/CueEvent.h"
#include "timeline/CuePlan.h"
#include "timeline/RateGrid.h"

#include <cstdint>

// What the next cue track contains: reading mode, which cues are spoken and over which bars, the voice,
// the cue language and the speaking-rate step. The processor keeps one, guarded by its state lock.
namespace quillbeat
{
// The bar cues and the bar range; the cue planner knows the same record as CueListSettings.
using BarCueSettings = CueListSettings;

// What is spoken and how: the part of the settings that the status snapshot shows.
struct SpokenCueSettings
{
    int32_t barReadingMode = 0;
    BarCueSettings barCues;
    bool announceTempoPreview = true;
    bool announceTimeSigPreview = true;
    int32_t speechVoicePack = 0;
    int32_t announcementLanguage = 0;
};

// The settings as the cue planner takes them: the only place the integer settings become its enumerations.
inline CuePlanSettings cuePlanSettingsOf (const SpokenCueSettings& s)
{
    return {static_cast<BarReadingMode> (s.barReadingMode),
            s.barCues,
            {s.announceTempoPreview, s.announceTimeSigPreview},
            static_cast<AnnouncementLanguage> (s.announcementLanguage)};
}

struct GenerationSettings : SpokenCueSettings
{
    // Set once the cue language was chosen explicitly: it no longer follows the UI language.
    bool announcementLanguageOverride = false;
    int32_t announceRateStep = kAutomaticRateStep;
};
} // namespace quillbeat
