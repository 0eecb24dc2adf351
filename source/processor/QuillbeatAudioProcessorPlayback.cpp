// The audio callback's steps once it holds the block's playback snapshot: transport MIDI, the audition,
// then the standalone transport or, in a plug-in, the capture step and the cues at the host's play-head.
// Nothing here waits, locks (beyond try-locks) or allocates, except the bounded waits of offline renders.
#include "processor/QuillbeatAudioProcessor.h"

#include "timeline/ClickTrack.h"
#include "timeline/HostBarTracker.h"
#include "timeline/TimelineServices.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillbeat
{
namespace
{
using Position = juce::AudioPlayHead::PositionInfo;

// A backward jump by more than one stream block is worth keeping the blocks around its target ready.
constexpr int64_t kBackwardJumpHintSamples = kStreamBlockSamples;

const ProjectTimeline* validTimeline (const PlaybackSnapshot* snapshot)
{
    return snapshot != nullptr && isPlaybackSnapshotValid (*snapshot) ? &snapshot->timeline : nullptr;
}

// The host's sample, else its seconds at the rate, else the downbeat of its bar count; -1 when none.
int64_t hostPositionToSample (const Position& position, const PlaybackSnapshot* snapshot, double rate)
{
    if (const auto samples = position.getTimeInSamples ())
        return *samples;
    if (const auto seconds = position.getTimeInSeconds (); seconds && rate > 0.0)
    {
        const auto scaled = *seconds * rate;
        // A host's garbage seconds must not reach llround, whose result is then unspecified.
        if (!std::isfinite (scaled) || std::abs (scaled) >= 9.0e18)
            return -1;
        return std::llround (scaled);
    }
    if (const auto* timeline = validTimeline (snapshot))
        if (const auto bars = position.getBarCount (); bars && *bars > 0)
            return timeline->sampleAt (static_cast<int> (std::min<int64_t> (*bars, std::numeric_limits<int>::max ())),
                                       1.0);
    return -1;
}

bool hostGivesSample (const Position& position, double rate)
{
    return position.getTimeInSamples ().hasValue () || (rate > 0.0 && position.getTimeInSeconds ().hasValue ());
}

void clearBar (HostTransportInfo& transport)
{
    transport.displayedBar = 0;
    transport.rawBar = 0;
    transport.customNumbering = false;
}
} // namespace

void QuillbeatAudioProcessor::playSnapshotBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const bool rateOk = !isPlaybackSnapshotValid (*audioTimeline) ||
                        isSameSampleRate (audioTimeline->timeline.sampleRate, engineSampleRate.load ());
    const bool standalone = isStandaloneWrapper ();

    if (!standalone)
        sendTransportMidi (midi, pendingTransportRequest);

    if (rateOk && renderAuditionBlock (buffer))
        return;

    if (standalone)
    {
        if (rateOk && outputReady.load ())
            renderStandalonePlayback (buffer);
        return;
    }
    playPluginBlock (buffer, rateOk);
}

void QuillbeatAudioProcessor::playPluginBlock (juce::AudioBuffer<float>& buffer, bool rateOk)
{
    auto* head = getPlayHead ();
    if (head == nullptr)
        return;
    const auto position = head->getPosition ();
    if (!position)
        return;

    captureRecordPassBlock (&*position);

    const bool ready = rateOk && outputReady.load ();
    if (position->getIsPlaying ())
    {
        if (ready && canRenderToOutput ())
            renderHostSyncedPlayback (buffer, *position);
    }
    else if (ready)
    {
        primeStreamAtHostPosition (*position);
    }
}

