// The audio thread's side plays the cue track; nothing there waits, locks or allocates, except the bounded
// waits of an offline render. The message thread's side only stores requests the audio thread takes.
#include "processor/CuePlayer.h"

#include "processor/SameSampleRate.h"
#include "timeline/ClickTrack.h"
#include "timeline/HostBarTracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillbeat
{
namespace
{
using Position = juce::AudioPlayHead::PositionInfo;

// The scratch block never shrinks below this, so the chunked read has room to advance even when
// the host announces a block size of 0.
constexpr int kMinScratchSamples = 64;
// A backward jump by more than one stream block is worth keeping the blocks around its target ready.
constexpr int64_t kBackwardJumpHintSamples = kStreamBlockSamples;

// Folds "no snapshot" and "unusable snapshot" into one null result, so callers need a single test
// before they touch the timeline.
const ProjectTimeline* validTimeline (const PlaybackSnapshot* snapshot)
{
    return snapshot != nullptr && isPlaybackSnapshotValid (*snapshot) ? &snapshot->timeline : nullptr;
}

// The host's sample, else its seconds at the rate, else the downbeat of its bar count; -1 when none.
int64_t hostPositionToSample (const Position& position, const PlaybackSnapshot* snapshot, double rate)
{
    // A negative sample, such as a host's pre-roll, is returned as it is; callers treat anything
    // below 0 as no position.
    if (const auto samples = position.getTimeInSamples ())
        return *samples;
    if (const auto seconds = position.getTimeInSeconds (); seconds && rate > 0.0)
    {
        const auto scaled = *seconds * rate;
        // A host's garbage seconds must not reach llround, whose result is then unspecified.
        if (!std::isfinite (scaled) || std::abs (scaled) >= 9.0e18)
            return -1;
        // For example, 1.5 seconds at 48000 Hz give sample 72000.
        return std::llround (scaled);
    }
    if (const auto* timeline = validTimeline (snapshot))
        if (const auto bars = position.getBarCount (); bars && *bars > 0)
            return timeline->sampleAt (static_cast<int> (std::min<int64_t> (*bars, std::numeric_limits<int>::max ())),
                                       1.0);
    return -1;
}
} // namespace

int64_t mapHostSampleToTimeline (const PlaybackSnapshot* snapshot, int64_t hostSample)
{
    const auto* timeline = validTimeline (snapshot);
    return timeline != nullptr ? hostToTimelineSample (hostSample, *timeline) : hostSample;
}

void CuePlayer::prepare (int maximumBlockSize)
{
    const auto samples = juce::jmax (kMinScratchSamples, maximumBlockSize);
    // Skipped when the size already fits. The last argument lets the buffer keep its allocation
    // when that is large enough, and the old contents are not preserved.
    if (scratchBuffer.getNumChannels () != 1 || scratchBuffer.getNumSamples () != samples)
        scratchBuffer.setSize (1, samples, false, false, true);
    hostStreamPrimed = false;
}

void CuePlayer::seekStandalone (float fraction)
{
    const auto length = previewStream.getLengthInSamples ();
    if (length <= 0)
        return;

    // The order of the arguments to std::min matters: a NaN fails both comparisons and becomes
    // 1.0, so the cast below always gets a finite number.
    const double f = fraction < 0.0f ? 0.0 : std::min (1.0, static_cast<double> (fraction));
    const auto last = length - 1;
    // Scaling by the last index keeps the target inside the output: with 1000 samples, 0.5 gives
    // trunc (499.5) = 499 and 1.0 gives 999, never 1000.
    const auto target =
        juce::jlimit<int64_t> (0, last, static_cast<int64_t> (std::trunc (static_cast<double> (last) * f)));

    // The audio thread takes the request at the start of its next block, so a block in flight cannot undo it.
    standaloneSeekRequest.store (target, std::memory_order_release);
    // The stream and the readout move at once as well, so a seek shows even before another block
    // runs.
    previewStream.setReadPosition (target);
    setStreamHints (target, streamHintSecond.load ());
    setDisplayPosition (target, length, true);
}

bool CuePlayer::startStandalone ()
{
    const auto length = previewStream.getLengthInSamples ();
    if (length <= 0)
        return false;
    // After playing to the end the cursor equals the length, so the next start falls into the
    // branch below and begins again at 0.
    auto cursor = getStandaloneCursor ();
    if (cursor < 0 || cursor >= length)
    {
        cursor = 0;
        // The reset goes through the request because only the audio thread writes
        // standaloneCursor.
        standaloneSeekRequest.store (0, std::memory_order_release);
    }
    setStreamHints (cursor, streamHintSecond.load ());
    previewStream.setReadPosition (cursor);
    // Set last, so a block that sees the flag also finds the request and the stream position in
    // place.
    standalonePlaying = true;
    return true;
}

int64_t CuePlayer::getStandaloneCursor () const
{
    // A request not yet taken wins over the cursor, which still holds the place before the seek.
    const auto seek = standaloneSeekRequest.load (std::memory_order_acquire);
    return seek >= 0 ? seek : standaloneCursor.load (std::memory_order_acquire);
}

CuePlayerPosition CuePlayer::getPosition () const
{
    return {displayPosition.load (), displayLength.load (), displayPositionValid.load (), standalonePlaying.load ()};
}

// From here until finishAuditionRender or a stop, renderAuditionBlock claims the blocks without
// adding sound. The old buffer is withdrawn so that it cannot play again.
void CuePlayer::beginAuditionRender ()
{
    auditionPlaying = false;
    auditionPending = true;
    auditionReadPosition = 0;
    auditionLength = 0;
    auditionBufferSlot.publish (nullptr);
}

void CuePlayer::playAudition (std::unique_ptr<AuditionBuffer> rendered)
{
    // The length is read before the move, which leaves rendered empty; the pointer must not be
    // null. This method does not clear auditionPending, so the bar is heard only once
    // finishAuditionRender has been called too.
    const auto length = static_cast<int64_t> (rendered->samples.getNumSamples ());
    auditionBufferSlot.publish (std::move (rendered));
    auditionReadPosition = 0;
    auditionLength = length;
    // Raised after the buffer and the read position are set, so a block that sees it starts the
    // new bar at sample 0.
    auditionPlaying = true;
}

void CuePlayer::stopAudition ()
{
    auditionPending = false;
    auditionPlaying = false;
    auditionReadPosition = 0;
    auditionLength = 0;
    auditionBufferSlot.publish (nullptr);
}

void CuePlayer::dropAudition ()
{
    auditionPending = false;
    auditionPlaying = false;
    auditionBufferSlot.publish (nullptr);
}

AuditionState CuePlayer::getAuditionProgress () const
{
    return {0, auditionReadPosition.load (), auditionLength.load (), auditionPending.load (), auditionPlaying.load ()};
}

bool CuePlayer::renderAuditionBlock (juce::AudioBuffer<float>& buffer, int64_t timelineRevision, double engineRate)
{
    // Pending is tested before playing: the block is claimed and the buffer left as the caller
    // passed it, so silence depends on the caller having cleared it.
    if (auditionPending.load ())
        return true;
    if (!auditionPlaying.load ())
        return false;

    auto lease = auditionBufferSlot.tryRead ();
    const auto* audition = lease.get ();
    // A bar rendered for another timeline revision or sample rate would sound wrong, so it ends
    // the audition, and false gives the block back to the cue track.
    if (audition == nullptr || audition->samples.getNumSamples () == 0 ||
        audition->timelineRevision != timelineRevision || !isSameSampleRate (audition->sampleRate, engineRate))
    {
        auditionPlaying = false;
        return false;
    }

    const auto length = static_cast<int64_t> (audition->samples.getNumSamples ());
    const auto position = auditionReadPosition.load ();
    // With 1000 samples, a read position of 900 and a block of 512, n is 100. The other 412
    // samples get nothing, the position becomes 1000 and playing ends, yet the block still counts
    // as the audition's.
    const auto n = static_cast<int> (juce::jlimit<int64_t> (0, buffer.getNumSamples (), length - position));
    for (int channel = 0; n > 0 && channel < buffer.getNumChannels (); ++channel)
        buffer.addFrom (channel, 0, audition->samples, 0, static_cast<int> (position), n);
    auditionReadPosition = position + n;
    if (position + n >= length)
        auditionPlaying = false;
    return true;
}

// The preview metronome: only a click track built for the timeline being played, at the engine's rate.
void CuePlayer::mixClickTrackIntoBlock (juce::AudioBuffer<float>& buffer, int numSamples, int64_t timelineStart,
                                        const Block& block)
{
    if (!previewMetronome.load () || numSamples <= 0)
        return;
    auto lease = clickTrackSlot.tryRead ();
    const auto* track = lease.get ();
    // Clicks from another revision or rate would fall beside the beats, so the block goes without
    // them.
    if (track == nullptr || track->timelineRevision != block.snapshot.timelineRevision ||
        !isSameSampleRate (track->sampleRate, block.engineRate))
        return;
    // A view of the block's first samples; it refers to the channels and allocates nothing.
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers (), buffer.getNumChannels (),
                                   std::min (numSamples, buffer.getNumSamples ()));
    mixClicks (view, track->clicks, timelineStart);
}

