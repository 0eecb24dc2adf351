#pragma once

#include "speech/CueLengthMemo.h"
#include "timeline/BarCueOverrides.h"
#include "timeline/CueEvent.h"
#include "timeline/CuePlan.h"
#include "timeline/ProjectTimeline.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// What fine-tune batches reuse between them: the song's cues planned without any override, by bar, and the
// automatic rate step each bar's spoken cues were found to take. Planning a long song and searching every
// bar's step cost far more than checking an edit. Each is kept with exactly the inputs that decide it and
// answers nothing once they move. Message thread, under the processor's state lock.
namespace quillbeat
{
using CuesByBar = std::vector<std::vector<CueEvent>>;

// The plan's cues by bar number; bars past the song's end that carry cues extend it.
CuesByBar cuesByBar (std::vector<CueEvent> cues, int totalBars);

// What decides the plan: the timeline (one value per assignment of the session's timeline) and how the
// cues are read.
struct FineTunePlanKey
{
    int64_t timelineChanges = -1;
    double sampleRate = 0.0;
    CuePlanSettings settings;

    bool operator== (const FineTunePlanKey& other) const;
};

// What decides every bar's automatic step besides the bar's own override: the plan, the voice (its
// length memo belongs to one pack file, voice and rate) and the global rate step.
struct FineTuneStepKey
{
    FineTunePlanKey plan;
    std::shared_ptr<const CueLengthMemo> voice;
    int32_t globalRateStep = 0;

    bool operator== (const FineTuneStepKey& other) const;
};

// One bar's remembered step, with the override (none, or its value) it was searched under.
struct BarStepRecord
{
    int32_t bar = 0;
    std::optional<BarCueOverride> override;
    int32_t step = 0;
};

class FineTuneCuePlan
{
public:
    // The plan for the key: the one kept when it was made for the key, else planned now and kept.
    std::shared_ptr<const CuesByBar> cuesFor (const FineTunePlanKey& key, const ProjectTimeline& timeline);
    // The plan kept for the key; null when none was made for it.
    std::shared_ptr<const CuesByBar> planFor (const FineTunePlanKey& key) const;
    // Takes a plan made elsewhere (the background analysis) for its key.
    void adoptPlan (const FineTunePlanKey& key, std::shared_ptr<const CuesByBar> plan);

    // The step the bar took under this override (null: none), when it was searched under the same key.
    std::optional<int32_t> findStep (const FineTuneStepKey& key, int32_t bar, const BarCueOverride* override) const;
    void rememberStep (const FineTuneStepKey& key, int32_t bar, const BarCueOverride* override, int32_t step);
    void rememberSteps (const FineTuneStepKey& key, std::vector<BarStepRecord> records);

    void clear ();
    // Number of plans made here so far (tests and benchmarks).
    int getPlanCount () const { return planCount; }

private:
    struct StepEntry
    {
        bool known = false;
        std::optional<BarCueOverride> override;
        int32_t step = 0;
    };
    // A bar's two latest states: M pressed twice goes from one to the other and back.
    static constexpr size_t kStatesPerBar = 2;
    using BarStates = std::array<StepEntry, kStatesPerBar>;

    void remember (const FineTuneStepKey& key, int32_t bar, std::optional<BarCueOverride> override, int32_t step);

    FineTunePlanKey planKey;
    std::shared_ptr<const CuesByBar> plan;
    int planCount = 0;

    FineTuneStepKey stepKey;
    std::vector<BarStates> steps; // by bar number
};
} // namespace quillbeat
