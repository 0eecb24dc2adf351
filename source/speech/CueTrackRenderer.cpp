/*
 * Renders the planned cues of a song into one WAV file. The cue list is checked, cut into bars and
 * given to a queue, which prepares each bar through renderBarCues: clips are assembled, laid out
 * in the bar by the solver and stretched into their slots. The finished bars are written one after
 * another to a temporary file, which is verified and then replaces the target. renderBarCues can
 * also mix straight into a caller's buffer when no placer is set. Cue outcomes travel as events
 * beside the audio and are copied into the report when their bar is written.
 */
#include "speech/CueTrackRenderer.h"

#include "common/FileReplace.h"
#include "common/SystemErrorText.h"
#include "common/UiTexts.h"
#include "speech/AutoRateStep.h"
#include "speech/CancelCheck.h"
#include "speech/ClipShaping.h"
#include "speech/CueClipAssembly.h"
#include "speech/CueLengthMeasure.h"
#include "speech/CueWavWriter.h"
#include "speech/PreparedBarQueue.h"
#include "speech/StretchedCueLevel.h"
#include "timeline/CueLayoutSolver.h"
#include "timeline/CueStretchRatios.h"
#include "timeline/RateGrid.h"
#include "timeline/SpeechAtomIds.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

namespace quillbeat
{
namespace
{
// Applied once on either way out: by placeSolvedInterval before a placer gets the clip, or by
// mixScaledInto while mixing.
constexpr double kCueGain = 0.9;
// The int32 maximum, because a slot length is later cast to int for the audio buffers.
constexpr std::int64_t kMaxSlotSamples = 2'147'483'647;
constexpr double kGuardMs = 4.0;
constexpr double kCueFadeInMs = 4.0;
constexpr double kCueFadeOutMs = 8.0;
const char* const kCueAtomBudgetText = "resource_limit: cue exceeds maxAtomsPerCue";

juce::String barMessage (std::int32_t bar, const char* what)
{
    return "Bar " + juce::String (bar) + ": " + what;
}

// The kinds of a bar are unique once hasValidKinds has passed, so the first match is the right
// one. Gives null when the caller tracks no events, so callers test the result.
CueRenderEvent* eventOfKind (const std::vector<CueRenderEvent*>& events, std::int32_t kind)
{
    for (auto* event : events)
        if (event != nullptr && event->kind == kind)
            return event;
    return nullptr;
}

// A cue with its assembled, still unstretched clip. The cue pointer refers to the caller's cue,
// which must outlive this entry.
struct PreparedCue
{
    const CueEvent* cue = nullptr;
    juce::AudioBuffer<float> clip;
    int rateStep = 0;
};

// Start inclusive, end exclusive.
struct CueRegion
{
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// The span in which the bar's cues may sound: from its first beat to the next bar or the first
// tempo change, whichever comes earlier. A bar window can narrow it but not widen it. With a bar
// of 96000 to 192000, a tempo change at 168000 and a window of 100000 to 180000, the region is
// 100000 to 168000. It can come out empty, which renderBarCues rejects.
CueRegion cueRegion (const ProjectTimeline& timeline, std::int32_t bar)
{
    CueRegion region;
    region.start = timeline.sampleAt (bar, 1.0);
    const auto next = bar < timeline.totalBars ? timeline.sampleAt (bar + 1, 1.0) : timeline.totalSamples;
    // The last bar has no following bar to ask for, so the end of the timeline closes it.
    region.end = std::min (timeline.firstTempoChangeSample (bar), next);
    if (const auto window = timeline.barWindows.find (bar); window != timeline.barWindows.end ())
    {
        region.start = std::max (region.start, window->second.startSample);
        region.end = std::min (region.end, window->second.endSample);
    }
    return region;
}

// Allows at most one cue of each kind 0, 1 and 2. Disabled cues count too, so a disabled and an
// enabled cue of the same kind still make the bar invalid.
bool hasValidKinds (const std::vector<const CueEvent*>& barCues)
{
    bool seen[3] = {false, false, false};
    for (const auto* cue : barCues)
    {
        if (cue == nullptr)
            continue;
        // The range tests come first and keep the index inside the array.
        if (cue->kind < 0 || cue->kind > 2 || seen[cue->kind])
            return false;
        seen[cue->kind] = true;
    }
    return true;
}

bool anyEnabled (const std::vector<const CueEvent*>& barCues)
{
    return std::any_of (barCues.begin (), barCues.end (),
                        [] (const CueEvent* c) { return c != nullptr && c->enabled; });
}

// Fails early on a cue that cannot be voiced, before the rate step is chosen.
bool measureBarCues (CueRenderContext& context, const std::vector<const CueEvent*>& barCues, juce::String& error,
                     const BarCueRenderOptions& options)
{
    for (const auto* cue : barCues)
    {
        if (cue == nullptr || !cue->enabled)
            continue;
        // Measured at step 0, before a step is known. The prepared clips stay in the context's
        // cache, where the later assembly can find them.
        if (measureCueAudioLength (context, *cue, 0, error, options.shouldCancel, options.limits) >= 1)
            continue;
        // A cancel also measures as 0 but must leave the error empty, so that the caller can tell
        // it from a failure.
        if (error.isEmpty () && !isCancelled (options.shouldCancel))
            error = textCannotSynthesizeCue (cue->spokenText);
        return false;
    }
    return true;
}

// Chooses how fast one cue is spoken. A manual stretch is returned untouched; otherwise the ratio
// is raised to what the cue's own place in the bar needs and then fitted to the grid.
CueStretch cueStretch (const ProjectTimeline& timeline, std::int32_t bar, const CueEvent& cue, std::int64_t length,
                       int step, int autoStep, const BarCueRenderOptions& options)
{
    auto stretch = effectiveStretch (options.rateStep, options.override, cue.kind, autoStep);
    if (options.override != nullptr && isManualStretch (*options.override, cue.kind))
        return stretch;
    const auto natural = naturalStretchRatio (cue, timeline, bar, length, CueLayoutLimits{});
    // The fit starts from the larger of the two ratios: with a natural ratio of 1.08 and a chosen
    // one of 1.0, it is asked for 1.08.
    const auto fitted = gridFitRatio (timeline, bar, length, std::max (natural, stretch.ratio), step);
    // The ratio counts as automatic once it is faster than the rate step alone gives. The small
    // tolerance keeps a rounding difference from changing the source.
    if (fitted > rateStepSpeakingFactor (step) + 1e-6)
        stretch.source = CueStretchSource::automatic;
    stretch.ratio = fitted;
    return stretch;
}

// The solver's view of one prepared cue, with the override's pinned placement when there is one.
bool makeInterval (CueInterval& interval, const ProjectTimeline& timeline, std::int32_t bar, const CueRegion& region,
                   const PreparedCue& prepared, const CueStretch& stretch, const BarCueRenderOptions& options,
                   juce::String& error)
{
    const auto& cue = *prepared.cue;
    interval.kind = cue.kind;
    // Needs a region that is not empty, which renderBarCues has checked, since std::clamp is
    // undefined when the lower bound exceeds the upper. The end is exclusive: for a region of
    // 96000 to 192000, a cue at 200000 is moved to 191999.
    interval.preferredStart = std::clamp (cue.startSample, region.start, region.end - 1);
    interval.naturalLength = prepared.clip.getNumSamples ();
    interval.ratio = stretch.ratio;
    interval.source = stretch.source;
    if (options.override == nullptr)
        return true;
    const auto placement = options.override->placementFor (cue.kind);
    if (!placement.has_value ())
        return true;
    // Checked before the ticks are turned into samples, so a placement outside the bar ends in an
    // error and is not moved.
    if (!timeline.isPlacementInsideBar (bar, *placement))
    {
        error = textAnchorOutOfBounds (bar, cue.kind);
        return false;
    }
    interval.isPinned = true;
    interval.pinnedStart = timeline.sampleAtBarTick (bar, placement->startTicks);
    // Without a duration just the start is pinned, and the length still follows from the ratio.
    // With one, the length comes from the placement, which is why the source changes as well.
    if (placement->hasDuration)
    {
        interval.hasPinnedDuration = true;
        interval.pinnedDuration = timeline.tickSpanSamples (bar, placement->startTicks, placement->durationTicks);
        interval.source = CueStretchSource::endpointCustom;
    }
    return true;
}

// Fills prepared and intervals with one entry per enabled cue, in the order of barCues. False with
// an empty error means cancelled; the first cue that fails ends the bar.
bool prepareBarCues (std::vector<PreparedCue>& prepared, std::vector<CueInterval>& intervals,
                     const ProjectTimeline& timeline, std::int32_t bar, const CueRegion& region,
                     const std::vector<const CueEvent*>& barCues, CueRenderContext& context, int autoStep,
                     juce::String& error, const BarCueRenderOptions& options)
{
    for (const auto* cue : barCues)
    {
        if (isCancelled (options.shouldCancel))
            return false;
        if (cue == nullptr || !cue->enabled)
            continue;
        if (cue->atomIds.empty ())
        {
            error = textCannotSynthesizeCue (cue->spokenText);
            return false;
        }
        PreparedCue entry;
        entry.cue = cue;
        // The step is settled per kind, so cues of one bar can be spoken at different steps.
        entry.rateStep = effectiveRateStep (options.rateStep, options.override, cue->kind, autoStep);
        error.clear ();
        context.clipCache.bindLibrary (*context.library);
        entry.clip = assembleCueAudio (*cue, *context.library, context.sampleRate, entry.rateStep, error,
                                       options.shouldCancel, options.limits, &context.clipCache);
        if (entry.clip.getNumSamples () == 0)
        {
            if (error.isEmpty () && !isCancelled (options.shouldCancel))
                error = barMessage (bar, "cue has no renderable audio");
            return false;
        }
        const auto length = static_cast<std::int64_t> (entry.clip.getNumSamples ());
        const auto stretch = cueStretch (timeline, bar, *cue, length, entry.rateStep, autoStep, options);
        CueInterval interval;
        if (!makeInterval (interval, timeline, bar, region, entry, stretch, options, error))
            return false;
        // Recorded before the layout is solved, so the report shows the natural length even for a
        // cue that is not placed later.
        if (auto* event = eventOfKind (options.barEvents, cue->kind))
        {
            event->naturalDurationSamples = length;
            event->effectiveRateStep = entry.rateStep;
        }
        intervals.push_back (interval);
        // Moved last, as the interval and the event above still read the entry.
        prepared.push_back (std::move (entry));
    }
    return true;
}

// Looks at channel 0, the one that mixScaledInto reads. The clip must have a channel; isAudible is
// asked first and refuses one without.
bool hasNonFinite (const juce::AudioBuffer<float>& clip)
{
    const auto* samples = clip.getReadPointer (0);
    for (int i = 0; i < clip.getNumSamples (); ++i)
        if (!std::isfinite (samples[i]))
            return true;
    return false;
}

// A clip shorter than its slot counts as a failure too, as the slot could not be filled. One
// nonzero sample in one channel is enough to pass.
bool isAudible (const juce::AudioBuffer<float>& clip, std::int64_t length)
{
    if (clip.hasBeenCleared () || clip.getNumSamples () < length)
        return false;
    for (int channel = 0; channel < clip.getNumChannels (); ++channel)
        if (clip.getMagnitude (channel, 0, clip.getNumSamples ()) > 0.0f)
            return true;
    return false;
}

// Stretches one prepared clip into its solved slot and places it. False with error set on failure.
bool placeSolvedInterval (juce::AudioBuffer<float>& barBuffer, const ProjectTimeline& timeline, std::int32_t bar,
                          const SolvedCueInterval& solved, const PreparedCue& prepared, TimeStretcher& stretcher,
                          juce::String& error, const BarCueRenderOptions& options)
{
    auto* event = eventOfKind (options.barEvents, solved.kind);
    // Set before the checks, so that a cue which fails below still shows where it was meant to go.
    if (event != nullptr)
    {
        event->solvedStartSample = solved.start;
        event->stretchRatio = solved.ratio;
    }
    const auto length = solved.end - solved.start;
    if (length < 1 || length > kMaxSlotSamples)
    {
        error = barMessage (bar, "solved cue interval is empty");
        return false;
    }
    if (options.limits != nullptr && length > options.limits->maxClipSamples)
    {
        error = "resource_limit: stretched cue exceeds maxClipSamples";
        return false;
    }
    if (isCancelled (options.shouldCancel))
        return false;

    const auto clipLength = static_cast<double> (prepared.clip.getNumSamples ());
    // The ratio is source length over slot length: a clip of 48000 samples for a slot of 40000 is
    // played 1.2 times as fast, and a ratio below 1 slows it down.
    auto stretched = stretcher.stretch (prepared.clip, clipLength / static_cast<double> (length), options.shouldCancel);
    if (stretched.getNumSamples () == 0)
        return false; // cancelled while stretching
    // Makes up for a stretcher result that is some samples off, because the slot must be filled
    // exactly for the comparison with placed below.
    if (stretched.getNumSamples () != length)
        stretched = fitToLength (stretched, static_cast<int> (length));
    // The level is restored before the fades, which would otherwise lower the level being
    // measured. The fades come after the length is final, so that they sit on the real ends of the
    // clip and a trim cannot cut them off.
    restoreStretchedLevel (stretched, activeRms (prepared.clip, timeline.sampleRate), timeline.sampleRate);
    applyFadeIn (stretched, timeline.sampleRate, kCueFadeInMs);
    applyFadeOut (stretched, timeline.sampleRate, kCueFadeOutMs);

    // Turns the timeline position into one relative to the output's origin. With an origin of
    // 96000, a cue solved at 100000 goes to offset 4000.
    const auto offset = solved.start - options.originSample;
    // The end is compared with the buffer just when the clip is mixed into it; with a placer the
    // buffer may be empty.
    if (offset < 0 || (!options.placer && solved.end - options.originSample > barBuffer.getNumSamples ()))
    {
        error = barMessage (bar, "solved cue interval exceeds render buffer");
        return false;
    }
    if (!isAudible (stretched, length))
    {
        error = "Rendered cue has no audible samples";
        return false;
    }
    if (hasNonFinite (stretched))
    {
        error = "Rendered cue contains non-finite samples";
        return false;
    }
    // Raised before the clip is handed over, because the placer in prepareBar stores this value
    // together with the clip.
    if (options.report != nullptr)
        options.report->longestPlacedCueSamples = std::max (options.report->longestPlacedCueSamples, length);

    std::int64_t placed = 0;
    if (options.placer)
    {
        stretched.applyGain (0, 0, stretched.getNumSamples (), static_cast<float> (kCueGain));
        // The placer may move the audio out of the clip, so the count is taken from length and not
        // from the buffer afterwards.
        placed = options.placer (stretched, offset) ? length : 0;
    }
    else
        placed = mixScaledInto (barBuffer, stretched, offset, static_cast<std::int32_t> (length));

    if (placed != length)
    {
        // The writer stops at a cancel without a message, and a cancel has none.
        if (error.isEmpty () && !isCancelled (options.shouldCancel))
            error = "Rendered cue was truncated during mixing";
        return false;
    }
    // Marked as emitted after the hand-over, so that a copy of the events taken inside the placer
    // still shows this cue as pending.
    if (event != nullptr)
    {
        event->actualStartSample = solved.start;
        event->endSample = solved.start + length;
        event->status = CueRenderStatus::emitted;
        // Compares with the cue's own start, before any clamping: a cue planned at 200000 but held
        // at 191999 by its region is reported as a layout adjustment.
        event->reason = solved.start == event->preferredStartSample ? "preferred_position" : "layout_adjustment";
    }
    return true;
}

// Marks the previews the solver dropped, then places the solved cues. Stops at the first failure;
// cues placed before it stay placed.
bool placeSolution (juce::AudioBuffer<float>& barBuffer, const ProjectTimeline& timeline, std::int32_t bar,
                    const BarLayoutSolution& solution, const std::vector<PreparedCue>& prepared,
                    TimeStretcher& stretcher, juce::String& error, const BarCueRenderOptions& options)
{
    const std::pair<std::int32_t, bool> dropped[] = {{CueKind::Tempo, solution.tempoPreviewDropped},
                                                     {CueKind::TimeSig, solution.timeSigPreviewDropped}};
    for (const auto& [kind, wasDropped] : dropped)
        if (auto* event = eventOfKind (options.barEvents, kind); wasDropped && event != nullptr)
        {
            event->status = CueRenderStatus::unfit;
            event->reason = "preview_omitted_to_fit_bar";
        }

    auto intervals = solution.intervals;
    // Placed by start time, since the track file is filled from front to back and the solver's
    // order is not relied on.
    std::stable_sort (intervals.begin (), intervals.end (), [] (auto& a, auto& b) { return a.start < b.start; });
    for (const auto& solved : intervals)
    {
        // Solved intervals carry no pointer to their clip. The kind is enough to find it, as it is
        // unique within a bar.
        const auto match = std::find_if (prepared.begin (), prepared.end (),
                                         [&] (const PreparedCue& p) { return p.cue->kind == solved.kind; });
        if (match == prepared.end ())
        {
            error = barMessage (bar, "solved cue has no prepared audio");
            return false;
        }
        if (!placeSolvedInterval (barBuffer, timeline, bar, solved, *match, stretcher, error, options))
            return false;
    }
    return true;
}

// Decides whether a bar without a layout is a result or an error. It is accepted as unfit, and the
// track goes on, when the cues lack room, none of them is pinned and the caller takes the unfit
// flag. A pinned cue makes it an error, because the chosen placement cannot be kept.
bool handleUnsolved (const BarLayoutSolution& solution, const std::vector<CueInterval>& intervals, juce::String& error,
                     const BarCueRenderOptions& options)
{
    const auto anyPinned = std::any_of (intervals.begin (), intervals.end (),
                                        [] (const CueInterval& i) { return i.isPinned || i.hasPinnedDuration; });
    if (solution.status == CueLayoutStatus::doesNotFit && !anyPinned && options.unfit != nullptr)
    {
        *options.unfit = true;
        // Events that already have an outcome, such as excluded ones, keep it.
        for (auto* event : options.barEvents)
            if (event != nullptr && event->status == CueRenderStatus::pending)
            {
                event->status = CueRenderStatus::unfit;
                event->reason = "insufficient_time_at_max_rate";
            }
        return true;
    }
    error = solution.notice.isNotEmpty () ? solution.notice : solution.error;
    return false;
}

// ---- the track ----

// What escapes the render as an exception becomes its error (the temporary file is gone by then); when
// even that cannot be allocated, the error stays as it was.
void noteEscapedFailure (juce::String& error, const char* what) noexcept
{
    try
    {
        error = juce::String ("Render failed: ") + juce::String::fromUTF8 (what);
    }
    catch (...)
    {
    }
}

// The rate bound here is far above the budget: a timeline at 384000 Hz passes this test and is
// then refused by withinBudget with its own message. NaN and infinite rates stop here.
bool checkTimeline (const ProjectTimeline& timeline)
{
    return timeline.totalBars >= 1 && timeline.totalSamples >= 1 && std::isfinite (timeline.sampleRate) &&
           timeline.sampleRate > 0.0 && timeline.sampleRate <= kMaxTimelineSampleRate;
}

// The limits are inclusive. The sample budget of 2073600000 is 12 hours at 48000 Hz, or 3 hours at
// 192000 Hz.
bool withinBudget (const ProjectTimeline& timeline, const std::vector<CueEvent>& cues, const CueRenderLimits& limits)
{
    return timeline.totalSamples <= limits.maxTotalSamples &&
           static_cast<std::int64_t> (cues.size ()) <= limits.maxCues && timeline.sampleRate <= limits.maxSampleRate;
}

// The budget compares this sum of weights, not the number of atoms.
std::int64_t cueAtomWeight (const CueEvent& cue)
{
    std::int64_t weight = 0;
    for (const auto& atom : cue.atomIds)
        weight += atomWeight (atom);
    return weight;
}

// The list must be sorted by bar, with bars from 1 to totalBars and no kind twice in one bar. Bar
// 3 with kinds 0, 1 and 0 fails at the third cue, while kind 0 in bars 3 and 4 is fine. barSpans
// depends on this order.
bool checkCueList (const ProjectTimeline& timeline, const std::vector<CueEvent>& cues, juce::String& error)
{
    std::int32_t previousBar = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> seen;
    for (const auto& cue : cues)
    {
        const std::pair<std::int32_t, std::int32_t> key{cue.bar, cue.kind};
        const bool repeated = cue.bar == previousBar && std::find (seen.begin (), seen.end (), key) != seen.end ();
        if (cue.bar < 1 || cue.bar > timeline.totalBars || cue.bar < previousBar || repeated)
        {
            error = textInvalidAnnouncementAtBar (cue.bar);
            return false;
        }
        // Just the current bar's keys are kept, so the search above stays short in a long song.
        if (cue.bar != previousBar)
            seen.clear ();
        seen.push_back (key);
        previousBar = cue.bar;
    }
    return true;
}

// A cue too long to voice fails on its own (a saved text override, say); the rest of the track is rendered.
bool failCuesBeyondAtomBudget (const std::vector<CueEvent>& cues, CueRenderReport& report,
                               const CueRenderLimits& limits)
{
    bool any = false;
    // Events and cues share their index, as renderTrack makes one event per cue in list order.
    // With the limit of 128, a weight of 128 passes and 129 fails. Disabled cues are skipped and
    // stay excluded.
    for (size_t i = 0; i < cues.size (); ++i)
        if (cues[i].enabled && cueAtomWeight (cues[i]) > limits.maxAtomsPerCue)
        {
            report.events[i].status = CueRenderStatus::failed;
            report.events[i].reason = kCueAtomBudgetText;
            any = true;
        }
    return any;
}

// The cues of one bar: consecutive cues of the list with the same bar.
struct BarSpan
{
    std::size_t first = 0;
    std::size_t last = 0;
};

// Cues in bars 1, 1, 2, 5, 5, 5 give the spans 0 to 2, 2 to 3 and 3 to 6, with last exclusive.
// Bars without cues get no span. A list not sorted by bar would split a bar into several spans.
std::vector<BarSpan> barSpans (const std::vector<CueEvent>& cues)
{
    std::vector<BarSpan> spans;
    for (std::size_t first = 0; first < cues.size ();)
    {
        auto last = first;
        // Takes at least one cue, since the first one equals itself, so the outer loop moves on.
        while (last < cues.size () && cues[last].bar == cues[first].bar)
            ++last;
        spans.push_back ({first, last});
        first = last;
    }
    return spans;
}

// What every bar of one track render reads; nothing in it changes while bars are prepared.
struct TrackBars
{
    const ProjectTimeline& timeline;
    const std::vector<CueEvent>& cues;
    const std::vector<CueRenderEvent>& events; // the report's, read for the bars not yet written only
    const BarOverrideIndex& overrideByBar;
    const CueRenderLimits& limits;
    std::int32_t rateStep = -1;
};

// One bar's whole work but the writing: the stretched cues are kept for the writer, with the bar's events
// as they stood at each hand-over.
PreparedBar prepareBar (const TrackBars& track, const BarSpan& span, BarWorkspace& workspace,
                        const std::function<bool ()>& shouldCancel)
{
    PreparedBar prepared;
    prepared.bar = track.cues[span.first].bar;
    if (isCancelled (shouldCancel))
        return prepared;

    std::vector<const CueEvent*> barCues;
    // Leaves out the cues that failed the atom budget. eventIndices keeps the report position of
    // each copied event, so that storeEvents can put it back although some cues are missing.
    for (auto i = span.first; i < span.last; ++i)
        if (track.events[i].status != CueRenderStatus::failed)
        {
            barCues.push_back (&track.cues[i]);
            prepared.eventIndices.push_back (i);
            prepared.events.push_back (track.events[i]);
        }
    // Reorders the cues but not the events. That is fine, because events are looked up by kind and
    // not by position.
    sortBarCues (barCues);

    // Each bar counts into a report of its own and works on copies of its events, so the shared
    // report is changed just by the writing side.
    CueRenderReport barReport;
    BarCueRenderOptions options;
    options.shouldCancel = shouldCancel;
    options.rateStep = track.rateStep;
    if (const auto found = track.overrideByBar.find (prepared.bar); found != track.overrideByBar.end ())
        options.override = found->second;
    options.unfit = &prepared.unfit;
    options.limits = &track.limits;
    options.report = &barReport;
    // Taken once prepared.events is complete, as a later push_back could move the elements and
    // leave these pointers dangling.
    for (auto& event : prepared.events)
        options.barEvents.push_back (&event);
    options.placer = [&] (juce::AudioBuffer<float>& clip, std::int64_t start)
    {
        // The clip is moved out, not copied. The events are copied as they stand now, with this
        // cue still pending, and the longest cue already includes this one. Returning true means
        // accepted for writing; a refusal by the file shows up in writePreparedBar.
        prepared.placements.push_back ({std::move (clip), start, prepared.events, barReport.longestPlacedCueSamples});
        return true;
    };

    // Has no samples and stays untouched, because the placer takes the clips.
    juce::AudioBuffer<float> noBuffer;
    prepared.ok = renderBarCues (noBuffer, track.timeline, prepared.bar, barCues, workspace.context,
                                 workspace.stretcher, prepared.error, options);
    prepared.speechSamples = barReport.longestBarSpeechSamples;
    prepared.longestPlaced = barReport.longestPlacedCueSamples;
    return prepared;
}

// The events passed in are either the bar's final ones or a copy from one hand-over. Both have the
// same order and size as eventIndices.
void storeEvents (CueRenderReport& report, const PreparedBar& prepared, const std::vector<CueRenderEvent>& events)
{
    for (std::size_t i = 0; i < events.size (); ++i)
        report.events[prepared.eventIndices[i]] = events[i];
}

// Writes a prepared bar's cues in order and takes its outcome into the report, as if the bar had been
// rendered here: a cue the file refuses leaves the events as they were when it was handed over.
bool writePreparedBar (PreparedBar& prepared, CueTrackWriteState& state, CueRenderReport& report,
                       std::vector<std::int32_t>& unfitBars, juce::String& error,
                       const std::function<bool ()>& shouldCancel)
{
    // An exception from the preparation is thrown again here, in the writing call, where
    // renderCueTrack can catch it and turn it into the error text.
    if (prepared.failure != nullptr)
        std::rethrow_exception (prepared.failure);
    report.longestBarSpeechSamples = std::max (report.longestBarSpeechSamples, prepared.speechSamples);
    for (auto& placement : prepared.placements)
    {
        if (placeRenderedCue (state, placement.clip, placement.startSample))
        {
            // Frees the audio as soon as it is written, without waiting for the whole bar.
            placement.clip = {};
            continue;
        }
        // Puts back the state from before this cue: earlier cues of the bar stay emitted, while
        // this one is pending and becomes failed in finishRenderReport.
        storeEvents (report, prepared, placement.eventsBefore);
        report.longestPlacedCueSamples = std::max (report.longestPlacedCueSamples, placement.longestPlacedBefore);
        // The writer stops at a cancel without a message, and a cancel has none.
        if (error.isEmpty () && !isCancelled (shouldCancel))
            error = "Rendered cue was truncated during mixing";
        return false;
    }
    storeEvents (report, prepared, prepared.events);
    report.longestPlacedCueSamples = std::max (report.longestPlacedCueSamples, prepared.longestPlaced);
    // Tested after the placements, so cues that were finished before the bar failed are still
    // written and reported as emitted.
    if (!prepared.ok)
    {
        error = prepared.error;
        return false;
    }
    if (prepared.unfit)
        unfitBars.push_back (prepared.bar);
    return true;
}

// Runs the bars through the queue and writes each as it is handed out. The first bar that fails
// ends the track, and bars after it are not written.
bool renderBars (CueTrackWriteState& state, const ProjectTimeline& timeline, const std::vector<CueEvent>& cues,
                 SpeechAssetLibrary& library, juce::String& error, const std::function<bool ()>& shouldCancel,
                 std::int32_t rateStep, const std::vector<BarCueOverride>& overrides,
                 std::vector<std::int32_t>& unfitBars, CueRenderReport& report, const CueRenderLimits& limits,
                 const CueTrackRenderOptions& options)
{
    const auto overrideByBar = latestOverridesByBar (overrides);
    const auto spans = barSpans (cues);
    const TrackBars track{timeline, cues, report.events, overrideByBar, limits, rateStep};
    // Declared after track and spans, which its callback refers to, so it is destroyed before
    // them.
    PreparedBarQueue queue (
        spans.size (), options.workers, options.belowNormalPriority, library, timeline.sampleRate,
        [&track, &spans] (std::size_t index, BarWorkspace& workspace, const std::function<bool ()>& cancel)
        { return prepareBar (track, spans[index], workspace, cancel); },
        shouldCancel, options.windowBytes > 0 ? options.windowBytes : PreparedBarQueue::kDefaultWindowBytes);

    // One result is taken per span. Progress is told in bar numbers, not in spans: cues in bars 3
    // and 7 of a 10-bar song report 3 of 10 and then 7 of 10.
    for (std::size_t i = 0; i < spans.size (); ++i)
    {
        auto prepared = queue.next ();
        if (!writePreparedBar (prepared, state, report, unfitBars, error, shouldCancel))
            return false;
        if (options.onBarWritten)
            options.onBarWritten (prepared.bar, timeline.totalBars);
    }
    return true;
}

// Completes the temporary file, proves it whole and only then lets it take the target's place.
bool completeTrack (CueTrackWriteState& state, ReplacementFile& replacement, const ProjectTimeline& timeline,
                    juce::String& error, const std::function<bool ()>& shouldCancel, CueTrackDigest* digest)
{
    if (isCancelled (shouldCancel))
        return false;
    // Fills the rest of the track with silence after the last cue: with 480000 samples in total
    // and 450000 written, 30000 follow. A track without audible cues gets its whole length here.
    if (!writeSamplesChunked (state, state.silenceBlock, state.totalSamples - state.writtenSamples, true))
        return false;
    // The writer must let go of the file before it is read back, so that pending data and the
    // header are complete.
    state.writer.reset ();
    if (isCancelled (shouldCancel))
        return false;
    // Read into a local first, so the caller's digest changes just when the file has also taken
    // the target's place.
    CueTrackDigest read;
    if (!verifyRenderedWav (replacement.getFile (), timeline.totalSamples, wavHeaderSampleRate (timeline.sampleRate),
                            error, shouldCancel, digest != nullptr ? &read : nullptr))
        return false;
    if (!replacement.commit ())
    {
        error = textCannotCreateOutputFile ();
        return false;
    }
    if (digest != nullptr)
        *digest = read;
    return true;
}

// A write the file system refused (a full disk) is told as such, with the file it was for.
bool failWithWriteError (const ReplacementFile& replacement, juce::String& error)
{
    if (replacement.writeError () != 0)
        error = withSystemReason (textCannotCreateOutputFile () + ": " + replacement.getTarget ().getFullPathName (),
                                  replacement.writeError ());
    return false;
}

// The track is written beside the target and replaces it only when verified, so a failed render leaves
// the last good track in place.
bool openOutput (CueTrackWriteState& state, ReplacementFile& replacement, const ProjectTimeline& timeline,
                 const CueRenderLimits& limits, juce::String& error)
{
    // The target is tested before a stream is made, so an unusable path fails before audio is
    // prepared.
    if (!isReplaceablePath (replacement.getTarget ()) || !replacement.isOpen ())
    {
        error = textCannotCreateOutputFile ();
        return false;
    }
    auto stream = replacement.createOutputStream ();
    if (stream == nullptr)
    {
        error = textCannotCreateOutputFile ();
        return false;
    }
    if (openCueTrackWriter (state, std::move (stream), timeline.sampleRate, timeline.totalSamples, limits.blockSamples))
        return true;
    error = textCannotCreateAudioWriter ();
    return false;
}

// Goes from cheap checks to the costly work: the timeline, the budget and the cue list are tested
// before events are made, and the output is opened after that. True means that the file is
// complete and verified, not that each cue was emitted; single cues may still be failed or unfit
// in the report.
bool renderTrack (const juce::File& outputFile, const ProjectTimeline& timeline, const std::vector<CueEvent>& cues,
                  SpeechAssetLibrary& library, juce::String& error, const std::function<bool ()>& shouldCancel,
                  std::int32_t rateStep, const std::vector<BarCueOverride>& overrides,
                  std::vector<std::int32_t>& unfitBars, CueRenderReport& report, const CueTrackRenderOptions& options)
{
    const CueRenderLimits limits;
    if (!checkTimeline (timeline))
    {
        error = textInvalidTimeline ();
        return false;
    }
    if (!withinBudget (timeline, cues, limits))
    {
        error = "resource_limit: render exceeds output byte, sample, cue or scratch budget";
        return false;
    }
    if (!checkCueList (timeline, cues, error))
        return false;
    // Sized once: a vector grown by doubling held up to twice a long song's events, both copies at a move.
    report.events.reserve (cues.size ());
    // Made before the library check, so that a render refused there still lists its cues, which
    // finishRenderReport then marks as failed.
    for (const auto& cue : cues)
        report.events.push_back (makeCueRenderEvent (cue));
    const bool anyBeyondBudget = failCuesBeyondAtomBudget (cues, report, limits);
    if (!library.isLoaded ())
    {
        error = textSpeechLibraryNotReady ();
        return false;
    }
    if (isCancelled (shouldCancel))
        return false;

    CueTrackWriteState state;
    state.shouldCancel = shouldCancel;
    state.error = &error;
    ReplacementFile replacement (outputFile); // removed on every failure; the target is never touched then
    if (!openOutput (state, replacement, timeline, limits, error))
        return false;
    report.writeBlockSamples = state.blockSamples;

    // After a failure the write error is looked at first, as a full disk explains more than the
    // message of the cue it interrupted.
    if (!renderBars (state, timeline, cues, library, error, shouldCancel, rateStep, overrides, unfitBars, report,
                     limits, options))
        return failWithWriteError (replacement, error);

    const bool expectsCues = std::any_of (report.events.begin (), report.events.end (),
                                          [] (auto& e) { return e.status != CueRenderStatus::excluded; });
    const bool emittedAny = std::any_of (report.events.begin (), report.events.end (),
                                         [] (auto& e) { return e.status == CueRenderStatus::emitted; });
    // A track with nothing but disabled cues is valid and stays silent. When cues were expected
    // and none came out, the render fails before the target is replaced.
    if (expectsCues && !emittedAny)
    {
        error = anyBeyondBudget ? juce::String (kCueAtomBudgetText)
                                : textGenerationIncomplete (static_cast<int> (unfitBars.size ()));
        return false;
    }
    if (!completeTrack (state, replacement, timeline, error, shouldCancel, options.digest))
        return failWithWriteError (replacement, error);
    report.sampleCount = timeline.totalSamples;
    report.verified = true;
    return true;
}
} // namespace

// Sorts by order, then by kind: the pairs 1/2, 0/1 and 1/0 become 0/1, 1/0 and 1/2. Null entries
// go to the end, and two nulls compare as equal, which keeps the ordering valid for the sort.
void sortBarCues (std::vector<const CueEvent*>& barCues)
{
    std::stable_sort (barCues.begin (), barCues.end (),
                      [] (const CueEvent* a, const CueEvent* b)
                      {
                          if (a == nullptr || b == nullptr)
                              return a != nullptr && b == nullptr;
                          return std::tie (a->order, a->kind) < std::tie (b->order, b->kind);
                      });
}

// Adds the clip's channel 0 to the buffer's and returns how many samples were mixed, which can be
// fewer than asked. A count of 0 or less, or beyond the clip, means the whole clip. With a buffer
// of 1000, an offset of 900 and a clip of 200, 100 samples are mixed; the caller must compare the
// result to notice the cut.
std::int32_t mixScaledInto (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& clip, std::int64_t offset,
                            std::int32_t count)
{
    const auto clipLength = clip.getNumSamples ();
    const auto wanted = (count <= 0 || count > clipLength) ? clipLength : count;
    const auto room = static_cast<std::int64_t> (buffer.getNumSamples ()) - offset;
    const auto n = static_cast<std::int32_t> (std::min<std::int64_t> (room, wanted));
    if (n <= 0 || offset < 0 || buffer.getNumChannels () == 0 || clip.getNumChannels () == 0)
        return 0;
    buffer.addFrom (0, static_cast<int> (offset), clip, 0, 0, n, static_cast<float> (kCueGain));
    return n;
}

// Renders one bar from its cues to placed audio. The context needs a library and must run at the
// timeline's rate, because clips are assembled at the one and positioned by the other. True can
// also mean that the bar did not fit, in which case the unfit flag is set.
bool renderBarCues (juce::AudioBuffer<float>& barBuffer, const ProjectTimeline& timeline, std::int32_t bar,
                    const std::vector<const CueEvent*>& barCues, CueRenderContext& context, TimeStretcher& stretcher,
                    juce::String& error, const BarCueRenderOptions& options)
{
    if (!hasValidKinds (barCues))
    {
        error = textInvalidAnnouncementAtBar (bar);
        return false;
    }
    // A bar with nothing to say succeeds before its region is looked at, so an empty region does
    // no harm there.
    if (!anyEnabled (barCues))
        return true;

    const auto region = cueRegion (timeline, bar);
    // The space the solver is given as a guard: 4 ms are 192 samples at 48000 Hz and 176 at 44100
    // Hz.
    const auto guardSamples = std::max<std::int64_t> (0, std::llround (timeline.sampleRate * kGuardMs / 1000.0));
    if (region.end <= region.start)
    {
        error = textBarCueDoesNotFit (bar);
        return false;
    }
    if (options.limits != nullptr && !measureBarCues (context, barCues, error, options))
        return false;

    // One step is chosen for the whole bar before clips are assembled. The context is passed
    // along, so that the clips measured for the choice can be used again.
    const auto autoStep = chooseAutoRateStep (barCues, timeline, bar, options.override, options.rateStep,
                                              *context.library, CueLayoutLimits{}, &context);
    std::vector<PreparedCue> prepared;
    std::vector<CueInterval> intervals;
    if (!prepareBarCues (prepared, intervals, timeline, bar, region, barCues, context, autoStep, error, options))
        return false;

    // Counts the unstretched clips at their chosen steps, before the layout, so a bar that turns
    // out not to fit is included.
    if (options.report != nullptr)
    {
        std::int64_t speech = 0;
        for (const auto& p : prepared)
            speech += p.clip.getNumSamples ();
        options.report->longestBarSpeechSamples = std::max (options.report->longestBarSpeechSamples, speech);
    }

    // Must come before the solver, which reads the preferred positions from these intervals.
    setPreferredCuePositions (intervals, timeline, bar, region.start, region.end);
    const auto solution = solveBarCueLayout (bar, region.start, region.end, intervals, guardSamples);
    if (!solution.solved)
        return handleUnsolved (solution, intervals, error, options);
    return placeSolution (barBuffer, timeline, bar, solution, prepared, stretcher, error, options);
}

// The entry point that lets no exception from the render out. The report and the list of unfit
// bars are emptied first, so results of an earlier call do not mix in, and locals stand in when
// the caller wants neither.
bool renderCueTrack (const juce::File& outputFile, const ProjectTimeline& timeline, const std::vector<CueEvent>& cues,
                     SpeechAssetLibrary& library, juce::String& error, const std::function<bool ()>& shouldCancel,
                     std::int32_t rateStep, const std::vector<BarCueOverride>& overrides,
                     std::vector<std::int32_t>* unfitBars, CueRenderReport* report,
                     const CueTrackRenderOptions& options)
{
    error.clear ();
    CueRenderReport localReport;
    auto& out = report != nullptr ? *report : localReport;
    out = CueRenderReport{};
    std::vector<std::int32_t> localUnfit;
    auto& unfit = unfitBars != nullptr ? *unfitBars : localUnfit;
    unfit.clear ();

    try
    {
        const bool ok = renderTrack (outputFile, timeline, cues, library, error, shouldCancel, rateStep, overrides,
                                     unfit, out, options);
        // Runs after success and failure alike, so that no event is left pending. Its error text
        // becomes the reason for cues that were not reached.
        finishRenderReport (out, error);
        return ok;
    }
    catch (const std::bad_alloc&)
    {
        noteEscapedFailure (error, "out of memory");
    }
    catch (const std::exception& e)
    {
        noteEscapedFailure (error, e.what ());
    }
    catch (...)
    {
        noteEscapedFailure (error, "unknown error");
    }
    // Closing the report copies strings and can run out of memory again; the caller then still
    // gets false and no exception.
    try
    {
        finishRenderReport (out, error);
    }
    catch (...)
    {
    }
    return false;
}
} // namespace quillbeat
