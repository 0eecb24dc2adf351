/*
 * Plays a file's samples to callers that must not touch the disk: one background thread decodes
 * blocks into a small set of slots, and readers copy out of them. Each slot's atomic state passes
 * from empty to busy to ready, and a reader holds it as copying, so samples are shared without a
 * mutex. Every request for a file gets a new generation number, which the thread marks active when
 * it starts serving it and opened when the attempt is over, whether or not it succeeded. Readers
 * compare these numbers to reject samples of an earlier file. The lock guards only the request
 * itself.
 */
#include "speech/PreviewStream.h"

#include "common/DiagnosticLog.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
constexpr int kIdleWaitMs = 3;
constexpr int kPollWaitMs = 1;
constexpr int kCloseSliceMs = 10;
constexpr double kRateToleranceHz = 1.0;
// Counted from the current block. With that block, the one before it and two for each hint, at
// most 1 + 8 + 1 + 4 = 14 blocks are wanted at once, or kStreamSlotCount if that is lower.
constexpr int kReadAheadBlocks = 8;

juce::uint32 elapsedSince (juce::uint32 startMs)
{
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
    // it gives 32.
    return juce::Time::getMillisecondCounter () - startMs;
}

void zero (float* dest, juce::int64 count)
{
    if (count > 0)
        juce::FloatVectorOperations::clear (dest, (int)count);
}

// Walks [position, position + count) of a stream of the given length: zeros what lies before 0 or at and
// after the end, and hands each piece inside to copyPiece (block, offset in the block, dest, samples), which
// answers false to end the walk there. False when a piece ended it.
template<typename CopyPiece>
bool walkStreamBlocks (juce::int64 position, float* dest, juce::int32 count, juce::int64 length, CopyPiece&& copyPiece)
{
    // For position -100, count 300 and length 150, the first 100 samples are zeroed, the next 150
    // go to copyPiece (in more pieces if they cross a block edge) and the last 50 are zeroed.
    juce::int64 pos = position;
    for (juce::int32 done = 0; done < count;)
    {
        const juce::int64 remaining = count - done;
        juce::int64 n = 0;
        // Must come before the division below, which rounds towards zero and would put small
        // negative positions in block 0 with a negative offset.
        if (pos < 0)
        {
            n = std::min (remaining, -pos);
            zero (dest + done, n);
        }
        else if (pos >= length)
        {
            // Nothing after the end can lie inside the file again, so the rest is filled in one go
            // and counts as success.
            zero (dest + done, remaining);
            return true;
        }
        else
        {
            const auto block = pos / kStreamBlockSamples;
            const auto offset = (int)(pos - block * kStreamBlockSamples);
            // A piece never crosses a block edge, so one slot can serve it whole, and never runs
            // past the end of the file.
            n = std::min ({remaining, (juce::int64) (kStreamBlockSamples - offset), length - pos});
            if (!copyPiece (block, offset, dest + done, (int)n))
                return false;
        }
        done += (juce::int32)n;
        pos += n;
    }
    return true;
}

// Samples of [position, position + count) that lie inside [0, length).
juce::int64 overlapWithFile (juce::int64 position, juce::int32 count, juce::int64 length)
{
    if (position >= length)
        return 0;
    // Position -100, count 300 and length 150 give an end of 150 and a result of 150. A range
    // wholly before 0 has a negative end, which the outer max turns into 0.
    const auto end = std::min (length, position + (juce::int64)count);
    return std::max<juce::int64> (0, end - std::max<juce::int64> (0, position));
}
} // namespace

PreviewStreamSource::PreviewStreamSource () : PreviewStreamSource (StreamReaderFactory{}) {}

PreviewStreamSource::PreviewStreamSource (StreamReaderFactory readerFactory)
    : juce::Thread ("QuillbeatPreviewStream"), openReader (std::move (readerFactory))
{
    for (auto& slot : slots)
        slot.buffer.clear ();
    formatManager.registerBasicFormats ();
    // Started last, because run () uses the slots and the format manager at once.
    startThread (juce::Thread::Priority::high);
}

PreviewStreamSource::~PreviewStreamSource ()
{
    // The thread works on this object's members, so it is stopped before they are destroyed.
    stopThread (kWaitBudgetMs);
}

