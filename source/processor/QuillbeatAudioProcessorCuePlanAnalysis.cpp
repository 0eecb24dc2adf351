// The background analysis of the whole cue plan: the rows the fine-tune page draws and the click track of
// the preview metronome. One analysis holds the claim at a time; a stale result starts a fresh one.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/UserPrefs.h"
#include "processor/BackgroundJobCount.h"
#include "speech/CueLayoutAnalysis.h"
#include "speech/SpeechAssetLibrary.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
// Analyses the cue plan on a background thread and publishes rows, clicks and fine-tune data
// together. scheduleCuePlanAnalysis raises analysisCounter, claims analysisInFlight and launches a
// job made of copies; runCuePlanAnalysis computes from them and posts the result;
// publishCuePlanAnalysis releases the claim, then either installs the result or schedules again. A
// result is current only while both its counter and its timeline revision match the processor's.
// stateLock covers scheduling and publishing, with planLock taken inside it for the rows.
struct QuillbeatAudioProcessor::CuePlanAnalysisJob
{
    AliveToken alive;
    QuillbeatAudioProcessor* processor = nullptr;
    CuePlanAnalysisKey key;
    ProjectTimeline timeline;
    std::vector<BarCueOverride> overrides;
    SpokenCueSettings spoken;
    int32_t rateStep = kAutomaticRateStep;
    juce::File packFile;
    std::shared_ptr<CueLengthMemo> lengths;         // shared with the fine-tune edits of the same voice
    FineTuneStepKey fineTuneKey;                    // what the plan and the steps handed to the edits depend on
    FineTuneVoiceCache::PackIdentity voiceIdentity; // the pack file as it was before it was opened
    // What the edits lack: a plan and a voice already held are not made again (nor freed on arrival).
    bool planWanted = true;
    bool voiceWanted = true;
};

// Everything one analysis hands back, tagged with the counter and revision it was started under.
// It owns the loaded voice through a unique_ptr, so it can be moved but not copied.
struct QuillbeatAudioProcessor::CuePlanAnalysisResult
{
    int32_t counter = 0;
    int64_t timelineRevision = 0;
    std::vector<BarPlanRow> rows;
    ClickTrack clicks;
    // For the fine-tune edits: the plan without overrides, and the step each bar that speaks was found to take.
    FineTuneStepKey fineTuneKey;
    std::shared_ptr<const CuesByBar> plainPlan;
    std::vector<BarStepRecord> steps;
    FineTuneVoiceCache::PackIdentity voiceIdentity;
    std::unique_ptr<SpeechAssetLibrary> voice; // the voice loaded, for the edits to measure with
};

namespace
{
// Gives each row's bar the same value 1, whatever the row holds: rows for bars 1 to 3 become (1,
// 1), (2, 1), (3, 1).
ClickTrack buildBarSubdivisionMap (const ProjectTimeline& timeline, const std::vector<BarPlanRow>& rows)
{
    std::vector<ClickBarEntry> bars;
    bars.reserve (rows.size ());
    for (const auto& row : rows)
        bars.emplace_back (row.bar, 1);
    return buildClickTrack (timeline, bars);
}

// Keeps only the rows for which a rate step was searched, each with the override it was found
// under, or nullopt if the bar has none. The override is copied because the map only refers to
// entries of the list passed in.
std::vector<BarStepRecord> searchedSteps (const std::vector<BarPlanRow>& rows,
                                          const std::vector<BarCueOverride>& overrides)
{
    const auto overrideOfBar = latestOverridesByBar (overrides);
    std::vector<BarStepRecord> steps;
    for (const auto& row : rows)
    {
        if (!row.searchedRateStep)
            continue;
        const auto found = overrideOfBar.find (row.bar);
        steps.push_back ({row.bar,
                          found != overrideOfBar.end () ? std::optional<BarCueOverride> (*found->second) : std::nullopt,
                          *row.searchedRateStep});
    }
    return steps;
}
} // namespace

