#pragma once

#include "processor/QuillbeatAudioProcessor.h"

// What the processor's tests look at behind its public face.
namespace quillbeat
{
struct ProcessorTestAccess
{
    static int scratchSamples (QuillbeatAudioProcessor& p) { return p.player.scratchBuffer.getNumSamples (); }
    static int scratchChannels (QuillbeatAudioProcessor& p) { return p.player.scratchBuffer.getNumChannels (); }
    static GenerationSettings& settings (QuillbeatAudioProcessor& p) { return p.settings; }
    static RecordedTimeline& timeline (QuillbeatAudioProcessor& p) { return p.recordedTimeline; }
    static ProcessorStatusSnapshot& status (QuillbeatAudioProcessor& p) { return p.status; }
    static HostTransportInfo& hostTransport (QuillbeatAudioProcessor& p) { return p.hostTransport; }
    static bool isPrepared (QuillbeatAudioProcessor& p) { return p.isPrepared; }
    static double engineSampleRate (QuillbeatAudioProcessor& p) { return p.engineSampleRate; }
    static RecordPassCapture& capture (QuillbeatAudioProcessor& p) { return p.recordCapture; }
    static AliveFlag aliveFlag (QuillbeatAudioProcessor& p) { return p.aliveToken.load (); }
    static uint32_t generationCounter (QuillbeatAudioProcessor& p) { return p.generationCounter->load (); }

    // Playback: what the session's refresh and output loading would hand the audio thread.
    static void publishSnapshot (QuillbeatAudioProcessor& p, const PlaybackSnapshot& snapshot)
    {
        p.playbackSlot.publish (std::make_unique<PlaybackSnapshot> (snapshot));
    }
    static SingleSlotExchange<PlaybackSnapshot>& playbackSlot (QuillbeatAudioProcessor& p) { return p.playbackSlot; }
    static PreviewStreamSource& previewStream (QuillbeatAudioProcessor& p) { return p.player.getStream (); }
    static void setOutputReady (QuillbeatAudioProcessor& p, bool ready) { p.player.setOutputReady (ready); }
    static void setPreviewMuted (QuillbeatAudioProcessor& p, bool muted) { p.player.setPreviewMuted (muted); }
    static int64_t standaloneCursor (QuillbeatAudioProcessor& p) { return p.player.getStandaloneCursor (); }
    static bool standalonePlaying (QuillbeatAudioProcessor& p) { return p.player.isStandalonePlaying (); }
    static int32_t pendingTransportRequest (QuillbeatAudioProcessor& p) { return p.player.pendingTransportRequest; }
    static int64_t streamHintFirst (QuillbeatAudioProcessor& p) { return p.player.streamHintFirst; }
    static int64_t streamHintSecond (QuillbeatAudioProcessor& p) { return p.player.streamHintSecond; }
    static bool recordPassActive (QuillbeatAudioProcessor& p) { return p.recordPassActive; }
    static juce::CriticalSection& captureLock (QuillbeatAudioProcessor& p) { return p.captureLock; }
    static int64_t timelineRevision (QuillbeatAudioProcessor& p) { return p.timelineRevision; }
    // Settings, document, session, generation and output.
    static DocumentService& documents (QuillbeatAudioProcessor& p) { return p.documentService; }
    static const juce::String& documentId (QuillbeatAudioProcessor& p) { return p.documentId; }
    static void applyDocumentState (QuillbeatAudioProcessor& p) { p.applyDocumentState (); }
    static bool& stateLoadInProgress (QuillbeatAudioProcessor& p) { return p.stateLoadInProgress; }
    static int& cueSlotId (QuillbeatAudioProcessor& p) { return p.cueSlotId; }
    static bool outputReady (QuillbeatAudioProcessor& p) { return p.player.isOutputReady (); }
    static int jobCounter (QuillbeatAudioProcessor& p) { return p.generationJobCounter.load (); }
    static int lastFinishedJobId (QuillbeatAudioProcessor& p) { return p.lastFinishedJobId.load (); }
    static bool& autoOptimize (QuillbeatAudioProcessor& p) { return p.fineTuneAutoOptimize; }
    static bool generationActive (QuillbeatAudioProcessor& p) { return p.generationActive.load (); }
    static bool threadRunning (QuillbeatAudioProcessor& p) { return p.isThreadRunning (); }
    static void runDeferredWork (QuillbeatAudioProcessor& p) { p.runDeferredWork (); }
    static std::unique_ptr<PlaybackSnapshot> takePlayback (QuillbeatAudioProcessor& p)
    {
        auto lease = p.playbackSlot.tryRead ();
        if (!lease.acquired () || lease.get () == nullptr)
            return nullptr;
        return std::make_unique<PlaybackSnapshot> (*lease.get ());
    }
    static void useSpeechPack (QuillbeatAudioProcessor& p, const juce::File& pack) { p.speechPackForTesting = pack; }
    static bool hasThumbnail (QuillbeatAudioProcessor& p) { return p.thumbnail.getTotalLength () > 0.0; }
    static void prepare (QuillbeatAudioProcessor& p, double rate)
    {
        p.engineSampleRate = rate;
        p.isPrepared = true;
    }

