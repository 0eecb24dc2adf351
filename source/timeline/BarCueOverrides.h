#pragma once

// The user's fine-tune edits of one bar's cues, their "cueOverrides" JSON form, the conversion of old grid
// indexes into tick placements, and their application to a freshly planned cue list.

#include "timeline/CueEvent.h"

#include <juce_core/juce_core.h>

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quillbeat
{

struct ProjectTimeline;

// A pinned position of one cue inside its bar, in ticks of the bar's meter (960 a beat, 0 the downbeat).
struct CuePlacement
{
    int32_t startTicks = 0;
    int32_t durationTicks = 0; // meaningful only with hasDuration
    bool hasDuration = false;
};

// Where a stretch ratio came from. `automatic` is the one written "auto" in JSON (a keyword in C++).
enum class CueStretchSource : int32_t
{
    follow = 0,
    discreteRate = 1,
    endpointCustom = 2,
    automatic = 3
};

// JSON names: "follow", "discreteRate", "endpointCustom", "auto"; "follow" for any other value.
juce::String cueStretchSourceName (CueStretchSource source);
// Exact, case-sensitive; anything unknown is `follow`.
CueStretchSource parseCueStretchSource (const juce::String& name);

// A stretch setting of one cue: a time-compression ratio (1.0 natural speed), kept within 0.75..3.0.
struct CueStretch
{
    double ratio = 1.0;
    CueStretchSource source = CueStretchSource::follow;
};

// The fine-tune settings of one bar. Per-kind fields exist for the bar cue, the time-signature preview and
// the tempo preview; every per-kind lookup for another kind value yields nothing.
struct BarCueOverride
{
    int32_t bar = 0;
    juce::String speechTextOverride;
    std::optional<int32_t> rateOverride;
    std::optional<CuePlacement> barPlacement;
    std::optional<CuePlacement> timeSigPlacement;
    std::optional<CuePlacement> tempoPlacement;
    std::optional<int32_t> barRate;
    std::optional<int32_t> timeSigRate;
    std::optional<int32_t> tempoRate;
    std::optional<CueStretch> barStretch;
    std::optional<CueStretch> timeSigStretch;
    std::optional<CueStretch> tempoStretch;
    bool muteBar = false;
    bool muteTimeSig = false;
    bool muteTempo = false;
    std::optional<int32_t> barGridIndex;
    std::optional<int32_t> timeSigGridIndex;
    std::optional<int32_t> tempoGridIndex;

    // Nothing set at all; empty overrides are never stored or written.
    bool isEmpty () const;
    // Changes something the automatic layout would not produce by itself.
    bool hasEdits () const;
    bool operator== (const BarCueOverride& other) const;

    // Per-kind values; absent (or not muted) for an unknown kind.
    std::optional<CuePlacement> placementFor (int32_t kind) const;
    std::optional<int32_t> rateFor (int32_t kind) const;
    std::optional<CueStretch> stretchFor (int32_t kind) const;
    bool isMuted (int32_t kind) const;
    std::optional<int32_t> gridIndexFor (int32_t kind) const;

    // Per-kind fields for editing; null for an unknown kind.
    std::optional<CuePlacement>* placementSlot (int32_t kind);
    std::optional<int32_t>* rateSlot (int32_t kind);
    std::optional<CueStretch>* stretchSlot (int32_t kind);
    bool* muteSlot (int32_t kind);
    std::optional<int32_t>* gridIndexSlot (int32_t kind);
};

// Names one cue block of the fine-tune page: a bar and a cue kind. Ordered by bar, then kind, so a selection
// can be kept as a std::set.
struct CueBlockKey
{
    int32_t bar = 0;
    int32_t kind = CueKind::Bar;

    auto operator<=> (const CueBlockKey&) const = default;
};

// The override of a bar that every consumer uses: when several non-empty overrides name the same bar, the
// later one in the list wins. Null when the bar has none.
const BarCueOverride* findBarOverride (const std::vector<BarCueOverride>& overrides, int32_t bar);

// The same rule for callers that visit many bars: bar -> its override. The pointers point into the list.
using BarOverrideIndex = std::map<int32_t, const BarCueOverride*>;
BarOverrideIndex latestOverridesByBar (const std::vector<BarCueOverride>& overrides);

// The "cueOverrides" array: one object per non-empty override, format tag "v": 3.
juce::var writeCueOverrides (const std::vector<BarCueOverride>& overrides);
// Reads the array back with its clamps; malformed parts are skipped. Of several overrides for one bar only
// the later is kept, so the list agrees with findBarOverride.
std::vector<BarCueOverride> readCueOverrides (const juce::var& json);

// Turns grid indexes into tick placements on the given timeline; true when any override changed.
bool migrateGridPlacements (std::vector<BarCueOverride>& overrides, const ProjectTimeline& timeline,
                            int globalRateStep);

// Applies mutes, speech-text overrides and pinned placements to a freshly built cue list. The list is not
// re-sorted.
std::vector<CueEvent> applyOverridesToCues (std::vector<CueEvent> cues, const std::vector<BarCueOverride>& overrides,
                                            const ProjectTimeline& timeline, BarReadingMode readingMode,
                                            const CueListSettings& settings, AnnouncementLanguage language);

} // namespace quillbeat
