// The audio callback: it holds the block's playback snapshot, sends the plug-in's transport requests, and lets
// the player play the audition, the standalone program's transport or, in a plug-in, the cues at the host's
// play-head after the recording step has read the host's position into the transport readout. Nothing here
// waits, locks (beyond try-locks) or allocates.
#include "processor/QuillbeatAudioProcessor.h"

#include "timeline/HostBarTracker.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
namespace
{
using Position = juce::AudioPlayHead::PositionInfo;

// The pointer leads into the snapshot, so it may be used only while the block's lease is held.
const ProjectTimeline* validTimeline (const PlaybackSnapshot* snapshot)
{
    return snapshot != nullptr && isPlaybackSnapshotValid (*snapshot) ? &snapshot->timeline : nullptr;
}

// A time in seconds counts only with a known rate, since it has to be converted to samples.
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

// The buffer is cleared first, so each early return below leaves silence. audioTimeline is set
// only while the lease is held, and the methods called from here read the snapshot through it.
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

void QuillbeatAudioProcessor::playSnapshotBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Without a valid timeline there is no rate to disagree with, so an audition can still play.
    const bool rateOk = !isPlaybackSnapshotValid (*audioTimeline) ||
                        isSameSampleRate (audioTimeline->timeline.sampleRate, engineSampleRate.load ());
    const bool standalone = isStandaloneWrapper ();

    // Comes before the audition's return, so a transport request goes out even in a block the
    // audition fills.
    if (!standalone)
        player.sendHostTransportRequest (midi);

    // An audition that renders takes the whole block: neither cues nor the recording step run in
    // it.
    if (rateOk && player.renderAuditionBlock (buffer, timelineRevision.load (), engineSampleRate.load ()))
        return;

    if (standalone)
    {
        if (rateOk && player.isOutputReady ())
            player.renderStandalonePlayback (buffer,
                                             {*audioTimeline, engineSampleRate.load (), recordPassActive.load ()});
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

    // Placed before the readiness test, so the transport readout follows the host even with no
    // output to play. It also updates recordPassActive, which the block built below reads.
    captureRecordPassBlock (&*position);

    const bool ready = rateOk && player.isOutputReady ();
    const CuePlayer::Block block{*audioTimeline, engineSampleRate.load (), recordPassActive.load ()};
    if (position->getIsPlaying ())
    {
        if (ready && canRenderToOutput ())
            player.renderHostSyncedPlayback (buffer, *position, block, hostKind, isNonRealtime ());
    }
    else if (ready)
    {
        // While the host stands still nothing is rendered; the stream is only prepared at the
        // play-head.
        player.primeStreamAtHostPosition (*position, block);
    }
}

void QuillbeatAudioProcessor::passPositionToRecordCapture (const Position& position)
{
    // If the readout is in use, this block's update is skipped and the previous values stay.
    const juce::ScopedTryLock tl (transportLock);
    if (!tl.isLocked ())
        return;

    auto& transport = hostTransport;
    const auto rate = engineSampleRate.load ();
    transport.playing = position.getIsPlaying ();
    const auto bpm = position.getBpm ();
    // When the host gives no tempo, the last one is kept and only the valid flag drops; meter and
    // ppq work alike.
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
        // The resolver's state is reset on a stop, so the next start does not build on bars from
        // the previous run.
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
    // During an active pass the old timeline does not describe what is playing, so no bar is
    // shown.
    if (timeline == nullptr || recordCapture.active)
    {
        clearBar (transport);
        return;
    }
    // The end is exclusive: with 480000 total samples, 479999 is still inside and 480000 is past
    // the end.
    if (hasSample && mapHostSampleToTimeline (audioTimeline, s) >= timeline->totalSamples)
    {
        transport.pastEnd = true;
        clearBar (transport);
        return;
    }
    if (const auto count = position.getBarCount ())
    {
        // A count below 1 is raised by one before the comparison, so 0 is taken as bar 1. In an
        // 8-bar timeline a count of 8 passes and 9 is past the end.
        const auto h = *count < 1 ? *count + 1 : *count;
        if (h > timeline->totalBars)
        {
            transport.pastEnd = true;
            clearBar (transport);
            return;
        }
    }

    // Asked only after both end checks, so a position they place past the end does not reach the
    // resolver's state.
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
        // With a custom start bar of 5, raw bar 5 is shown as 1 and raw bar 7 as 3; raw bar 4
        // gives 0, which is shown as 0 and marked invalid.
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

bool QuillbeatAudioProcessor::canRenderToOutput () const
{
    if (isSuspended () || getTotalNumOutputChannels () < 1)
        return false;
    // A layout with no output buses at all is accepted; otherwise the main bus must have a
    // channel.
    return getBusCount (false) == 0 || getMainBusNumOutputChannels () > 0;
}
} // namespace quillbeat