int64_t CuePlayer::takeStandaloneCursor ()
{
    // The exchange leaves -1 behind, so each seek is applied once; without a request the cursor
    // stays where the last block left it.
    const auto seek = standaloneSeekRequest.exchange (-1, std::memory_order_acq_rel);
    if (seek >= 0)
        standaloneCursor.store (seek, std::memory_order_release);
    return standaloneCursor.load (std::memory_order_acquire);
}

void CuePlayer::renderStandalonePlayback (juce::AudioBuffer<float>& buffer, const Block& block)
{
    const auto length = previewStream.getLengthInSamples ();
    const auto cursor = takeStandaloneCursor ();

    // While paused, the stream is parked at the cursor in every block, and a seek made during the
    // pause shows in the readout.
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
    // Muting or a recording pass holds the cursor still without ending playback, so it goes on
    // from the same sample afterwards. In a host the position keeps moving with the play-head
    // instead.
    if (previewMuted.load () || block.recordPassActive)
    {
        setDisplayPosition (cursor, length, true);
        return;
    }

    const auto start = std::max<int64_t> (0, cursor);
    const auto n = static_cast<int> (juce::jlimit<int64_t> (0, buffer.getNumSamples (), length - start));
    previewStream.setReadPosition (start);
    if (n > 0)
        readPreviewIntoBuffer (buffer, n, start, length, nullptr, block.engineRate);
    // Comes after the read because that overwrites the buffer, while the clicks are mixed on top.
    mixClickTrackIntoBlock (buffer, n, start, block);

    const auto end = start + n;
    // The cursor moves by the samples played, not by the block size, so it stops exactly at the
    // length: from 900 of 1000 a block of 512 moves it to 1000.
    standaloneCursor.store (end, std::memory_order_release);
    setDisplayPosition (end, length, true);
    if (end >= length)
        standalonePlaying = false;
}