void QuillbeatAudioProcessor::scheduleCuePlanAnalysis ()
{
    const juce::ScopedLock sl (stateLock);
    if (!isTokenAlive (getAliveToken ()))
        return;
    // Raised before the claim is tested, so a running analysis becomes stale even when this call
    // launches nothing: started under 4, it finds 5 on arrival and publishCuePlanAnalysis
    // schedules the next.
    analysisCounter.fetch_add (1);

    // Without a valid timeline there is nothing to analyse, so what was published is withdrawn and
    // the claim released. An analysis still running then finds inFlightAnalysis invalid and its
    // result is ignored.
    if (!isTimelineValid (recordedTimeline))
    {
        clearClickTrack ();
        publishedAnalysis.valid = false;
        const juce::ScopedLock pl (planLock);
        barPlanRows.clear ();
        ++barPlanRevision;
        inFlightAnalysis.valid = false;
        analysisInFlight = false;
        return;
    }

    bool expected = false;
    // Only the caller that turns the flag from false to true goes on to launch, so several quick
    // edits share one running analysis and one follow-up.
    if (!analysisInFlight.compare_exchange_strong (expected, true))
        return; // the running analysis is found stale on arrival and replaced

    CuePlanAnalysisJob job;
    job.alive = getAliveToken ();
    job.processor = this;
    job.key = {analysisCounter.load (), timelineRevision.load (), true};
    job.timeline = recordedTimeline;
    job.overrides = cueOverrides;
    job.packFile = getSpeechPackFile ();
    copySpokenSettings (job.spoken, job.rateStep);
    job.voiceIdentity =
        FineTuneVoiceCache::identify (job.packFile, job.spoken.speechVoicePack, job.timeline.sampleRate);
    job.lengths = fineTuneVoice.lengthsFor (job.packFile, job.spoken.speechVoicePack, job.timeline.sampleRate);
    job.fineTuneKey = currentFineTuneStepKey ();
    job.planWanted = fineTunePlan.planFor (job.fineTuneKey.plan) == nullptr;
    job.voiceWanted = !fineTuneVoice.holds (job.voiceIdentity);
    // Lets publishCuePlanAnalysis recognise this job's result, and ensureCuePlanAnalysis see that
    // a current analysis is already on its way.
    inFlightAnalysis = job.key;
    auto alive = job.alive; // taken before the job is moved into the closure
    if (!launchIfAlive (std::move (alive), [job = std::move (job), mark = markBackgroundJob ()] () mutable
                        { runCuePlanAnalysis (std::move (job)); }))
    {
        // No thread: release the claim so the next request can try again.
        inFlightAnalysis.valid = false;
        analysisInFlight = false;
    }
}

// Works on the job's copies and touches the processor only in the posted closure. A voice that
// fails to load doesn't end the analysis: the layouts are then worked out with a null library.
void QuillbeatAudioProcessor::runCuePlanAnalysis (CuePlanAnalysisJob job)
{
    SpeechAssetLibrary library;
    const bool loaded = library.loadVoicePackFrom (job.spoken.speechVoicePack, job.packFile);
    if (!isTokenAlive (job.alive))
        return;

    // A reference into job.fineTuneKey, so that key must not be moved from until both plans below
    // are made.
    const auto& settings = job.fineTuneKey.plan.settings;
    std::vector<CueEvent> plain;
    // The plan without overrides is made only when the edits lack it or when it serves as the full
    // plan too. With overrides and a plan wanted, makeCuePlan runs twice; in the other cases once.
    if (job.planWanted || job.overrides.empty ())
        plain = makeCuePlan (job.timeline, settings);
    // Copied rather than moved from plain, which may still be needed for plainPlan further down.
    auto cues = job.overrides.empty () ? plain : makeCuePlan (job.timeline, settings, job.overrides);

    CuePlanAnalysisResult result;
    result.counter = job.key.counter;
    result.timelineRevision = job.key.timelineRevision;
    result.rows = analyzeBarCueLayouts (std::move (cues), job.timeline, job.overrides, job.rateStep,
                                        job.timeline.totalBars, loaded ? &library : nullptr, job.lengths.get ());
    if (!isTokenAlive (job.alive))
        return;
    result.clicks = buildBarSubdivisionMap (job.timeline, result.rows);
    // If the plan was already held, plainPlan stays null.
    if (job.planWanted)
        result.plainPlan = std::make_shared<const CuesByBar> (cuesByBar (std::move (plain), job.timeline.totalBars));
    result.steps = searchedSteps (result.rows, job.overrides);
    result.fineTuneKey = std::move (job.fineTuneKey);
    result.voiceIdentity = job.voiceIdentity;
    if (loaded && job.voiceWanted)
        result.voice = library.copyForAnotherThread ();

    // The closure shares the result through a pointer because the result itself can't be copied.
    auto shared = std::make_shared<CuePlanAnalysisResult> (std::move (result));
    postIfAlive (job.alive,
                 [processor = job.processor, shared]
                 {
                     const juce::ScopedLock sl (processor->stateLock);
                     processor->publishCuePlanAnalysis (std::move (*shared));
                 });
}