// True when the block belongs to the audition: silent while it renders, its samples while it plays.
bool QuillbeatAudioProcessor::renderAuditionBlock (juce::AudioBuffer<float>& buffer)
{
    if (auditionPending.load ())
        return true;
    if (!auditionPlaying.load ())
        return false;

    auto lease = auditionBufferSlot.tryRead ();
    const auto* audition = lease.get ();
    if (audition == nullptr || audition->samples.getNumSamples () == 0 ||
        audition->timelineRevision != timelineRevision.load () ||
        !isSameSampleRate (audition->sampleRate, engineSampleRate.load ()))
    {
        auditionPlaying = false;
        return false;
    }

    const auto length = static_cast<int64_t> (audition->samples.getNumSamples ());
    const auto position = auditionReadPosition.load ();
    const auto n = static_cast<int> (juce::jlimit<int64_t> (0, buffer.getNumSamples (), length - position));
    for (int channel = 0; n > 0 && channel < buffer.getNumChannels (); ++channel)
        buffer.addFrom (channel, 0, audition->samples, 0, static_cast<int> (position), n);
    auditionReadPosition = position + n;
    if (position + n >= length)
        auditionPlaying = false;
    return true;
}

// The preview metronome: only a click track built for the timeline being played, at the engine's rate.
void QuillbeatAudioProcessor::mixClickTrackIntoBlock (juce::AudioBuffer<float>& buffer, int numSamples,
                                                      int64_t timelineStart)
{
    if (!previewMetronome.load () || numSamples <= 0 || audioTimeline == nullptr)
        return;
    auto lease = clickTrackSlot.tryRead ();
    const auto* track = lease.get ();
    if (track == nullptr || track->timelineRevision != audioTimeline->timelineRevision ||
        !isSameSampleRate (track->sampleRate, engineSampleRate.load ()))
        return;
    // A view of the block's first samples; it refers to the channels and allocates nothing.
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers (), buffer.getNumChannels (),
                                   std::min (numSamples, buffer.getNumSamples ()));
    mixClicks (view, track->clicks, timelineStart);
}

int64_t QuillbeatAudioProcessor::takeStandaloneCursor ()
{
    const auto seek = standaloneSeekRequest.exchange (-1, std::memory_order_acq_rel);
    if (seek >= 0)
        standaloneCursor.store (seek, std::memory_order_release);
    return standaloneCursor.load (std::memory_order_acquire);
}

void QuillbeatAudioProcessor::renderStandalonePlayback (juce::AudioBuffer<float>& buffer)
{
    const auto length = previewStream.getLengthInSamples ();
    const auto cursor = takeStandaloneCursor ();

    if (!standalonePlaying.load ())
    {
        if (length > 0 && cursor >= 0)
            previewStream.setReadPosition (cursor);
        setDisplayPosition (cursor, length, length > 0 && cursor >= 0);
        return;
    }
    if (length <= 0)
    {
        standalonePlaying = false;
        setDisplayPosition (0, 0, false);
        return;
    }
    if (previewMuted.load () || recordPassActive.load ())
    {
        setDisplayPosition (cursor, length, true);
        return;
    }

    const auto start = std::max<int64_t> (0, cursor);
    const auto n = static_cast<int> (juce::jlimit<int64_t> (0, buffer.getNumSamples (), length - start));
    previewStream.setReadPosition (start);
    if (n > 0)
        readPreviewIntoBuffer (buffer, n, start, length, nullptr);
    mixClickTrackIntoBlock (buffer, n, start);

    const auto end = start + n;
    standaloneCursor.store (end, std::memory_order_release);
    setDisplayPosition (end, length, true);
    if (end >= length)
        standalonePlaying = false;
}