// Copies the mono stream to every channel, replacing what the buffer held. A null snapshot selects
// the read that never waits; with a snapshot the read may wait, and a failure clears the whole
// buffer. False from the first check leaves the buffer untouched.
bool CuePlayer::readPreviewIntoBuffer (juce::AudioBuffer<float>& buffer, int numSamples, int64_t start, int64_t end,
                                       const PreviewSnapshot* snapshot, double engineRate)
{
    if (!isSameSampleRate (previewStream.getSampleRate (), engineRate) || buffer.getNumChannels () < 1 ||
        numSamples < 1 || scratchBuffer.getNumSamples () < 1)
        return false;

    auto* scratch = scratchBuffer.getWritePointer (0);
    const auto scratchLength = scratchBuffer.getNumSamples ();
    numSamples = std::min (numSamples, buffer.getNumSamples ());
    for (int done = 0; done < numSamples;)
    {
        const auto position = start + done;
        // A block larger than the scratch is read in pieces: 10000 samples through a scratch of
        // 4096 take 4096, 4096 and 1808.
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
        // Samples from end onward become silence. With end at 5000, a chunk of 4096 starting at
        // 4096 keeps 904 samples and clears 3192.
        const auto inside = static_cast<int> (juce::jlimit<int64_t> (0, chunk, end - position));
        if (inside < chunk)
            juce::FloatVectorOperations::clear (scratch + inside, chunk - inside);
        for (int channel = 0; channel < buffer.getNumChannels (); ++channel)
            buffer.copyFrom (channel, done, scratch, chunk);
        done += chunk;
    }
    return true;
}

