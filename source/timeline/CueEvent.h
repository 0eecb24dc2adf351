#pragma once

// One planned spoken cue of a song, and the settings that shape a cue list.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace quillbeat
{

// What a cue announces. Kinds travel as plain int32 values (layout intervals, panel keys), so the
// enumerators convert to int implicitly; any other value is an unknown kind.
enum CueKind : int32_t
{
    Bar = 0,
    TimeSig = 1,
    Tempo = 2
};

// "Bar", "TimeSig", "Tempo", or "Cue" for any other value: the names used in layout messages.
juce::String cueKindName (int32_t kind);

// Language of the cue texts and speech atoms. Only the value 1 selects English; every other value,
// including out-of-range ones read from a state, means Chinese.
enum class AnnouncementLanguage : int32_t
{
    chinese = 0,
    english = 1
};

// How bar numbers are read: plain digit words, or radio-style digit words.
enum class BarReadingMode : int32_t
{
    concise = 0,
    military = 1
};

inline bool isEnglish (AnnouncementLanguage language)
{
    return static_cast<int32_t> (language) == 1;
}
inline bool isMilitary (BarReadingMode mode)
{
    return static_cast<int32_t> (mode) == 1;
}

// One planned cue. The planner sets beat to 1 and order equal to kind; a disabled cue keeps its place in
// the list and in the analysis but is not voiced.
struct CueEvent
{
    int32_t bar = 0;
    int32_t beat = 1;
    int64_t startSample = 0;
    juce::String spokenText;
    juce::String displayText;
    int32_t kind = CueKind::Bar;
    int32_t order = 0;
    std::vector<juce::String> atomIds;
    bool enabled = true;
};

// The "render" settings that shape a cue list.
struct CueListSettings
{
    bool announceBars = true;
    bool useCustomStartBar = false;
    int32_t customStartBar = 1;
    bool useCustomEndBar = false;
    int32_t customEndBar = 1;
    bool useCardinalBarReading = true;
};

// Whether the previews of a cue list are voiced; switched-off previews are still planned, disabled.
struct CuePreviewSwitches
{
    bool announceTempoPreview = true;
    bool announceTimeSigPreview = true;
};

} // namespace quillbeat
