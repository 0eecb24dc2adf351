// The fine-tune page's edits: each is checked against the bar's real measured cue lengths and the same
// layout limits the renderer uses before it is stored; the rate step and auto-optimise return to automatic.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/UiTexts.h"
#include "speech/AutoRateStep.h"
#include "timeline/CueLayoutSolver.h"
#include "timeline/CuePlan.h"
#include "timeline/CueStretchRatios.h"
#include "timeline/RateGrid.h"
#include "timeline/TimelineServices.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace quillbeat
{
namespace
{
// Turns an override into cue intervals with measured lengths, stretch ratios and optional pins,
// and stores it if the layout solver can place them in the bar. A single edit replans the timeline
// with the override merged in, while a batch starts from the kept plan and applies an edit to its
// own bar's cues. Stored edits invalidate the rendered output and schedule a new analysis. The
// processor's methods here work on the overrides under stateLock, re-entering it when they call
// one another, and take outputLock inside it for the settings.
constexpr int kTicksPerBeat = 960;
constexpr int kFastestRateStep = 5;

// The automatic step search and the natural stretch ratio both take their limits from here, so the
// two judge a bar alike.
CueLayoutLimits editLimits ()
{
    return {2.2, 3.0, 1.8, 100.0, 15.0};
}

// What one validation reads; everything belongs to the caller.
struct CueEditContext
{
    const ProjectTimeline& timeline;
    // May be kAutomaticRateStep, in which case the bar's searched step stands in for it.
    int32_t globalRateStep;
    FineTuneVoiceCache& voice;
    int64_t guard;
    FineTuneCuePlan* kept; // null: every step is searched
    // Read only when kept is set, so a default-built key will do without it.
    const FineTuneStepKey& stepKey;
};

// The storing rule: an empty override erases the bar's entry, else it replaces it or is appended.
void upsertCueOverride (std::vector<BarCueOverride>& list, const BarCueOverride& edit)
{
    // Finds the first entry of the bar; a second one for the same bar would stay untouched.
    const auto entry = std::find_if (list.begin (), list.end (), [&] (const auto& o) { return o.bar == edit.bar; });
    if (edit.isEmpty ())
    {
        if (entry != list.end ())
            list.erase (entry);
    }
    else if (entry != list.end ())
        *entry = edit;
    else
        list.push_back (edit);
}

// The storing rule of upsertCueOverride for many edits of distinct bars at once: each replaces the first
// entry of its bar in place (an empty one erases it) or is appended.
std::vector<BarCueOverride> mergeCueOverrides (const std::vector<BarCueOverride>& stored,
                                               const std::vector<BarCueOverride>& edits,
                                               const std::unordered_map<int32_t, size_t>& editOfBar)
{
    // Stored order is kept. With stored bars 3, 5, 3 and an edit of bar 3, the first 3 is replaced
    // and the last one is copied as it is, just as upsertCueOverride would leave them.
    std::vector<BarCueOverride> merged;
    merged.reserve (stored.size () + edits.size ());
    std::vector<bool> placed (edits.size (), false);
    for (const auto& entry : stored)
    {
        const auto edit = editOfBar.find (entry.bar);
        if (edit == editOfBar.end () || placed[edit->second])
        {
            merged.push_back (entry);
            continue;
        }
        placed[edit->second] = true;
        if (!edits[edit->second].isEmpty ())
            merged.push_back (edits[edit->second]);
    }
    // What is left had no stored entry. An empty edit among these has nothing to erase and is
    // dropped.
    for (size_t i = 0; i < edits.size (); ++i)
        if (!placed[i] && !edits[i].isEmpty ())
            merged.push_back (edits[i]);
    return merged;
}

// Four milliseconds in samples: 48000 Hz gives 192, and 44100 Hz gives 176.4, rounded to 176. A
// result below one sample becomes 0.
int64_t guardSamples (double sampleRate)
{
    const auto guard = std::llround (sampleRate * 0.004);
    return guard < 1 ? 0 : guard;
}

// The span open to the bar's cues, from its first beat to the next bar's, or to the timeline's end
// for the last bar. An earlier tempo change cuts it short: with bounds 96000 and 192000 and a
// change at 150000, the end is 150000.
std::pair<int64_t, int64_t> barBounds (const ProjectTimeline& timeline, int bar)
{
    const auto start = timeline.sampleAt (bar, 1.0);
    auto end = bar < timeline.totalBars ? timeline.sampleAt (bar + 1, 1.0) : timeline.totalSamples;
    end = std::min (end, timeline.firstTempoChangeSample (bar));
    return {start, end};
}

// The most specific choice wins: the cue kind's own rate, then the bar's, then a fixed global
// step, and last the searched step. A bar rate of 7 with no kind rate comes back as 5, while the
// automatic marker bypasses the clamp and is returned unchanged.
int cueRateStep (const CueEditContext& c, const BarCueOverride* override, int32_t kind, int autoStep)
{
    int step = c.globalRateStep;
    if (const auto rate = kindRate (override, kind))
        step = *rate;
    else if (override != nullptr && override->rateOverride)
        step = *override->rateOverride;
    else if (c.globalRateStep == kAutomaticRateStep)
        step = autoStep;
    return step == kAutomaticRateStep ? step : std::clamp (step, 0, kFastestRateStep);
}

CueStretch cueStretch (const CueEditContext& c, const CueEvent& cue, const BarCueOverride* override, int bar,
                       int64_t length, int step, int autoStep)
{
    const auto stretch = effectiveStretch (c.globalRateStep, override, cue.kind, autoStep);
    const auto asked = override != nullptr ? override->stretchFor (cue.kind) : std::nullopt;
    // A ratio set by a discrete rate or by dragged endpoints is an explicit choice, so it is not
    // raised to the natural ratio or fitted to the grid.
    if (asked && (asked->source == CueStretchSource::discreteRate || asked->source == CueStretchSource::endpointCustom))
        return stretch;
    const auto natural = naturalStretchRatio (cue, c.timeline, bar, length, editLimits ());
    const auto ratio = gridFitRatio (c.timeline, bar, length, std::max (natural, stretch.ratio), step);
    // The source turns automatic when the fitted ratio exceeds what the rate step gives by itself.
    // With a speaking factor of 1.2, a ratio of 1.25 is automatic and 1.2 keeps its source; the
    // small margin stops rounding error from tipping equal values.
    const bool automatic = rateStepSpeakingFactor (step) + 0.000001 < ratio;
    return {ratio, automatic ? CueStretchSource::automatic : stretch.source};
}

// Empty when the placement stays inside the bar's ticks; the refusal otherwise.
juce::String pinPlacement (const CueEditContext& c, CueInterval& interval, const CuePlacement& placement, int bar)
{
    // Four beats give 3840 ticks; a meter numerator below 1 counts as one beat.
    const auto ticks = kTicksPerBeat * std::max (1, c.timeline.meterAtBar (bar).num);
    // The end may touch the bar line: in 3840 ticks, a start of 2880 takes a duration of 960 but
    // not 961. The start is tested first, so the remainder it is compared with is at least 1.
    const bool outside = placement.startTicks < 0 || placement.startTicks >= ticks ||
                         (placement.hasDuration &&
                          (placement.durationTicks < 1 || placement.durationTicks > ticks - placement.startTicks));
    if (outside)
        return textEditRevertedReason (textAnchorOutOfBounds (bar, interval.kind));

    interval.isPinned = true;
    interval.pinnedStart = c.timeline.sampleAtBarTick (bar, placement.startTicks);
    if (placement.hasDuration)
    {
        interval.hasPinnedDuration = true;
        interval.pinnedDuration = c.timeline.tickSpanSamples (bar, placement.startTicks, placement.durationTicks);
        // A pinned length overrides the source worked out before; a pinned start alone leaves it
        // as it was.
        interval.source = CueStretchSource::endpointCustom;
    }
    return {};
}

// The bar's automatic step, remembered with what decided it when the context keeps steps: an unmute brings
// a bar back to a state the analysis already searched.
int autoRateStepOf (const CueEditContext& c, int bar, const std::vector<const CueEvent*>& spoken,
                    const BarCueOverride* override)
{
    // The cues are not part of the lookup, because they follow from the plan in the key together
    // with the bar and its override.
    if (c.kept != nullptr)
        if (const auto known = c.kept->findStep (c.stepKey, bar, override))
            return *known;
    const auto step = chooseAutoRateStep (spoken, c.timeline, bar, override, c.globalRateStep, c.voice.getLibrary (),
                                          editLimits (), c.voice.getContext (), c.voice.getLengths ());
    if (c.kept != nullptr)
        c.kept->rememberStep (c.stepKey, bar, override, step);
    return step;
}

// Lays the bar's cues (overrides already applied) out as the renderer would; empty text when it fits.
juce::String validateCueOverrideEdit (const CueEditContext& c, int bar, const std::vector<CueEvent>& barCues,
                                      const std::vector<BarCueOverride>& candidates)
{
    const auto* override = findBarOverride (candidates, bar);
    const auto [start, end] = barBounds (c.timeline, bar);

    // A bar that speaks nothing (all its cues muted) has no step to choose and nothing to measure.
    std::vector<const CueEvent*> pointers;
    for (const auto& cue : barCues)
        if (cue.enabled && !cue.atomIds.empty ())
            pointers.push_back (&cue);
    // The 0 is a placeholder that no cue reads, since the loop below skips the same silent cues.
    const auto autoStep = pointers.empty () ? 0 : autoRateStepOf (c, bar, pointers, override);

    std::vector<CueInterval> intervals;
    for (const auto& cue : barCues)
    {
        if (!cue.enabled || cue.atomIds.empty ())
            continue;
        const auto step = cueRateStep (c, override, cue.kind, autoStep);
        juce::String error;
        // The length is measured at the step the cue will be spoken at, so the step has to be
        // settled first.
        const auto length = c.voice.measure (cue, step, error);
        if (length < 1)
            return error.isNotEmpty () ? error : textCueDurationUnmeasurable ();

        const auto stretch = cueStretch (c, cue, override, bar, length, step, autoStep);
        CueInterval interval;
        interval.kind = cue.kind;
        interval.preferredStart = cue.startSample;
        interval.naturalLength = length;
        interval.ratio = stretch.ratio;
        interval.source = stretch.source;
        if (const auto placement = override != nullptr ? override->placementFor (cue.kind) : std::nullopt)
            if (auto refusal = pinPlacement (c, interval, *placement, bar); refusal.isNotEmpty ())
                return refusal;
        intervals.push_back (interval);
    }

    // Preferred positions must be set before solving, and they need the complete list of
    // intervals.
    setPreferredCuePositions (intervals, c.timeline, bar, start, end);
    const auto solution = solveBarCueLayout (bar, start, end, intervals, c.guard);
    juce::String message;
    // A solution must also pass the separate check of its intervals with the same guard. When the
    // solver itself fails, that check is skipped and the solver's own error becomes the text.
    if (solution.solved && validateSolvedIntervals (solution, start, end, c.guard, message))
        return {};
    return textEditRevertedReason (message.isNotEmpty () ? message : solution.error);
}

std::vector<CueEvent> cuesOfBar (const std::vector<CueEvent>& cues, int bar)
{
    std::vector<CueEvent> result;
    for (const auto& cue : cues)
        if (cue.bar == bar)
            result.push_back (cue);
    return result;
}
} // namespace

// Gathers what a step search depends on besides the bar and its override: the timeline's change
// count and rate, the plan settings, the voice's lengths and the global step. A remembered step is
// thus filed under the conditions it was found in.
FineTuneStepKey QuillbeatAudioProcessor::currentFineTuneStepKey ()
{
    const juce::ScopedLock sl (stateLock);
    SpokenCueSettings spoken;
    int32_t rateStep = kAutomaticRateStep;
    copySpokenSettings (spoken, rateStep);
    const auto rate = recordedTimeline.sampleRate;
    return {{recordedTimelineChanges, rate, cuePlanSettingsOf (spoken)},
            fineTuneVoice.lengthsFor (getSpeechPackFile (), spoken.speechVoicePack, rate),
            rateStep};
}

// Both values are copied under one hold of outputLock, the lock writeRateStep writes under, so
// they belong to the same moment.
void QuillbeatAudioProcessor::copySpokenSettings (SpokenCueSettings& spoken, int32_t& rateStep)
{
    const juce::ScopedLock ol (outputLock);
    spoken = settings;
    rateStep = settings.announceRateStep;
}

// Returns an empty text once the edit is accepted, or the refusal to show. Overrides are changed
// after the check has passed, so a refused edit leaves the stored list and the rendered track
// alone.
juce::String QuillbeatAudioProcessor::applyCueOverrideEdit (BarCueOverride edit)
{
    const juce::ScopedLock sl (stateLock);
    if (isGenerating ())
        return textGenerationBlocksFineTune ();
    if (!isTimelineValid (recordedTimeline) || edit.bar < 1)
        return textTimelineUnavailableForEdit ();

    const ProjectTimeline timeline = recordedTimeline;
    SpokenCueSettings spoken;
    int32_t rateStep = kAutomaticRateStep;
    copySpokenSettings (spoken, rateStep);

    auto candidates = cueOverrides;
    upsertCueOverride (candidates, edit);
    // The voice has to be prepared for this pack and rate before validation measures any cue.
    if (!fineTuneVoice.prepare (getSpeechPackFile (), spoken.speechVoicePack, timeline.sampleRate))
        return textCueDurationUnmeasurable ();

    const auto plan = cuePlanSettingsOf (spoken);
    const auto cues = makeCuePlan (timeline, plan, candidates);

    // A single edit searches its bar's step afresh: the remembered steps of the batches are checked against it.
    const FineTuneStepKey stepKey;
    const CueEditContext context{timeline, rateStep, fineTuneVoice, guardSamples (timeline.sampleRate),
                                 nullptr,  stepKey};
    if (auto refusal = validateCueOverrideEdit (context, edit.bar, cuesOfBar (cues, edit.bar), candidates);
        refusal.isNotEmpty ())
        return refusal;
    storeCueOverride (edit);
    return {};
}

// The accepted flags and messages line up with the edits by index. If the first edit is refused
// the whole batch is: of three edits, all three count as rejected and nothing is stored. If the
// second is refused, the other two can still go in.
CueEditBatchResult QuillbeatAudioProcessor::applyCueOverrideBatch (std::vector<BarCueOverride> edits)
{
    const juce::ScopedLock sl (stateLock);
    CueEditBatchResult result;
    const auto count = static_cast<int32_t> (edits.size ());
    result.accepted.assign (edits.size (), false);
    result.messages.assign (edits.size (), {});
    if (edits.empty ())
        return result;

    const auto refuseAll = [&] (const juce::String& text)
    {
        result.message = text;
        result.rejectedCount = count;
        return result;
    };
    if (isGenerating ())
        return refuseAll (textGenerationBlocksFineTune ());
    if (!isTimelineValid (recordedTimeline))
        return refuseAll (textTimelineUnavailableForEdit ());

    // The published copy: indexed once per timeline, so every bar's lookups are searches, not scans.
    const auto published = currentPublishedTimeline ().timeline;
    const ProjectTimeline& timeline = *published;
    SpokenCueSettings spoken;
    int32_t rateStep = kAutomaticRateStep;
    copySpokenSettings (spoken, rateStep);
    if (!fineTuneVoice.prepare (getSpeechPackFile (), spoken.speechVoicePack, timeline.sampleRate))
        return refuseAll (textCueDurationUnmeasurable ());

    // The plan without overrides, kept between batches; each edit applies itself to its own bar's cues.
    const auto plan = cuePlanSettingsOf (spoken);
    const auto stepKey = currentFineTuneStepKey ();
    // Held in a local because byBar refers into it for the rest of the call.
    const auto planned = fineTunePlan.cuesFor (stepKey.plan, timeline);
    const auto& byBar = *planned;
    const CueEditContext context{timeline,      rateStep, fineTuneVoice, guardSamples (timeline.sampleRate),
                                 &fineTunePlan, stepKey};

    // A bar's layout reads that bar's override alone, so each entry is checked against itself instead of
    // against a copy of every override: a batch over a whole song stays linear.
    std::vector<BarCueOverride> acceptedEdits; // the latest accepted entry of each bar
    std::unordered_map<int32_t, size_t> acceptedByBar;
    acceptedByBar.reserve (edits.size ());
    for (size_t i = 0; i < edits.size (); ++i)
    {
        const auto& edit = edits[i];
        std::vector<BarCueOverride> candidates;
        if (!edit.isEmpty ())
            candidates.push_back (edit);
        juce::String refusal;
        // The plan is indexed by bar number, so slot 0 is no valid target. Testing for bars below
        // 1 first keeps a negative number out of the unsigned comparison.
        if (edit.bar < 1 || static_cast<size_t> (edit.bar) >= byBar.size () || byBar[(size_t)edit.bar].empty ())
            refusal = textTimelineUnavailableForEdit ();
        else if (candidates.empty ()) // nothing to apply: the planned cues as they stand
            refusal = validateCueOverrideEdit (context, edit.bar, byBar[(size_t)edit.bar], candidates);
        else
            refusal = validateCueOverrideEdit (context, edit.bar,
                                               applyOverridesToCues (byBar[(size_t)edit.bar], candidates, timeline,
                                                                     plan.readingMode, plan.barCues, plan.language),
                                               candidates);

        if (refusal.isEmpty ())
        {
            // A later accepted edit of a bar takes the place of the earlier one, while a refused
            // one leaves it standing. Two accepted edits of bar 4 count as two but store one
            // entry, which gives the merge the distinct bars it needs.
            if (const auto known = acceptedByBar.find (edit.bar); known != acceptedByBar.end ())
                acceptedEdits[known->second] = edit;
            else
            {
                acceptedByBar.emplace (edit.bar, acceptedEdits.size ());
                acceptedEdits.push_back (edit);
            }
            result.accepted[i] = true;
            ++result.acceptedCount;
            continue;
        }
        if (i == 0)
        {
            result.messages[i] = refusal;
            result.acceptedCount = 0;
            return refuseAll (refusal);
        }
        result.messages[i] = refusal;
        ++result.rejectedCount;
    }

    if (result.acceptedCount > 0)
    {
        // Merging once after the loop means one invalidation and one analysis, however many edits
        // were accepted.
        cueOverrides = mergeCueOverrides (cueOverrides, acceptedEdits, acceptedByBar);
        // An accepted edit leaves the automatic layout within this one invalidation.
        fineTuneAutoOptimize = false;
        invalidateOutputAndRefresh ();
        scheduleCuePlanAnalysis ();
    }
    return result;
}

// A bar without an entry gets an empty override that carries its number, so the result can be
// edited and handed back.
BarCueOverride QuillbeatAudioProcessor::getBarCueOverride (int bar)
{
    const juce::ScopedLock sl (stateLock);
    for (const auto& entry : cueOverrides)
        if (entry.bar == bar)
            return entry;
    BarCueOverride empty;
    empty.bar = bar;
    return empty;
}

// Answers in the order asked, one result per requested bar, repeats included. The index makes this
// one pass over the overrides instead of a scan for every bar.
std::vector<BarCueOverride> QuillbeatAudioProcessor::getBarCueOverrides (const std::vector<int32_t>& bars)
{
    const juce::ScopedLock sl (stateLock);
    // The first entry of each bar, as getBarCueOverride finds it.
    std::unordered_map<int32_t, const BarCueOverride*> firstOfBar;
    firstOfBar.reserve (cueOverrides.size ());
    // emplace leaves an existing key alone, which is what keeps the first entry. The pointers stay
    // valid because the list does not change while stateLock is held.
    for (const auto& entry : cueOverrides)
        firstOfBar.emplace (entry.bar, &entry);
    std::vector<BarCueOverride> found;
    found.reserve (bars.size ());
    for (const auto bar : bars)
    {
        if (const auto entry = firstOfBar.find (bar); entry != firstOfBar.end ())
            found.push_back (*entry->second);
        else
        {
            found.emplace_back ();
            found.back ().bar = bar;
        }
    }
    return found;
}

void QuillbeatAudioProcessor::storeCueOverride (const BarCueOverride& edit)
{
    const juce::ScopedLock sl (stateLock);
    if (isGenerating ())
        return;
    const auto entry =
        std::find_if (cueOverrides.begin (), cueOverrides.end (), [&] (const auto& o) { return o.bar == edit.bar; });
    // Erasing an absent entry or storing an equal one changes nothing, so the rendered track is
    // kept.
    if (edit.isEmpty () ? entry == cueOverrides.end () : (entry != cueOverrides.end () && *entry == edit))
        return;
    upsertCueOverride (cueOverrides, edit);
    invalidateOutputAndRefresh ();
    scheduleCuePlanAnalysis ();
}

// The settings and the status change together under outputLock. The mirror follows, letting the
// step be read without that lock, as the window's snapshot does.
void QuillbeatAudioProcessor::writeRateStep (int step)
{
    {
        const juce::ScopedLock ol (outputLock);
        settings.announceRateStep = step;
        status.announceRateStep = step;
    }
    rateStepMirror = step;
}

juce::String QuillbeatAudioProcessor::clearAllCueOverrides ()
{
    const juce::ScopedLock sl (stateLock);
    // Compared before anything is reset, since afterwards there would be no difference left to
    // see. The analysis is scheduled even when nothing changed.
    const bool changes =
        !cueOverrides.empty () || !fineTuneAutoOptimize || rateStepMirror.load () != kAutomaticRateStep;
    cueOverrides.clear ();
    fineTuneAutoOptimize = true;
    writeRateStep (kAutomaticRateStep);
    if (changes)
        invalidateOutputAndRefresh ();
    scheduleCuePlanAnalysis ();
    return {};
}

// Reset all: back to the automatic layout wherever the global rate step is automatic. With no override and
// the flag already right there is nothing to reset, and the rendered track stays.
void QuillbeatAudioProcessor::resetCueOverrides ()
{
    const juce::ScopedLock sl (stateLock);
    // With the global step fixed at 3, the overrides go and the flag ends up false, but the step
    // stays 3.
    const bool automatic = rateStepMirror.load () == kAutomaticRateStep;
    if (isGenerating () || (cueOverrides.empty () && fineTuneAutoOptimize == automatic))
        return;
    cueOverrides.clear ();
    fineTuneAutoOptimize = automatic;
    invalidateOutputAndRefresh ();
    scheduleCuePlanAnalysis ();
}

// Turning it on drops all overrides and sets the rate step to automatic. Turning it off clears the
// flag alone and keeps both.
juce::String QuillbeatAudioProcessor::setFineTuneAutoOptimize (bool on)
{
    const juce::ScopedLock sl (stateLock);
    if (on)
        return clearAllCueOverrides ();
    if (fineTuneAutoOptimize)
    {
        fineTuneAutoOptimize = false;
        invalidateOutputAndRefresh ();
    }
    return {};
}

void QuillbeatAudioProcessor::refreshCuePlanIfAutoOptimized ()
{
    const juce::ScopedLock sl (stateLock);
    if (fineTuneAutoOptimize)
        scheduleCuePlanAnalysis ();
}

// Choosing automatic also clears the bar overrides; a fixed step keeps them and ends
// auto-optimise.
void QuillbeatAudioProcessor::setAnnounceRateStep (int step)
{
    const juce::ScopedLock sl (stateLock);
    if (step == kAutomaticRateStep)
    {
        clearAllCueOverrides ();
        return;
    }
    // Clamped before the comparison, so asking for 9 when 5 is already set counts as no change.
    step = std::clamp (step, 0, kFastestRateStep);
    if (step == settings.announceRateStep && !fineTuneAutoOptimize)
        return;
    writeRateStep (step);
    fineTuneAutoOptimize = false;
    invalidateOutputAndRefresh ();
    scheduleCuePlanAnalysis ();
}
} // namespace quillbeat
