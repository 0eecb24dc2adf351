#pragma once

#include "processor/QuillbeatAudioProcessor.h"

// What the processor's tests reach behind its public face (the host's overrides, the window's seam and what
// automation calls): the state they set up or look at, and the internal steps they drive one at a time.
namespace quillbeat
{
struct ProcessorTestAccess
{
    using Processor = QuillbeatAudioProcessor;

    // ---- State ----
    static GenerationSettings& settings (Processor& p) { return p.settings; }
    static const RecordedTimeline& timeline (Processor& p) { return p.recordedTimeline; }
    // A timeline put in place without what adopting one sets off; it is counted as every change is.
    static void setTimeline (Processor& p, const RecordedTimeline& timeline)
    {
        const juce::ScopedLock sl (p.stateLock);
        p.timelineRevision.fetch_add (1);
        p.recordedTimeline = timeline;
        ++p.recordedTimelineChanges;
    }
    static ProcessorStatusSnapshot& status (Processor& p) { return p.status; }
    static HostTransportInfo& hostTransport (Processor& p) { return p.hostTransport; }
    static HostKind hostKind (Processor& p) { return p.hostKind; }
    static bool isPrepared (Processor& p) { return p.isPrepared; }
    static double engineSampleRate (Processor& p) { return p.engineSampleRate; }
    static RecordPassCapture& capture (Processor& p) { return p.recordCapture; }
    static juce::CriticalSection& stateLock (Processor& p) { return p.stateLock; }
    static juce::CriticalSection& captureLock (Processor& p) { return p.captureLock; }
    static bool recordPassActive (Processor& p) { return p.recordPassActive; }
    static AliveFlag aliveFlag (Processor& p) { return p.aliveToken.load (); }
    static uint32_t generationCounter (Processor& p) { return p.generationCounter->load (); }
    static int64_t timelineRevision (Processor& p) { return p.timelineRevision; }
    static bool& stateLoadInProgress (Processor& p) { return p.stateLoadInProgress; }
    static int& cueSlotId (Processor& p) { return p.cueSlotId; }
    static const juce::String& cueSlotOwnerId (Processor& p) { return p.cueSlotOwnerId; }
    static bool& autoOptimize (Processor& p) { return p.fineTuneAutoOptimize; }
    static bool generationActive (Processor& p) { return p.generationActive.load (); }
    static bool threadRunning (Processor& p) { return p.isThreadRunning (); }
    static int fineTuneVoiceLoads (Processor& p) { return p.fineTuneVoice.getLoadCount (); }
    static std::shared_ptr<CueLengthMemo> fineTuneLengths (Processor& p)
    {
        SpokenCueSettings spoken;
        int32_t step = 0;
        p.copySpokenSettings (spoken, step);
        return p.fineTuneVoice.lengthsFor (p.getSpeechPackFile (), spoken.speechVoicePack,
                                           p.recordedTimeline.sampleRate);
    }
    // The step the fine-tune batches remember for the bar under this override, for the inputs of now.
    static std::optional<int32_t> rememberedStep (Processor& p, int bar, const BarCueOverride* override)
    {
        const juce::ScopedLock sl (p.stateLock);
        return p.fineTunePlan.findStep (p.currentFineTuneStepKey (), bar, override);
    }
    // The plan the batches keep, when it was made for the inputs of now.
    static std::shared_ptr<const CuesByBar> rememberedPlan (Processor& p)
    {
        const juce::ScopedLock sl (p.stateLock);
        return p.fineTunePlan.planFor (p.currentFineTuneStepKey ().plan);
    }
    static int fineTunePlans (Processor& p) { return p.fineTunePlan.getPlanCount (); }
    static juce::File speechPackFile (Processor& p) { return p.getSpeechPackFile (); }
    static int analysisCounter (Processor& p) { return p.analysisCounter.load (); }
    static bool analysisInFlight (Processor& p) { return p.analysisInFlight.load (); }
    static uint32_t auditionCounter (Processor& p) { return p.auditionCounter->load (); }
    static int32_t barPlanRevision (Processor& p)
    {
        const juce::ScopedLock pl (p.planLock);
        return p.barPlanRevision;
    }
    static std::vector<BarPlanRow> barPlanRows (Processor& p)
    {
        const juce::ScopedLock pl (p.planLock);
        return p.barPlanRows;
    }
    static juce::File localAutomationSocket (Processor& p) { return p.getLocalAutomationSocket (); }

    // ---- Set-ups ----
    static void useSpeechPack (Processor& p, const juce::File& pack) { p.speechPackForTesting = pack; }
    // As prepareToPlay leaves the rate, without what a prepare sets off.
    static void prepare (Processor& p, double rate)
    {
        p.engineSampleRate = rate;
        p.isPrepared = true;
    }
    // A timeline adopted as a recording pass, an import or a state load adopts one.
    static void adoptTimeline (Processor& p, const RecordedTimeline& timeline)
    {
        const juce::ScopedLock sl (p.stateLock);
        p.adoptTimeline (timeline);
    }