void PreviewStreamSource::setSourceFile (const juce::String& path, double rate)
{
    {
        // Path, rate and counter change under one lock, so the thread can't pair one request's
        // path with another's rate. Asking for the same path again still raises the counter and
        // reopens the file.
        const juce::ScopedLock sl (lock);
        sourcePath = path;
        requestedRate = rate;
        ++requestCounter;
        requestedGeneration.store (requestCounter, std::memory_order_release);
    }
    // Wakes a caller waiting for the previous file, which then sees that its generation is out of
    // date.
    dataEvent.signal ();
    notify ();
}

bool PreviewStreamSource::closeAndWait ()
{
    juce::int32 gen = 0;
    {
        const juce::ScopedLock sl (lock);
        // An empty path makes openSource return without a reader, so serving this request means
        // only letting go of the file.
        sourcePath = {};
        ++requestCounter;
        gen = requestCounter;
        requestedGeneration.store (gen, std::memory_order_release);
    }
    dataEvent.signal ();
    notify ();

    const auto start = juce::Time::getMillisecondCounter ();
    // The thread resets its reader before it stores this number, so a match means the file is
    // closed.
    while (openedGeneration.load (std::memory_order_acquire) != gen)
    {
        // A stopped thread has released the file on its way out.
        if (!isThreadRunning ())
            return true;
        const auto elapsed = (int)elapsedSince (start);
        if (elapsed >= kCloseBudgetMs)
            return false;
        // Waits in slices because a thread that ends does not signal openedEvent; the loop has to
        // look for that itself. The time left is at least 1 ms here, so the wait is never zero or
        // negative.
        openedEvent.wait (std::min (kCloseSliceMs, kCloseBudgetMs - elapsed));
    }
    return true;
}

void PreviewStreamSource::setHintPositions (juce::int64 first, juce::int64 second)
{
    // Any negative position means no hint. The thread is not woken: it reads the hints on its next
    // turn.
    hintPosition1.store (first < 0 ? -1 : first, std::memory_order_relaxed);
    hintPosition2.store (second < 0 ? -1 : second, std::memory_order_relaxed);
}

// Copies what is already decoded and never waits. Returns the number of samples inside the file
// that had to be replaced by silence; those before the start or after the end don't count. It does
// not move readPosition, so on its own it does not make the thread load other blocks.
juce::int32 PreviewStreamSource::readStreamNonBlocking (juce::int64 position, float* dest, juce::int32 count)
{
    if (dest == nullptr || count <= 0)
        return 0;
    // The generation first: a length read after it is never older than that generation.
    const auto gen = activeGeneration.load (std::memory_order_acquire);
    const auto len = lengthInSamples.load (std::memory_order_acquire);

    juce::int64 missed = 0;
    walkStreamBlocks (position, dest, count, len,
                      [&] (juce::int64 block, int offset, float* piece, int n)
                      {
                          if (!copyFromReadySlot (gen, block, offset, piece, n))
                          {
                              // A missing block silences only its own piece; the walk goes on so
                              // that later blocks can still be heard.
                              zero (piece, n);
                              missed += n;
                          }
                          return true;
                      });

    // The thread moved to another request during the walk, so the buffer may hold only part of the
    // old file. All of it is silenced, and the count is replaced, not added to, so that no sample
    // is counted twice.
    if (activeGeneration.load (std::memory_order_acquire) != gen)
    {
        zero (dest, count);
        missed = overlapWithFile (position, count, len);
    }
    if (missed > 0)
        missCount.fetch_add (missed, std::memory_order_relaxed);
    return (juce::int32)missed;
}

bool PreviewStreamSource::isCurrent (const PreviewSnapshot& snapshot) const
{
    // The requested number exposes a newer request before the thread has reached it, the active
    // one shows what the slots are being filled for. A snapshot of length 0 is never current,
    // which is how a failed opening shows.
    return snapshot.lengthInSamples > 0 &&
           snapshot.generation == requestedGeneration.load (std::memory_order_acquire) &&
           snapshot.generation == activeGeneration.load (std::memory_order_acquire) && isThreadRunning () &&
           !threadShouldExit ();
}

PreviewSnapshot PreviewStreamSource::waitForStreamSnapshot ()
{
    const auto gen = requestedGeneration.load (std::memory_order_acquire);
    notify ();
    const auto start = juce::Time::getMillisecondCounter ();
    while (requestedGeneration.load (std::memory_order_acquire) == gen && isThreadRunning () && !threadShouldExit ())
    {
        if (openedGeneration.load (std::memory_order_acquire) == gen)
        {
            // Length and rate are read first and checked afterwards: if a newer request changed
            // them in between, its number is already visible and the snapshot is refused.
            const PreviewSnapshot snapshot{gen, getLengthInSamples (), getSampleRate ()};
            return isCurrent (snapshot) ? snapshot : PreviewSnapshot{};
        }
        if (elapsedSince (start) >= (juce::uint32)kWaitBudgetMs)
            break;
        // A short wait, so that the time budget and a stopping thread are noticed even when no
        // signal comes.
        dataEvent.wait (kPollWaitMs);
    }
    return {};
}

