// One bar rendered on its own in the background and played in place of the cue track, so the user hears
// an edit without generating the whole track. Any change that makes the bar questionable stops it.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/UiTexts.h"
#include "processor/BackgroundJobCount.h"
#include "speech/BarAudition.h"
#include "speech/SpeechAssetLibrary.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
// Carries a request to hear one bar from the caller to a background render and back. auditionCue
// takes a fresh counter value, copies what the render needs into a job and launches it;
// renderAuditionCue works on those copies and posts its result; finishAudition hands the sound to
// the player if counter, revision and rate still match. Each new audition or stop raises
// auditionCounter, so an older render gives up or has its result ignored. Where both locks are
// held, stateLock is taken before auditionLock.
struct QuillbeatAudioProcessor::AuditionJob
{
    // Used only by the posted closure, once the alive token has been tested; the render itself
    // runs without an instance.
    QuillbeatAudioProcessor* processor = nullptr;
    AliveToken alive;
    // Shared ownership keeps the counter readable for a render that outlives the processor.
    std::shared_ptr<std::atomic<uint32_t>> counter;
    uint32_t counterValue = 0;
    int bar = 0;
    int subdivision = 1;
    bool withMetronome = false;
    ProjectTimeline timeline;
    std::vector<CueEvent> cues;
    std::vector<BarCueOverride> overrides;
    int32_t voice = 0;
    int32_t rateStep = kAutomaticRateStep;
    int64_t timelineRevision = 0;
    juce::File packFile;
};

namespace
{
// The render's cancel test: the processor closed, or a newer audition or a stop owns the state.
bool isAuditionCancelled (const AliveToken& alive, const std::shared_ptr<std::atomic<uint32_t>>& counter,
                          uint32_t value)
{
    return !isTokenAlive (alive) || counter == nullptr || counter->load () != value;
}
} // namespace

AuditionState QuillbeatAudioProcessor::getAuditionState ()
{
    const juce::ScopedLock al (auditionLock);
    auto state = player.getAuditionProgress ();
    // The player doesn't supply the bar, so it is added under the lock that guards its changes.
    state.auditionedBar = auditionedBar;
    return state;
}

void QuillbeatAudioProcessor::stopAudition ()
{
    const juce::ScopedLock al (auditionLock);
    // A render started with 7 now reads 8: it cancels itself, and finishAudition ignores a result
    // already posted.
    auditionCounter->fetch_add (1);
    auditionedBar = 0;
    player.stopAudition ();
}

void QuillbeatAudioProcessor::auditionCue (int bar, int subdivision, bool withMetronome)
{
    const juce::ScopedLock sl (stateLock);
    if (!isTimelineValid (recordedTimeline) || bar < 1 || bar > recordedTimeline.totalBars ||
        !isTokenAlive (getAliveToken ()))
        return;
    // Returns before the counter is touched, so an audition already under way carries on.
    if (isPrepared.load () && !isSameSampleRate (recordedTimeline.sampleRate, engineSampleRate.load ()))
    {
        setSessionState (SessionState::Recorded, textSampleRateDiffers ());
        return;
    }

    AuditionJob job;
    {
        const juce::ScopedLock al (auditionLock);
        const auto progress = player.getAuditionProgress ();
        // Asking again for the bar that is pending or playing works as a toggle. stopAudition
        // takes auditionLock a second time, which is fine because JUCE's lock is re-entrant.
        if (auditionedBar == bar && (progress.auditionPlaying || progress.auditionPending))
        {
            stopAudition ();
            return;
        }
        // fetch_add returns the old value, so the +1 gives the job what the counter now holds:
        // from 4, both become 5.
        job.counterValue = auditionCounter->fetch_add (1) + 1;
        auditionedBar = bar;
        player.beginAuditionRender ();
    }

    player.pauseStandalone ();
    if (!isStandaloneWrapper ())
    {
        const juce::ScopedLock tl (transportLock);
        if (hostTransport.playing)
            player.requestHostTransport (transportStop);
    }

    job.processor = this;
    job.alive = getAliveToken ();
    job.counter = auditionCounter;
    job.bar = bar;
    job.subdivision = subdivision;
    job.withMetronome = withMetronome;
    // Copied under stateLock, so edits made while the render runs can't change what it reads.
    job.timeline = recordedTimeline;
    job.cues = buildPlannedCues ();
    job.overrides = cueOverrides;
    {
        const juce::ScopedLock ol (outputLock);
        job.voice = settings.speechVoicePack;
        job.rateStep = settings.announceRateStep;
    }
    job.timelineRevision = timelineRevision.load ();
    job.packFile = getSpeechPackFile ();
    // On a failed launch no result will ever arrive, so the pending state set above has to be
    // undone here.
    if (!launchIfAlive (job.alive, [job, mark = markBackgroundJob ()] { renderAuditionCue (job); }))
        dropStaleAudition ();
}

void QuillbeatAudioProcessor::renderAuditionCue (AuditionJob job)
{
    const auto cancelled = [&] { return isAuditionCancelled (job.alive, job.counter, job.counterValue); };
    SpeechAssetLibrary library;
    auto buffer = std::make_shared<juce::AudioBuffer<float>> ();
    juce::String error;
    bool rendered = false;
    // A voice pack that fails to load still leads to a posted result, with null samples, so
    // finishAudition can end the pending state. A subdivision of 0 or less is rendered as 1.
    if (!cancelled () && library.loadVoicePackFrom (job.voice, job.packFile))
        rendered = renderBarAudition (*buffer, job.timeline, job.bar, job.cues, library, error, cancelled, job.rateStep,
                                      job.overrides, job.withMetronome, std::max (1, job.subdivision));
    // Nothing is posted after a cancel: whoever raised the counter has already set the new state.
    if (cancelled ())
        return;

    AuditionRenderResult result{job.counterValue, job.timelineRevision, job.timeline.sampleRate,
                                rendered && buffer->getNumSamples () > 0 ? buffer : nullptr};
    postIfAlive (job.alive,
                 [processor = job.processor, result]
                 {
                     const juce::ScopedLock sl (processor->stateLock);
                     processor->finishAudition (result);
                 });
}

void QuillbeatAudioProcessor::finishAudition (const AuditionRenderResult& result)
{
    const juce::ScopedLock sl (stateLock);
    const juce::ScopedLock al (auditionLock);
    if (auditionCounter->load () != result.counterValue)
        return; // a newer audition or a stop owns the state
    if (result.timelineRevision != timelineRevision.load () ||
        !isSameSampleRate (result.sampleRate, engineSampleRate.load ()))
    {
        // Rendered for a timeline or rate that has gone: end it as a failed render does, so playback resumes.
        dropStaleAudition ();
        return;
    }

    player.finishAuditionRender ();
    // Null samples stand for a failed or empty render: the bar is cleared and nothing is played.
    if (result.samples == nullptr)
    {
        auditionedBar = 0;
        return;
    }
    auto installed = std::make_unique<AuditionBuffer> ();
    installed->samples.makeCopyOf (*result.samples);
    installed->sampleRate = result.sampleRate;
    installed->timelineRevision = result.timelineRevision;
    player.playAudition (std::move (installed));
}

// Leaves the counter alone, unlike stopAudition: by now the render holding the current value has
// either delivered its result or never started.
void QuillbeatAudioProcessor::dropStaleAudition ()
{
    const juce::ScopedLock al (auditionLock);
    auditionedBar = 0;
    player.dropAudition ();
}
} // namespace quillbeat
