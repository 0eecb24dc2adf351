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

    // Every atomic below uses the default (sequentially consistent) order unless it says otherwise: each is
    // a lone flag or value read once per block, and the few that must be seen in order are stored in that
    // order and say so.

    // Opened, closed and stopped by the message thread; read by the audio thread without waiting.
    PreviewStreamSource previewStream;
    // Message thread: set after the output is open in the stream, cleared before the stream is closed or
    // replaced, so the audio thread reads the stream only while it holds that output. Read once per block.
    std::atomic<bool> outputReady{false};
    std::atomic<bool> previewMuted{false};     // message thread (Mute Preview); the audio thread reads it
    std::atomic<bool> previewMetronome{false}; // message thread (mix the click track); the audio thread reads it
    // Published by the message thread (the cue-plan analysis); read by the audio thread one block at a time.
    SingleSlotExchange<PublishedClickTrack> clickTrackSlot;
    // Sized by prepare between blocks; otherwise the audio thread's only.
    juce::AudioBuffer<float> scratchBuffer{1, 4096};

    // The stream at the host's play-head: the audio thread's, reset by prepare and release, which the host
    // calls between blocks (atomics because those run on the host's thread).
    std::atomic<bool> hostStreamPrimed{false};
    std::atomic<int64_t> hostStreamExpectedNext{-1};
    // The stream's two hint positions as last set here (the stream takes both at once): written by the audio
    // thread and by a seek or a start on the message thread. A seek's pair may interleave with a block's;
    // they are only where the stream keeps blocks ready, and the next block sets them again.
    std::atomic<int64_t> streamHintFirst{-1};
    std::atomic<int64_t> streamHintSecond{-1};

    // The standalone transport: the cursor is written by the audio thread only; the message thread asks for a
    // new position through standaloneSeekRequest (-1 = none), which the audio thread takes with one exchange
    // at the start of a block, so a seek is never lost to a block in flight (release on store, acquire on
    // take: the cursor read after a take is the sought one).
    std::atomic<int64_t> standaloneCursor{0};
    std::atomic<int64_t> standaloneSeekRequest{-1};
    // Started and paused by the message thread; paused by the audio thread at the end of the output.
    std::atomic<bool> standalonePlaying{false};
    // Stored by the message thread; the audio thread takes it with one exchange into the block's MIDI, so a
    // request is sent once, and of two between blocks the later one.
    std::atomic<juce::int32> pendingTransportRequest{transportNone};

    // Written by the audio thread each block and by a seek; read by the readout. Three stores, not one: a
    // refresh may read a position of one block with the length of the next, which the next refresh mends.
    std::atomic<int64_t> displayPosition{0};
    std::atomic<int64_t> displayLength{0};
    std::atomic<bool> displayPositionValid{false};

    // The audition: the message thread (under the processor's audition lock) publishes the buffer, then sets
    // its length and then playing, so an audio thread that sees playing finds that buffer; a stop clears
    // pending and playing before it empties the slot, and the audio thread, which checks pending first, then
    // playing, then the slot, stops on an empty slot. The audio thread advances the read position and ends
    // playing at the buffer's end.
    SingleSlotExchange<AuditionBuffer> auditionBufferSlot;
    std::atomic<int64_t> auditionReadPosition{0};
    std::atomic<int64_t> auditionLength{0};
    std::atomic<bool> auditionPending{false};
    std::atomic<bool> auditionPlaying{false};
};
} // namespace quillbeat