// All or nothing: returns 0 with the whole range filled, or count with the whole range silent,
// even if some blocks had already been copied.
juce::int32 PreviewStreamSource::readStreamWaiting (const PreviewSnapshot& snapshot, juce::int64 position, float* dest,
                                                    juce::int32 count)
{
    if (dest == nullptr || count <= 0)
        return 0;
    const auto fail = [dest, count]
    {
        zero (dest, count);
        return count;
    };
    if (!isCurrent (snapshot))
        return fail ();

    // Taken once, so the budget covers the whole call and not each block.
    const auto start = juce::Time::getMillisecondCounter ();
    const bool whole =
        walkStreamBlocks (position, dest, count, snapshot.lengthInSamples,
                          [&] (juce::int64 block, int offset, float* piece, int n)
                          {
                              if (!isCurrent (snapshot))
                                  return false;
                              // Moves the thread's window to this block, which then comes first in
                              // fillWantedBlocks. Without it the loop below could wait for a block
                              // that is not wanted.
                              readPosition.store (block * kStreamBlockSamples + offset, std::memory_order_relaxed);
                              notify ();
                              while (!copyFromReadySlot (snapshot.generation, block, offset, piece, n))
                              {
                                  if (!isCurrent (snapshot) || elapsedSince (start) >= (juce::uint32)kWaitBudgetMs)
                                      return false;
                                  dataEvent.wait (kPollWaitMs);
                              }
                              return true;
                          });
    if (!whole)
        return fail ();
    // The request may have changed after the last piece was copied.
    return isCurrent (snapshot) ? 0 : fail ();
}

void PreviewStreamSource::run ()
{
    while (!threadShouldExit ())
    {
        bool handledRequest = false;
        bool filled = false;
        try
        {
            // Each turn serves a pending request first and then fills at most one block, so a new
            // file waits for one block read at most, not for the whole window.
            handledRequest = reopenIfChanged ();
            if (reader != nullptr && !threadShouldExit ())
                filled = fillWantedBlocks ();
        }
        catch (const std::exception& failure)
        {
            dropSourceAfterFailure (failure.what ());
            handledRequest = true;
        }
        catch (...)
        {
            dropSourceAfterFailure ("unknown exception");
            handledRequest = true;
        }
        // Sleeps only when there was nothing to do; notify () ends the wait early.
        if (!filled && !handledRequest)
            wait (kIdleWaitMs);
    }
    releaseAllSlots ();
    lengthInSamples.store (0, std::memory_order_release);
    sampleRate.store (0.0, std::memory_order_release);
    reader.reset ();
    dataEvent.signal ();
}

bool PreviewStreamSource::reopenIfChanged ()
{
    juce::int32 gen = 0;
    juce::String path;
    double rate = 0.0;
    {
        const juce::ScopedLock sl (lock);
        gen = requestCounter;
        path = sourcePath;
        rate = requestedRate;
    }
    // Relaxed is enough, since this thread is the one that stores the number.
    if (gen == openedGeneration.load (std::memory_order_relaxed))
        return false;

    // The length goes to 0 before the new generation is published, so a reader that sees the new
    // number cannot see the old file's length with it.
    lengthInSamples.store (0, std::memory_order_release);
    activeGeneration.store (gen, std::memory_order_release);
    sampleRate.store (0.0, std::memory_order_release);
    releaseAllSlots ();
    reader.reset ();
    // Playback of a new file starts at its start more often than anywhere else: kept there until the caller
    // names a start, so that reads that move the window meanwhile (a warm-up, an offline pass) cannot take
    // the first blocks away just before they are played.
    hintPosition1.store (0, std::memory_order_relaxed);
    hintPosition2.store (-1, std::memory_order_relaxed);

    openSource (path, rate);

    // Stored even when openSource left no reader, so that waiting callers get their answer instead
    // of running out of time.
    openedGeneration.store (gen, std::memory_order_release);
    openedEvent.signal ();
    dataEvent.signal ();
    return true;
}

