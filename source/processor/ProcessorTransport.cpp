// The transport's message-thread side: seek and play/pause of the standalone program, the Play button's
// start and stop requests to the host, and the position the readout shows.
#include "processor/QuillbeatAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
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
    // Play means the cue track: an audition still rendering or playing in its place stops first.
    stopAudition ();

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

juce::String QuillbeatAudioProcessor::getOutputWavPath ()
{
    const juce::ScopedLock sl (stateLock);
    const juce::ScopedLock ol (outputLock);
    return status.outputPath;
}

void QuillbeatAudioProcessor::setDisplayPosition (int64_t position, int64_t length, bool valid)
{
    displayPosition = position;
    displayLength = length;
    displayPositionValid = valid;
}
} // namespace quillbeat