    // ---- Internal steps, one at a time (message thread) ----
    static void setSessionState (Processor& p, SessionState state, const juce::String& text)
    {
        p.setSessionState (state, text);
    }
    static void resetSessionState (Processor& p) { p.resetSessionState (); }
    static BarCueSettings normaliseBarRange (Processor& p, BarCueSettings barCues)
    {
        return p.normaliseBarRange (barCues);
    }
    static void refreshOutputState (Processor& p) { p.refreshOutputState (); }
    static void invalidateOutputAndRefresh (Processor& p) { p.invalidateOutputAndRefresh (); }
    static void invalidateGeneratedOutput (Processor& p) { p.invalidateGeneratedOutput (); }
    static void loadGeneratedOutputAsync (Processor& p) { p.loadGeneratedOutputAsync (); }
    static void refreshAfterStateLoad (Processor& p) { p.refreshAfterStateLoad (); }
    static int ensureCueSlot (Processor& p) { return p.ensureCueSlot (); }
    static juce::File slotOutputWavPath (Processor& p) { return p.slotOutputWavPath (); }
    static void restoreCueSlot (Processor& p, int slot, const juce::String& ownerId)
    {
        p.restoreCueSlot (slot, ownerId);
    }
    static void abortRecordPassForMidiImport (Processor& p) { p.abortRecordPassForMidiImport (); }
    static bool postToMessageThread (Processor& p, std::function<void ()> function)
    {
        return p.postToMessageThread (std::move (function));
    }
    static void bumpGenerationCounter (Processor& p) { p.bumpGenerationCounter (); }
    static juce::String applyCueOverrideEdit (Processor& p, BarCueOverride edit)
    {
        return p.applyCueOverrideEdit (edit);
    }
    static void scheduleCuePlanAnalysis (Processor& p) { p.scheduleCuePlanAnalysis (); }
    static void ensureCuePlanAnalysis (Processor& p) { p.ensureCuePlanAnalysis (); }
    static std::vector<CueEvent> buildPlannedCues (Processor& p) { return p.buildPlannedCues (); }
    // A finished render as the audition's completion receives it.
    static void finishAudition (Processor& p, uint32_t counter, int64_t revision, double rate,
                                std::shared_ptr<juce::AudioBuffer<float>> samples)
    {
        p.finishAudition ({counter, revision, rate, std::move (samples)});
    }

    // ---- Playback: what the session's publication and output loading would hand the audio thread ----
    static CuePlayer& player (Processor& p) { return p.player; }
    static void publishSnapshot (Processor& p, const PlaybackSnapshot& snapshot)
    {
        p.playbackSlot.publish (std::make_unique<PlaybackSnapshot> (snapshot));
    }
    static SingleSlotExchange<PlaybackSnapshot>& playbackSlot (Processor& p) { return p.playbackSlot; }
    static std::unique_ptr<PlaybackSnapshot> takePlayback (Processor& p)
    {
        auto lease = p.playbackSlot.tryRead ();
        if (!lease.acquired () || lease.get () == nullptr)
            return nullptr;
        return std::make_unique<PlaybackSnapshot> (*lease.get ());
    }
    static int scratchSamples (Processor& p) { return p.player.scratchBuffer.getNumSamples (); }
    static int scratchChannels (Processor& p) { return p.player.scratchBuffer.getNumChannels (); }
    static int32_t pendingTransportRequest (Processor& p) { return p.player.pendingTransportRequest; }
    static int64_t streamHintFirst (Processor& p) { return p.player.streamHintFirst; }
    static int64_t streamHintSecond (Processor& p) { return p.player.streamHintSecond; }
    static bool hasClickTrack (Processor& p)
    {
        auto lease = p.player.clickTrackSlot.tryRead ();
        return lease.get () != nullptr;
    }
    // One click mix as the audio thread does it, with the playback snapshot it holds for the block.
    static void mixClickBlock (Processor& p, juce::AudioBuffer<float>& buffer, int64_t start)
    {
        auto lease = p.playbackSlot.tryRead ();
        if (lease.get () != nullptr)
            p.player.mixClickTrackIntoBlock (buffer, buffer.getNumSamples (), start,
                                             {*lease.get (), p.engineSampleRate.load (), false});
    }
    // A rendered bar installed for the current timeline and rate, as a finished render would leave it.
    static void installAudition (Processor& p, const juce::AudioBuffer<float>& samples)
    {
        auto buffer = std::make_unique<AuditionBuffer> ();
        buffer->samples.makeCopyOf (samples);
        buffer->sampleRate = p.engineSampleRate.load ();
        buffer->timelineRevision = p.timelineRevision.load ();
        const juce::ScopedLock al (p.auditionLock);
        p.auditionedBar = 1;
        p.player.finishAuditionRender ();
        p.player.playAudition (std::move (buffer));
    }
    static void setAuditionPending (Processor& p, bool pending) { p.player.auditionPending = pending; }
    static void publishClickTrack (Processor& p, const ClickTrack& clicks, int64_t revision)
    {
        p.player.publishClickTrack (
            std::make_unique<PublishedClickTrack> (PublishedClickTrack{clicks, revision, clicks.sampleRate}));
    }
    static void showStandalonePosition (Processor& p, int64_t position)
    {
        p.player.standalonePlaying = true;
        p.player.displayPosition = position;
        p.player.displayPositionValid = true;
    }
};
} // namespace quillbeat