void CuePlayer::positionStreamForHostBlock (int64_t timelineSample, int blockLength)
{
    // Read before it is overwritten below; it is where this block would start if the host had
    // simply played on.
    const auto expected = hostStreamExpectedNext.load ();
    if (hostStreamPrimed.exchange (true))
    {
        // The first hint keeps the place where playback began and the second takes the target of
        // the last long backward jump, such as the start of a host's loop. Forward jumps and short
        // steps back change neither.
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

void CuePlayer::renderHostSyncedPlayback (juce::AudioBuffer<float>& buffer, const Position& position,
                                          const Block& block, HostKind hostKind, bool offline)
{
    if (block.recordPassActive)
    {
        setDisplayPosition (0, 0, false);
        return;
    }
    const auto* snapshot = &block.snapshot;
    const auto hostSample = hostPositionToSample (position, snapshot, block.engineRate);
    // A missing position stays -1 and is not mapped, since the mapping could turn it into a real
    // place on the timeline.
    const auto b = hostSample < 0 ? int64_t{-1} : mapHostSampleToTimeline (snapshot, hostSample);
    if (b < 0)
    {
        setDisplayPosition (0, 0, false);
        return;
    }
    const bool valid = isPlaybackSnapshotValid (block.snapshot);
    const auto c = valid ? block.snapshot.timeline.totalSamples : int64_t{0};
    if (valid && b >= c)
    {
        setDisplayPosition (b, c, true); // past the end: silence
        return;
    }
    if (!shouldPlayAtHostPosition (hostKind, position, hostSample, validTimeline (snapshot), block.engineRate))
    {
        setDisplayPosition (0, 0, false);
        return;
    }

    const auto blockLength = buffer.getNumSamples ();
    // Done before the mute test below, so the stream follows the host while muted and is in place
    // when the sound returns.
    positionStreamForHostBlock (b, blockLength);

    PreviewSnapshot waited;
    int64_t f = 0;
    if (offline)
    {
        waited = previewStream.waitForStreamSnapshot ();
        // The length comes from the snapshot that is then read, so length and samples belong to
        // the same stream state.
        f = waited.lengthInSamples;
        if (f <= 0)
            return;
    }
    else
    {
        f = previewStream.getLengthInSamples ();
    }

    // The longer of timeline and stream is shown, so the readout has a length as soon as either is
    // known.
    const auto shown = std::max (c, f);
    setDisplayPosition (b, shown, shown > 0);

    // Null outside an offline render, which selects the read that never waits.
    const auto* streamed = waited.lengthInSamples > 0 ? &waited : nullptr;
    // The readout is already set, so it moves on while muted. Leaving here also skips the clicks,
    // so mute silences both.
    if (f <= 0 || previewMuted.load () ||
        !readPreviewIntoBuffer (buffer, blockLength, b, f, streamed, block.engineRate))
        return;
    mixClickTrackIntoBlock (buffer, blockLength, b, block);

    // The stream may have changed since the last chunk: a one-sample waiting read checks it again.
    float probe = 0.0f;
    // Clearing takes the clicks out as well: a block is kept whole or dropped whole.
    if (streamed != nullptr && previewStream.readStreamWaiting (*streamed, b, &probe, 1) != 0)
        buffer.clear ();
}

void CuePlayer::primeStreamAtHostPosition (const Position& position, const Block& block)
{
    // Reset before the early returns, so the next playing block counts as a fresh start and sets
    // the first hint even when no stream is open now.
    hostStreamPrimed = false;
    hostStreamExpectedNext = -1;
    if (previewStream.getLengthInSamples () <= 0)
        return;
    const auto hostSample = hostPositionToSample (position, &block.snapshot, block.engineRate);
    if (hostSample < 0)
        return;
    const auto b = mapHostSampleToTimeline (&block.snapshot, hostSample);
    if (b >= 0)
        previewStream.setReadPosition (b);
}

void CuePlayer::setStreamHints (int64_t first, int64_t second)
{
    // Both values are remembered because callers often change one and must pass the other on
    // unchanged.
    streamHintFirst = first;
    streamHintSecond = second;
    previewStream.setHintPositions (first, second);
}

void CuePlayer::setDisplayPosition (int64_t position, int64_t length, bool valid)
{
    displayPosition = position;
    displayLength = length;
    displayPositionValid = valid;
}
} // namespace quillbeat