// The request being served counts as handled, so that nobody waits for it, and the stream plays silence.
// A newer request stays pending and is opened on the next turn.
void PreviewStreamSource::dropSourceAfterFailure (const char* reason)
{
    const auto gen = activeGeneration.load (std::memory_order_relaxed);
    lengthInSamples.store (0, std::memory_order_release);
    sampleRate.store (0.0, std::memory_order_release);
    releaseAllSlots ();
    reader.reset ();
    openedGeneration.store (gen, std::memory_order_release);
    openedEvent.signal ();
    dataEvent.signal ();
    try
    {
        DiagnosticLog::instance ().add ("stream stopped reading its file: " + juce::String (reason), "preview");
    }
    catch (...)
    {
        // Out of memory again: the line is lost, the stream goes on.
    }
}

void PreviewStreamSource::openSource (const juce::String& path, double rate)
{
    if (path.isEmpty () || !juce::File::isAbsolutePath (path))
        return;
    const juce::File file (path);
    if (!file.existsAsFile ())
        return;

    if (openReader)
        reader = openReader (file);
    else
        reader.reset (formatManager.createReaderFor (file));
    if (reader != nullptr && (reader->lengthInSamples < 1 || reader->numChannels == 0 || reader->sampleRate <= 0))
        reader.reset ();
    if (reader == nullptr)
        return;

    // Stored before the comparison, so after a mismatch the file's own rate can still be read
    // while the length stays 0.
    sampleRate.store (reader->sampleRate, std::memory_order_release);
    // Nothing here resamples, so a file at another rate is refused: with 48000 asked, 48000.5
    // passes and 44100 does not. A rate of 0 or less accepts any file.
    if (rate > 0 && std::abs (reader->sampleRate - rate) > kRateToleranceHz)
    {
        reader.reset ();
        return;
    }
    // Stored last, because a length above 0 is what marks the stream as playable.
    lengthInSamples.store (reader->lengthInSamples, std::memory_order_release);
}

juce::int64 PreviewStreamSource::blockOf (juce::int64 position, juce::int64 blockCount) const
{
    // Positions outside the file give its first or last block. blockCount must be at least 1.
    return juce::jlimit<juce::int64> (0, blockCount - 1, position / kStreamBlockSamples);
}

bool PreviewStreamSource::fillWantedBlocks ()
{
    if (reader == nullptr || reader->lengthInSamples < 1)
        return false;
    // Rounds up, so one sample beyond a full block adds a block.
    const auto blockCount = (reader->lengthInSamples + kStreamBlockSamples - 1) / kStreamBlockSamples;

    std::array<juce::int64, kStreamSlotCount> wanted{};
    int wantedCount = 0;
    // The order of the calls is the order of loading. Blocks outside the file, repeats and
    // whatever no longer fits the slots are dropped, so the least urgent go first.
    const auto want = [&] (juce::int64 block)
    {
        if (block < 0 || block >= blockCount || wantedCount >= kStreamSlotCount)
            return;
        if (std::find (wanted.begin (), wanted.begin () + wantedCount, block) == wanted.begin () + wantedCount)
            wanted[(size_t)wantedCount++] = block;
    };
    const auto current = blockOf (readPosition.load (std::memory_order_relaxed), blockCount);
    want (current);
    want (current + 1);
    for (const auto* hint : {&hintPosition1, &hintPosition2})
    {
        const auto position = hint->load (std::memory_order_relaxed);
        if (position >= 0)
        {
            want (blockOf (position, blockCount));
            want (blockOf (position, blockCount) + 1);
        }
    }
    // Starts at 2 because the next block was already asked for, ahead of the hints.
    for (int ahead = 2; ahead <= kReadAheadBlocks; ++ahead)
        want (current + ahead);
    want (current - 1);

    releaseUnwantedSlots (wanted, wantedCount);

    for (int i = 0; i < wantedCount; ++i)
    {
        const auto block = wanted[(size_t)i];
        const auto held =
            std::any_of (slots.begin (), slots.end (),
                         [block] (const StreamSlot& s) { return s.block.load (std::memory_order_relaxed) == block; });
        if (held)
            continue;
        const auto freeSlot =
            std::find_if (slots.begin (), slots.end (),
                          [] (const StreamSlot& s) { return s.block.load (std::memory_order_relaxed) < 0; });
        // There are never more wanted blocks than slots, so this happens when an unwanted block
        // could not be released because a reader was copying it. A later turn tries again.
        if (freeSlot == slots.end ())
            return false;
        auto expected = (juce::int32)StreamSlot::empty;
        if (freeSlot->state.compare_exchange_strong (expected, StreamSlot::busy, std::memory_order_acq_rel))
            return fillSlot (*freeSlot, block);
    }
    return false;
}

