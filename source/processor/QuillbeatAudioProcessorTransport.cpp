// The transport's message-thread side: seek and play/pause of the standalone program, the Play button's
// start and stop requests to the host, the preview's mute and metronome, and the transport readout.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/UserPrefs.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
namespace
{
// The bar whose start is the last at or before the position; 0 when none starts there.
int barAtSample (const ProjectTimeline& timeline, int64_t position)
{
    int bar = 0;
    for (const auto& anchor : timeline.barSampleMap)
    {
        if (anchor.sample > position)
            break;
        bar = anchor.bar;
    }
    return bar;
}
} // namespace

void QuillbeatAudioProcessor::seekOutputToFraction (float fraction)
{
    const juce::ScopedLock sl (stateLock);
    if (!isStandaloneWrapper ())
        return;
    stopAudition ();
    player.seekStandalone (fraction);
}

void QuillbeatAudioProcessor::togglePlayback ()
{
    const juce::ScopedLock sl (stateLock);
    // A running audition is not stopped: it plays on in place of the cue track until it ends.

    if (!isStandaloneWrapper ())
    {
        const juce::ScopedLock tl (transportLock);
        player.requestHostTransport (hostTransport.playing ? transportStop : transportStart);
        return;
    }

    if (player.isStandalonePlaying ())
    {
        player.pauseStandalone (); // the cursor stays
        return;
    }
    player.startStandalone ();
}

void QuillbeatAudioProcessor::setPreviewMetronome (bool on)
{
    const juce::ScopedLock sl (stateLock);
    player.setPreviewMetronome (on);
    UserPrefs::instance ().setPreviewMetronome (on);
}

void QuillbeatAudioProcessor::setPreviewMuted (bool muted)
{
    const juce::ScopedLock sl (stateLock);
    player.setPreviewMuted (muted);
    const juce::ScopedLock ol (outputLock);
    status.previewMuted = muted;
}

void QuillbeatAudioProcessor::getTransportDisplay (TransportDisplayInfo& out)
{
    const juce::ScopedLock sl (stateLock);
    out = TransportDisplayInfo{};
    {
        const juce::ScopedLock tl (transportLock);
        static_cast<HostTransportInfo&> (out) = hostTransport;
    }
    const auto shown = player.getPosition ();
    out.position = shown.position;
    out.length = shown.length;
    out.positionValid = shown.valid;
    out.standalonePlaying = shown.standalonePlaying;

    if (isStandaloneWrapper () && out.standalonePlaying && isTimelineValid (recordedTimeline))
        readStandalonePosition (out);
}

void QuillbeatAudioProcessor::readStandalonePosition (TransportDisplayInfo& out) const
{
    const auto bar = barAtSample (recordedTimeline, out.position);
    if (bar < 1)
        return;

    out.playing = true;
    out.rawBar = bar;
    out.tempo = recordedTimeline.tempoAtBarStart (bar);
    out.tempoValid = out.tempo > 0.0;

    const auto meter = recordedTimeline.meterAtBar (bar);
    out.numerator = meter.num;
    out.denominator = meter.den;
    out.timeSignatureValid = true;

    const auto& cues = settings.barCues;
    if (cues.useCustomStartBar)
    {
        const auto numbered = bar - cues.customStartBar + 1;
        out.customNumbering = true;
        out.barValid = numbered >= 1;
        out.displayedBar = numbered >= 1 ? numbered : 0;
    }
    else
    {
        out.displayedBar = bar;
        out.customNumbering = false;
        out.barValid = true;
    }

    out.pastEnd = recordedTimeline.totalSamples > 0 && out.position >= recordedTimeline.totalSamples;
}
} // namespace quillbeat