    // Fine-tune edits, the cue-plan analysis and its click track, the audition.
    static int fineTuneVoiceLoads (QuillbeatAudioProcessor& p) { return p.fineTuneVoice.getLoadCount (); }
    static int analysisCounter (QuillbeatAudioProcessor& p) { return p.analysisCounter.load (); }
    static bool analysisInFlight (QuillbeatAudioProcessor& p) { return p.analysisInFlight.load (); }
    static int32_t barPlanRevision (QuillbeatAudioProcessor& p)
    {
        const juce::ScopedLock pl (p.planLock);
        return p.barPlanRevision;
    }
    static std::vector<BarPlanRow> barPlanRows (QuillbeatAudioProcessor& p)
    {
        const juce::ScopedLock pl (p.planLock);
        return p.barPlanRows;
    }
    static bool hasClickTrack (QuillbeatAudioProcessor& p)
    {
        auto lease = p.player.clickTrackSlot.tryRead ();
        return lease.get () != nullptr;
    }
    // One click mix as the audio thread does it, with the playback snapshot it holds for the block.
    static void mixClickBlock (QuillbeatAudioProcessor& p, juce::AudioBuffer<float>& buffer, int64_t start)
    {
        auto lease = p.playbackSlot.tryRead ();
        if (lease.get () != nullptr)
            p.player.mixClickTrackIntoBlock (buffer, buffer.getNumSamples (), start,
                                             {*lease.get (), p.engineSampleRate.load (), false});
    }
    static uint32_t auditionCounter (QuillbeatAudioProcessor& p) { return p.auditionCounter->load (); }
    // A rendered bar installed for the current timeline and rate, as a finished render would leave it.
    static void installAudition (QuillbeatAudioProcessor& p, const juce::AudioBuffer<float>& samples)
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
    static void setAuditionPending (QuillbeatAudioProcessor& p, bool pending) { p.player.auditionPending = pending; }
    static void publishClickTrack (QuillbeatAudioProcessor& p, const ClickTrack& clicks, int64_t revision)
    {
        p.player.publishClickTrack (
            std::make_unique<PublishedClickTrack> (PublishedClickTrack{clicks, revision, clicks.sampleRate}));
    }
    // A finished render as the audition's completion receives it.
    static void finishAudition (QuillbeatAudioProcessor& p, uint32_t counter, int64_t revision, double rate,
                                std::shared_ptr<juce::AudioBuffer<float>> samples)
    {
        p.finishAudition ({counter, revision, rate, std::move (samples)});
    }

    static void showStandalonePosition (QuillbeatAudioProcessor& p, int64_t position)
    {
        p.player.standalonePlaying = true;
        p.player.displayPosition = position;
        p.player.displayPositionValid = true;
    }
};
} // namespace quillbeat