void PreviewStreamSource::releaseUnwantedSlots (const std::array<juce::int64, kStreamSlotCount>& wanted,
                                                int wantedCount)
{
    for (auto& slot : slots)
    {
        const auto block = slot.block.load (std::memory_order_relaxed);
        if (block < 0 ||
            std::find (wanted.begin (), wanted.begin () + wantedCount, block) != wanted.begin () + wantedCount)
            continue;
        // Only a ready slot is taken. One being copied is left for a later turn, so the thread
        // does not wait here.
        auto expected = (juce::int32)StreamSlot::ready;
        if (slot.state.compare_exchange_strong (expected, StreamSlot::busy, std::memory_order_acq_rel))
        {
            slot.block.store (-1, std::memory_order_relaxed);
            slot.state.store (StreamSlot::empty, std::memory_order_release);
        }
    }
}

bool PreviewStreamSource::fillSlot (StreamSlot& slot, juce::int64 block)
{
    // The caller has made the slot busy, so no reader can copy from it. These relaxed stores and
    // the samples become visible together through the release store of ready.
    slot.block.store (block, std::memory_order_relaxed);
    slot.generation.store (activeGeneration.load (std::memory_order_relaxed), std::memory_order_relaxed);

    const auto start = block * kStreamBlockSamples;
    const auto n = (int)std::min<juce::int64> (kStreamBlockSamples, reader->lengthInSamples - start);
    float* channel = slot.buffer.getWritePointer (0);
    if (reader->read (&channel, 1, start, n))
    {
        // The last block of a file is usually shorter; its tail is cleared so that no samples of
        // an earlier block stay behind.
        slot.buffer.clear (n, kStreamBlockSamples - n);
        slot.state.store (StreamSlot::ready, std::memory_order_release);
        dataEvent.signal ();
    }
    else
    {
        // Counts as work done, so the block is tried again at once.
        slot.buffer.clear ();
        slot.block.store (-1, std::memory_order_relaxed);
        slot.state.store (StreamSlot::empty, std::memory_order_release);
    }
    return true;
}

void PreviewStreamSource::releaseAllSlots ()
{
    for (auto& slot : slots)
    {
        // Unlike releaseUnwantedSlots, this waits for copies to finish, because every slot must be
        // empty before the file changes. A reader that slips in makes the exchange fail, and the
        // slot is tried again.
        for (;;)
        {
            auto observed = slot.state.load (std::memory_order_acquire);
            if (observed != StreamSlot::copying &&
                slot.state.compare_exchange_strong (observed, StreamSlot::busy, std::memory_order_acq_rel))
                break;
            wait (kPollWaitMs); // an audio-side copy is finishing
        }
        slot.block.store (-1, std::memory_order_relaxed);
        slot.state.store (StreamSlot::empty, std::memory_order_release);
    }
}

// Copies one piece from the slot that holds the block, or returns false if none can serve it now.
// Offset and count must stay within the block, as walkStreamBlocks ensures. While one reader is
// copying a slot, a second one cannot take it and gets false.
bool PreviewStreamSource::copyFromReadySlot (juce::int32 gen, juce::int64 block, int offset, float* dest, int count)
{
    for (auto& slot : slots)
    {
        if (slot.block.load (std::memory_order_relaxed) != block)
            continue;
        auto expected = (juce::int32)StreamSlot::ready;
        if (!slot.state.compare_exchange_strong (expected, StreamSlot::copying, std::memory_order_acquire,
                                                 std::memory_order_relaxed))
            continue;
        // The look before the exchange was only a hint: the slot may have been refilled since. Now
        // that it is held it cannot change, so block and generation are checked for good.
        const bool serves = slot.block.load (std::memory_order_relaxed) == block &&
                            slot.generation.load (std::memory_order_relaxed) == gen;
        if (serves)
            juce::FloatVectorOperations::copy (dest, slot.buffer.getReadPointer (0, offset), count);
        // Given back even when it did not serve, or the thread could never release or refill it.
        slot.state.store (StreamSlot::ready, std::memory_order_release);
        if (serves)
            return true;
    }
    return false;
}
} // namespace quillbeat
