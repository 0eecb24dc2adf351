// The transport's message-thread side: seek and play/pause of the standalone program, the Play button's
// start and stop requests to the host, the preview's mute and metronome, and the transport readout.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/UserPrefs.h"
#include "timeline/TimelineServices.h"

#include <algorithm>
#include <cmath>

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

int64_t QuillbeatAudioProcessor::currentStandaloneCursor () const
{
    const auto seek = standaloneSeekRequest.load (std::memory_order_acquire);
    return seek >= 0 ? seek : standaloneCursor.load (std::memory_order_acquire);
}

void QuillbeatAudioProcessor::seekOutputToFraction (float fraction)
{
    const juce::ScopedLock sl (stateLock);
    if (!isStandaloneWrapper ())
        return;
    stopAudition ();
    stopAudition ();

    const auto length = previewStream.getLengthInSamples ();
    if (length <= 0)
        return;

    const double f = fraction < 0.0f ? 0.0 : std::min (1.0, static_cast<double> (fraction));
    const auto last = length - 1;
    const auto target =
        juce::jlimit<int64_t> (0, last, static_cast<int64_t> (std::trunc (static_cast<double> (last) * f)));

    // The audio thread takes the request at the start of its next block, so a block in flight cannot undo it.
    standaloneSeekRequest.store (target, std::memory_order_release);
    previewStream.setReadPosition (target);
    setStreamHints (target, streamHintSecond.load ());
    setDisplayPosition (target, length, true);
}

void QuillbeatAudioProcessor::togglePlayback ()
{
    const juce::ScopedLock sl (stateLock);
    // A running audition stops here once auditions exist.

    if (!isStandaloneWrapper ())
    {
        const juce::ScopedLock tl (transportLock);
        pendingTransportRequest = hostTransport.playing ? transportStop : transportStart;
        return;
    }

    if (standalonePlaying.load ())
    {
        standalonePlaying = false; // pause: the cursor stays
        return;
    }

    const auto length = previewStream.getLengthInSamples ();
    if (length <= 0)
        return;
    auto cursor = currentStandaloneCursor ();
    if (cursor < 0 || cursor >= length)
    {
        cursor = 0;
        standaloneSeekRequest.store (0, std::memory_order_release);
    }
    setStreamHints (cursor, streamHintSecond.load ());
    previewStream.setReadPosition (cursor);
    standalonePlaying = true;
}

void QuillbeatAudioProcessor::setDisplayPosition (int64_t position, int64_t length, bool valid)
{
    displayPosition = position;
    displayLength = length;
    displayPositionValid = valid;
}

void QuillbeatAudioProcessor::setPreviewMetronome (bool on)
{
    const juce::ScopedLock sl (stateLock);
    previewMetronome = on;
    UserPrefs::instance ().setPreviewMetronome (on);
}

void QuillbeatAudioProcessor::setPreviewMuted (bool muted)
{
    const juce::ScopedLock sl (stateLock);
    previewMuted.exchange (muted);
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
    out.position = displayPosition.load ();
    out.length = displayLength.load ();
    out.positionValid = displayPositionValid.load ();
    out.standalonePlaying = standalonePlaying.load ();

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