bool QuillbeatAudioProcessor::readPreviewIntoBuffer (juce::AudioBuffer<float>& buffer, int numSamples, int64_t start,
                                                     int64_t end, const PreviewSnapshot* snapshot)
{
    if (!isSameSampleRate (previewStream.getSampleRate (), engineSampleRate.load ()) || buffer.getNumChannels () < 1 ||
        numSamples < 1 || scratchBuffer.getNumSamples () < 1)
        return false;

    auto* scratch = scratchBuffer.getWritePointer (0);
    const auto scratchLength = scratchBuffer.getNumSamples ();
    numSamples = std::min (numSamples, buffer.getNumSamples ());
    for (int done = 0; done < numSamples;)
    {
        const auto position = start + done;
        const auto chunk = std::min (scratchLength, numSamples - done);
        if (snapshot == nullptr)
        {
            previewStream.readStreamNonBlocking (position, scratch, chunk);
        }
        else if (previewStream.readStreamWaiting (*snapshot, position, scratch, chunk) != 0)
        {
            // The waiting read gave up or the stream changed under it (it checks after every chunk).
            buffer.clear ();
            return false;
        }
        const auto inside = static_cast<int> (juce::jlimit<int64_t> (0, chunk, end - position));
        if (inside < chunk)
            juce::FloatVectorOperations::clear (scratch + inside, chunk - inside);
        for (int channel = 0; channel < buffer.getNumChannels (); ++channel)
            buffer.copyFrom (channel, done, scratch, chunk);
        done += chunk;
    }
    return true;
}

void QuillbeatAudioProcessor::positionStreamForHostBlock (int64_t timelineSample, int blockLength)
{
    const auto expected = hostStreamExpectedNext.load ();
    if (hostStreamPrimed.exchange (true))
    {
        if (expected >= 0 && timelineSample < expected - kBackwardJumpHintSamples)
            setStreamHints (streamHintFirst.load (), timelineSample);
    }
    else
    {
        setStreamHints (timelineSample, streamHintSecond.load ());
    }
    hostStreamExpectedNext = timelineSample + blockLength;
    previewStream.setReadPosition (timelineSample);
}

void QuillbeatAudioProcessor::renderHostSyncedPlayback (juce::AudioBuffer<float>& buffer, const Position& position)
{
    if (recordPassActive.load ())
    {
        setDisplayPosition (0, 0, false);
        return;
    }
    const auto hostSample = hostPositionToSample (position, audioTimeline, engineSampleRate.load ());
    const auto b = hostSample < 0 ? int64_t{-1} : mapHostSampleToTimeline (hostSample);
    if (b < 0)
    {
        setDisplayPosition (0, 0, false);
        return;
    }
    const bool valid = isPlaybackSnapshotValid (*audioTimeline);
    const auto c = valid ? audioTimeline->timeline.totalSamples : int64_t{0};
    if (valid && b >= c)
    {
        setDisplayPosition (b, c, true); // past the end: silence
        return;
    }
    if (!isCuePlaybackPosition (position, hostSample))
    {
        setDisplayPosition (0, 0, false);
        return;
    }

    const auto blockLength = buffer.getNumSamples ();
    positionStreamForHostBlock (b, blockLength);

    PreviewSnapshot offline;
    int64_t f = 0;
    if (isNonRealtime ())
    {
        offline = previewStream.waitForStreamSnapshot ();
        f = offline.lengthInSamples;
        if (f <= 0)
            return;
    }
    else
    {
        f = previewStream.getLengthInSamples ();
    }

    const auto shown = std::max (c, f);
    setDisplayPosition (b, shown, shown > 0);

    const auto* snapshot = offline.lengthInSamples > 0 ? &offline : nullptr;
    if (f <= 0 || previewMuted.load () || !readPreviewIntoBuffer (buffer, blockLength, b, f, snapshot))
        return;
    mixClickTrackIntoBlock (buffer, blockLength, b);

    // The stream may have changed since the last chunk: a one-sample waiting read checks it again.
    float probe = 0.0f;
    if (snapshot != nullptr && previewStream.readStreamWaiting (*snapshot, b, &probe, 1) != 0)
        buffer.clear ();
}

int64_t QuillbeatAudioProcessor::primeStreamAtHostPosition (const Position& position)
{
    hostStreamPrimed = false;
    hostStreamExpectedNext = -1;
    if (previewStream.getLengthInSamples () <= 0)
        return -1;
    const auto hostSample = hostPositionToSample (position, audioTimeline, engineSampleRate.load ());
    if (hostSample < 0)
        return hostSample;
    const auto b = mapHostSampleToTimeline (hostSample);
    if (b >= 0)
        previewStream.setReadPosition (b);
    return b;
}

