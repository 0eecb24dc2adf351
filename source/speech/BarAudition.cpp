/*
 * Renders the cues of one bar into a mono buffer and can lay clicks over them. The request is
 * checked first, then the bar's bounds are taken from the timeline, its cues are picked out and
 * sorted, and the cue renderer voices them. Sample 0 of the buffer stands for the start of the
 * bar, for the voices and the clicks alike, so the two line up.
 */
#include "speech/BarAudition.h"

#include "common/UiTexts.h"
#include "speech/CancelCheck.h"
#include "speech/CueRenderContext.h"
#include "speech/CueRenderLimits.h"
#include "speech/CueTrackRenderer.h"
#include "speech/TimeStretch.h"
#include "timeline/ClickTrack.h"

#include <cmath>

namespace quillbeat
{
namespace
{
constexpr std::int64_t kMaxBarSamples = 2'147'483'647;

bool barIsRenderable (const ProjectTimeline& timeline, std::int32_t bar)
{
    return bar >= 1 && bar <= timeline.totalBars && std::isfinite (timeline.sampleRate) && timeline.sampleRate > 0.0 &&
           timeline.sampleRate <= kMaxTimelineSampleRate;
}

// The result points into cues, so that vector must outlive it and stay unchanged; sorting moves
// the pointers, not the events.
std::vector<const CueEvent*> cuesOfBar (const std::vector<CueEvent>& cues, std::int32_t bar)
{
    std::vector<const CueEvent*> barCues;
    for (const auto& cue : cues)
        if (cue.bar == bar)
            barCues.push_back (&cue);
    sortBarCues (barCues);
    return barCues;
}
} // namespace

bool renderBarAudition (juce::AudioBuffer<float>& out, const ProjectTimeline& timeline, std::int32_t bar,
                        const std::vector<CueEvent>& cues, SpeechAssetLibrary& library, juce::String& error,
                        const std::function<bool ()>& shouldCancel, std::int32_t rateStep,
                        const std::vector<BarCueOverride>& overrides, bool withClick, std::int32_t gridSubdivision)
{
    error.clear ();
    // Emptied before the checks, so an early return leaves no audio from a former call.
    out.setSize (1, 0);
    if (!barIsRenderable (timeline, bar))
    {
        error = textInvalidTimeline ();
        return false;
    }
    if (!library.isLoaded ())
    {
        error = textSpeechLibraryNotReady ();
        return false;
    }
    const auto barStart = timeline.sampleAt (bar, 1.0);
    // The last bar has no successor to ask for, so it ends where the timeline ends.
    const auto barEnd = bar < timeline.totalBars ? timeline.sampleAt (bar + 1, 1.0) : timeline.totalSamples;
    const auto length = barEnd - barStart;
    // The upper bound is the largest 32-bit int, so the cast for setSize below loses nothing.
    if (length < 1 || length > kMaxBarSamples)
    {
        error = textInvalidTimeline ();
        return false;
    }

    out.setSize (1, static_cast<int> (length));
    out.clear ();
    CueRenderContext context (&library, timeline.sampleRate);
    TimeStretcher stretcher;
    BarCueRenderOptions options;
    options.shouldCancel = shouldCancel;
    options.rateStep = rateStep;
    options.override = findBarOverride (overrides, bar);
    options.originSample = barStart;
    if (!renderBarCues (out, timeline, bar, cuesOfBar (cues, bar), context, stretcher, error, options))
    {
        out.setSize (1, 0);
        return false;
    }
    if (withClick)
        mixClicks (out, buildClickTrack (timeline, {{bar, gridSubdivision}}), barStart);
    return !isCancelled (shouldCancel);
}
} // namespace quillbeat
