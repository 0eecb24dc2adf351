/*
 * Keeps one cue plan and a small per-bar table of rate steps, each beside the key it was made
 * under. planFor and findStep compare keys and give nothing for a different one; storing under a
 * new key replaces the plan or empties the step table. The step key contains the plan key, so a
 * changed plan input also makes the remembered steps miss.
 */
#include "processor/FineTuneCuePlan.h"

namespace quillbeat
{
namespace
{
bool sameBarCues (const CueListSettings& a, const CueListSettings& b)
{
    return a.announceBars == b.announceBars && a.useCustomStartBar == b.useCustomStartBar &&
           a.customStartBar == b.customStartBar && a.useCustomEndBar == b.useCustomEndBar &&
           a.customEndBar == b.customEndBar && a.useCardinalBarReading == b.useCardinalBarReading;
}

bool sameOverride (const std::optional<BarCueOverride>& kept, const BarCueOverride* asked)
{
    return asked == nullptr ? !kept.has_value () : kept.has_value () && *kept == *asked;
}
} // namespace

CuesByBar cuesByBar (std::vector<CueEvent> cues, int totalBars)
{
    // Bar numbers index the lists directly, with index 0 included: totalBars 4 gives 5 lists, and
    // a cue at bar 6 grows them to 7. Cues with a negative bar are dropped.
    CuesByBar byBar (static_cast<size_t> (std::max (0, totalBars)) + 1);
    for (auto& cue : cues)
    {
        if (cue.bar < 0)
            continue;
        if (static_cast<size_t> (cue.bar) >= byBar.size ())
            byBar.resize (static_cast<size_t> (cue.bar) + 1);
        byBar[(size_t)cue.bar].push_back (std::move (cue));
    }
    return byBar;
}

bool FineTunePlanKey::operator== (const FineTunePlanKey& other) const
{
    return timelineChanges == other.timelineChanges && sampleRate == other.sampleRate &&
           settings.readingMode == other.settings.readingMode &&
           sameBarCues (settings.barCues, other.settings.barCues) &&
           settings.previews.announceTempoPreview == other.settings.previews.announceTempoPreview &&
           settings.previews.announceTimeSigPreview == other.settings.previews.announceTimeSigPreview &&
           settings.language == other.settings.language;
}

bool FineTuneStepKey::operator== (const FineTuneStepKey& other) const
{
    // The voice is compared by pointer, not by contents. The key holds the memo shared, so its
    // address cannot be reused by another voice while the steps remain.
    return plan == other.plan && voice == other.voice && globalRateStep == other.globalRateStep;
}

std::shared_ptr<const CuesByBar> FineTuneCuePlan::cuesFor (const FineTunePlanKey& key, const ProjectTimeline& timeline)
{
    // The null test matters after clear, when a default planKey could equal the key asked for.
    // Callers that still hold the old plan keep it, as replacing only drops this object's
    // reference.
    if (plan == nullptr || !(planKey == key))
    {
        plan = std::make_shared<const CuesByBar> (cuesByBar (makeCuePlan (timeline, key.settings), timeline.totalBars));
        planKey = key;
        ++planCount;
    }
    return plan;
}

std::shared_ptr<const CuesByBar> FineTuneCuePlan::planFor (const FineTunePlanKey& key) const
{
    return planKey == key ? plan : nullptr;
}

void FineTuneCuePlan::adoptPlan (const FineTunePlanKey& key, std::shared_ptr<const CuesByBar> made)
{
    if (made == nullptr)
        return;
    plan = std::move (made);
    planKey = key;
}

std::optional<int32_t> FineTuneCuePlan::findStep (const FineTuneStepKey& key, int32_t bar,
                                                  const BarCueOverride* override) const
{
    if (bar < 0 || static_cast<size_t> (bar) >= steps.size () || !(stepKey == key))
        return std::nullopt;
    for (const auto& entry : steps[(size_t)bar])
        if (entry.known && sameOverride (entry.override, override))
            return entry.step;
    return std::nullopt;
}

void FineTuneCuePlan::remember (const FineTuneStepKey& key, int32_t bar, std::optional<BarCueOverride> override,
                                int32_t step)
{
    if (bar < 0)
        return;
    // The table serves one key at a time: a step remembered under another key empties it for every
    // bar.
    if (!(stepKey == key))
    {
        steps.clear ();
        stepKey = key;
    }
    if (static_cast<size_t> (bar) >= steps.size ())
        steps.resize (static_cast<size_t> (bar) + 1);

    // The state moves to the front; an older one of the same override gives its place, else the oldest.
    auto& states = steps[(size_t)bar];
    // With states {A, B}, remembering B takes place 1: A shifts back and B leads, giving {B, A}. A
    // new C also takes place 1 and drops B, giving {C, A}. Remembering A takes place 0 and
    // overwrites it without a shift.
    size_t place = kStatesPerBar - 1;
    for (size_t i = 0; i < kStatesPerBar; ++i)
        if (states[i].known && sameOverride (states[i].override, override ? &*override : nullptr))
            place = i;
    for (auto i = place; i > 0; --i)
        states[i] = std::move (states[i - 1]);
    states[0] = {true, std::move (override), step};
}

void FineTuneCuePlan::rememberStep (const FineTuneStepKey& key, int32_t bar, const BarCueOverride* override,
                                    int32_t step)
{
    remember (key, bar, override != nullptr ? std::optional<BarCueOverride> (*override) : std::nullopt, step);
}

void FineTuneCuePlan::rememberSteps (const FineTuneStepKey& key, std::vector<BarStepRecord> records)
{
    for (auto& record : records)
        remember (key, record.bar, std::move (record.override), record.step);
}

void FineTuneCuePlan::clear ()
{
    plan.reset ();
    planKey = {};
    steps.clear ();
    stepKey = {};
}
} // namespace quillbeat