void QuillbeatAudioProcessor::passPositionToRecordCapture (const Position& position)
{
    const juce::ScopedTryLock tl (transportLock);
    if (!tl.isLocked ())
        return;

    auto& transport = hostTransport;
    const auto rate = engineSampleRate.load ();
    transport.playing = position.getIsPlaying ();
    const auto bpm = position.getBpm ();
    transport.tempoValid = bpm.hasValue ();
    if (bpm)
        transport.tempo = *bpm;
    const auto meter = position.getTimeSignature ();
    transport.timeSignatureValid = meter.hasValue ();
    if (meter)
    {
        transport.numerator = meter->numerator;
        transport.denominator = meter->denominator;
    }
    const auto s = positionToSamples (position, rate);
    const auto hasSample = hostGivesSample (position, rate);

    if (!transport.playing)
    {
        transport.ppqValid = false;
        transport.pastEnd = false;
        barStrategyState.reset ();
        clearBar (transport);
        return;
    }

    const auto ppq = position.getPpqPosition ();
    transport.ppqValid = ppq.hasValue ();
    if (ppq)
        transport.ppqPosition = *ppq;

    const auto* timeline = validTimeline (audioTimeline);
    transport.pastEnd = false;
    transport.barValid = false;
    if (timeline == nullptr || recordCapture.active)
    {
        clearBar (transport);
        return;
    }
    if (hasSample && mapHostSampleToTimeline (s) >= timeline->totalSamples)
    {
        transport.pastEnd = true;
        clearBar (transport);
        return;
    }
    if (const auto count = position.getBarCount ())
    {
        const auto h = *count < 1 ? *count + 1 : *count;
        if (h > timeline->totalBars)
        {
            transport.pastEnd = true;
            clearBar (transport);
            return;
        }
    }

    const auto bar = resolveBarNumber (hostKind, position, timeline, s, hasSample, barStrategyState);
    if (!bar)
    {
        clearBar (transport);
        return;
    }

    transport.rawBar = *bar;
    const auto& announce = audioTimeline->announce;
    if (announce.useCustomStartBar)
    {
        const auto numbered = *bar - announce.customStartBar + 1;
        transport.customNumbering = true;
        transport.barValid = numbered >= 1;
        transport.displayedBar = numbered >= 1 ? numbered : 0;
    }
    else
    {
        transport.displayedBar = *bar;
        transport.barValid = true;
        transport.customNumbering = false;
    }
}

bool QuillbeatAudioProcessor::isCuePlaybackPosition (const Position& position, int64_t hostSample) const
{
    return shouldPlayAtHostPosition (hostKind, position, hostSample, validTimeline (audioTimeline),
                                     engineSampleRate.load ());
}

int64_t QuillbeatAudioProcessor::mapHostSampleToTimeline (int64_t hostSample) const
{
    const auto* timeline = validTimeline (audioTimeline);
    return timeline != nullptr ? hostToTimelineSample (hostSample, *timeline) : hostSample;
}

bool QuillbeatAudioProcessor::canRenderToOutput () const
{
    if (isSuspended () || getTotalNumOutputChannels () < 1)
        return false;
    return getBusCount (false) == 0 || getMainBusNumOutputChannels () > 0;
}

void QuillbeatAudioProcessor::setStreamHints (int64_t first, int64_t second)
{
    streamHintFirst = first;
    streamHintSecond = second;
    previewStream.setHintPositions (first, second);
}

void QuillbeatAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    buffer.clear ();
    if (isClosing)
        return;

    // A busy slot, or a writer waiting for it, keeps this block silent and any transport request pending.
    // The lease gives the slot back when it leaves this scope, early or not, and only when it took it.
    auto lease = playbackSlot.tryRead ();
    if (lease.get () == nullptr)
        return;

    audioTimeline = lease.get ();
    playSnapshotBlock (buffer, midi);
    audioTimeline = nullptr;
}
} // namespace quillbeat