// Takes the result in under stateLock, which the posted closure already holds; the lock is
// re-entrant. The claim is settled first, then staleness, and only then is anything published.
void QuillbeatAudioProcessor::publishCuePlanAnalysis (CuePlanAnalysisResult result)
{
    const juce::ScopedLock sl (stateLock);
    if (!inFlightAnalysis.valid || inFlightAnalysis.counter != result.counter)
        return; // an analysis that no longer holds the claim
    // Released before the staleness test, because scheduleCuePlanAnalysis can launch a replacement
    // only if it finds the flag false.
    inFlightAnalysis.valid = false;
    analysisInFlight = false;

    // Both values are compared because the revision can move without a new request:
    // cancelAutomationJob raises it directly.
    if (result.counter != analysisCounter.load () || result.timelineRevision != timelineRevision.load ())
    {
        scheduleCuePlanAnalysis ();
        return;
    }

    auto published = std::make_unique<PublishedClickTrack> ();
    published->sampleRate = result.clicks.sampleRate;
    published->timelineRevision = result.timelineRevision;
    published->clicks = std::move (result.clicks);
    player.publishClickTrack (std::move (published));
    publishedAnalysis = {result.counter, result.timelineRevision, true};
    fineTunePlan.adoptPlan (result.fineTuneKey.plan, std::move (result.plainPlan));
    fineTunePlan.rememberSteps (result.fineTuneKey, std::move (result.steps));
    // The settings and pack file are read afresh, so adopt receives the voice's identity from
    // before loading beside the one that applies now; either may have changed during the analysis.
    SpokenCueSettings spoken;
    int32_t rateStep = kAutomaticRateStep;
    copySpokenSettings (spoken, rateStep);
    fineTuneVoice.adopt (
        result.voiceIdentity,
        FineTuneVoiceCache::identify (getSpeechPackFile (), spoken.speechVoicePack, recordedTimeline.sampleRate),
        std::move (result.voice));

    // Held just for swapping the rows and raising their revision, so the two change together.
    const juce::ScopedLock pl (planLock);
    barPlanRows = std::move (result.rows);
    ++barPlanRevision;
}

// Can be called repeatedly at little cost: with counter 5 and revision 12, a published or running
// analysis keyed (5, 12) makes it return at once.
void QuillbeatAudioProcessor::ensureCuePlanAnalysis ()
{
    const juce::ScopedLock sl (stateLock);
    const auto counter = analysisCounter.load ();
    const auto revision = timelineRevision.load ();
    const auto matches = [&] (const CuePlanAnalysisKey& key)
    { return key.valid && key.counter == counter && key.timelineRevision == revision; };
    // An invalid timeline goes on to scheduleCuePlanAnalysis on purpose, since that is where old
    // rows and clicks are cleared.
    if (isTimelineValid (recordedTimeline) && (matches (publishedAnalysis) || matches (inFlightAnalysis)))
        return;
    scheduleCuePlanAnalysis ();
}

void QuillbeatAudioProcessor::clearClickTrack ()
{
    const juce::ScopedLock sl (stateLock);
    player.publishClickTrack (nullptr);
}

// Builds the plan on the calling thread from the current settings and overrides, apart from the
// background analysis, so auditionCue gets the latest edits even while an analysis is running.
// Without a valid timeline the plan is empty.
std::vector<CueEvent> QuillbeatAudioProcessor::buildPlannedCues ()
{
    const juce::ScopedLock sl (stateLock);
    if (!isTimelineValid (recordedTimeline))
        return {};
    SpokenCueSettings spoken;
    int32_t rateStep = kAutomaticRateStep;
    copySpokenSettings (spoken, rateStep);
    return makeCuePlan (recordedTimeline, cuePlanSettingsOf (spoken), cueOverrides);
}

} // namespace quillbeat
