#pragma once

#include "processor/AuditionState.h"
#include "processor/CuePlanAnalysisKey.h"
#include "processor/PlaybackSnapshot.h"
#include "processor/SingleSlotExchange.h"
#include "speech/PreviewStream.h"
#include "timeline/HostKinds.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

// The cue track's player: what the audio thread plays in a block (the published output through the preview
// stream, at the host's play-head or at the standalone program's own cursor; a rendered audition; the
// metronome's clicks) and the controls the message thread moves it with. Every member the audio thread writes
// lives here, each an atomic or behind a slot; the processor holds one player and drives it block by block.
namespace quillbeat
{
struct ProcessorTestAccess;

// The position the transport readout shows, as the audio thread (or a seek) last left it.
struct CuePlayerPosition
{
    int64_t position = 0;
    int64_t length = 0;
    bool valid = false;
    bool standalonePlaying = false;
};

// The host's sample on the snapshot's timeline; the sample itself without a usable timeline.
int64_t mapHostSampleToTimeline (const PlaybackSnapshot* snapshot, int64_t hostSample);

class CuePlayer
{
public:
    // ---- The message thread's side (and the host's, for prepare and release) ----
    // Sizes the scratch block for the host's largest block; between blocks only.
    void prepare (int maximumBlockSize);
    // The host stopped the audio: the next playing block starts the stream afresh.
    void forgetHostPosition () { hostStreamPrimed = false; }

    // The stream of the current output: opened by the output loading, closed before the output changes.
    PreviewStreamSource& getStream () { return previewStream; }
    // Set once a loaded output is open in the stream; cleared before it is closed or replaced.
    void setOutputReady (bool ready) { outputReady.store (ready); }
    bool isOutputReady () const { return outputReady.load (); }

    // The standalone program's own transport. A seek is a request the audio thread takes at the start of
    // its next block, so a block in flight never overwrites it.
    void seekStandalone (float fraction);
    // Plays from the parked position (from the start when that lies outside the output); false without one.
    bool startStandalone ();
    void pauseStandalone () { standalonePlaying.store (false); }
    bool isStandalonePlaying () const { return standalonePlaying.load (); }
    // The parked or playing position, a pending seek included.
    int64_t getStandaloneCursor () const;

    // A plug-in's start or stop for the host, sent as MIDI with the next block.
    void requestHostTransport (juce::int32 request) { pendingTransportRequest.store (request); }
    CuePlayerPosition getPosition () const;

    void setPreviewMuted (bool muted) { previewMuted.exchange (muted); }
    void setPreviewMetronome (bool on) { previewMetronome.store (on); }
    bool isPreviewMetronomeOn () const { return previewMetronome.load (); }
    // The click track of the timeline revision it was built for; null clears it.
    void publishClickTrack (std::unique_ptr<PublishedClickTrack> track) { clickTrackSlot.publish (std::move (track)); }

    // The audition's samples; the processor calls these under its audition lock. While a render is pending the
    // blocks stay silent; a rendered bar plays once from its start.
    void beginAuditionRender ();
    void finishAuditionRender () { auditionPending.store (false); }
    void playAudition (std::unique_ptr<AuditionBuffer> rendered);
    void stopAudition ();
    // Ends it without resetting the read position and length.
    void dropAudition ();
    // The read position, length and flags; the bar is the processor's.
    AuditionState getAuditionProgress () const;

    // ---- The audio thread's side ----
    // What a block plays with besides its buffer: the snapshot the processor holds for it.
    struct Block
    {
        const PlaybackSnapshot& snapshot;
        double engineRate;
        bool recordPassActive; // a recording pass keeps the cue track silent
    };

    void sendHostTransportRequest (juce::MidiBuffer& midi) { sendTransportMidi (midi, pendingTransportRequest); }
    // True when the block belongs to the audition: silent while it renders, its samples while it plays.
    bool renderAuditionBlock (juce::AudioBuffer<float>& buffer, int64_t timelineRevision, double engineRate);
    void renderStandalonePlayback (juce::AudioBuffer<float>& buffer, const Block& block);
    // The cues at a playing host's position; offline (a bounce) the stream is waited for.
    void renderHostSyncedPlayback (juce::AudioBuffer<float>& buffer, const juce::AudioPlayHead::PositionInfo& position,
                                   const Block& block, HostKind hostKind, bool offline);
    // A stopped host: the stream waits where the host stands, ready for its next start.
    void primeStreamAtHostPosition (const juce::AudioPlayHead::PositionInfo& position, const Block& block);

private:
    friend struct ProcessorTestAccess;

    void mixClickTrackIntoBlock (juce::AudioBuffer<float>& buffer, int numSamples, int64_t timelineStart,
                                 const Block& block);
    bool readPreviewIntoBuffer (juce::AudioBuffer<float>& buffer, int numSamples, int64_t start, int64_t end,
                                const PreviewSnapshot* snapshot, double engineRate);
    void positionStreamForHostBlock (int64_t timelineSample, int blockLength);
    void setStreamHints (int64_t first, int64_t second);
    int64_t takeStandaloneCursor ();
    void setDisplayPosition (int64_t position, int64_t length, bool valid);

    // Opened, closed and stopped by the message thread; read by the audio thread without waiting.
    PreviewStreamSource previewStream;
    // Set by the message thread; read by the audio thread.
    std::atomic<bool> outputReady{false};
    std::atomic<bool> previewMuted{false};     // the Mute Preview toggle
    std::atomic<bool> previewMetronome{false}; // mix the click track into playback
    // Published by the message thread (the cue-plan analysis); read by the audio thread one block at a time.
    SingleSlotExchange<PublishedClickTrack> clickTrackSlot;
    // Sized by prepare; written by the audio thread only.
    juce::AudioBuffer<float> scratchBuffer{1, 4096};

    // The stream at the host's play-head: written by the audio thread, and reset by prepare and release
    // between blocks.
    std::atomic<bool> hostStreamPrimed{false};
    std::atomic<int64_t> hostStreamExpectedNext{-1};
    // The stream's two hint positions as last set here (the stream takes both at once): written by the audio
    // thread and by a seek or a start on the message thread.
    std::atomic<int64_t> streamHintFirst{-1};
    std::atomic<int64_t> streamHintSecond{-1};

    // The standalone transport: the cursor is written by the audio thread only; the message thread asks for a
    // new position through standaloneSeekRequest (-1 = none), which the audio thread takes.
    std::atomic<int64_t> standaloneCursor{0};
    std::atomic<int64_t> standaloneSeekRequest{-1};
    // Started and paused by the message thread; paused by the audio thread at the end of the output.
    std::atomic<bool> standalonePlaying{false};
    // Set by the message thread; taken by the audio thread into the block's MIDI.
    std::atomic<juce::int32> pendingTransportRequest{transportNone};

    // Written by the audio thread and by a seek; read by the readout.
    std::atomic<int64_t> displayPosition{0};
    std::atomic<int64_t> displayLength{0};
    std::atomic<bool> displayPositionValid{false};

    // The audition: the message thread publishes the buffer and sets pending and playing (under the
    // processor's audition lock); the audio thread advances the read position and ends playing.
    SingleSlotExchange<AuditionBuffer> auditionBufferSlot;
    std::atomic<int64_t> auditionReadPosition{0};
    std::atomic<int64_t> auditionLength{0};
    std::atomic<bool> auditionPending{false};
    std::atomic<bool> auditionPlaying{false};
};
} // namespace quillbeat
