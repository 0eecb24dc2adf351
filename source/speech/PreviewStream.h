#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

// Streams a rendered cue track from disk to the audio thread: a background thread reads the
// file ahead into a fixed ring of blocks, and the audio thread copies from ready blocks
// without ever waiting, zero-filling (and counting) whatever is not ready yet.
namespace quillbeat
{
inline constexpr int kStreamBlockSamples = 65536;
inline constexpr int kStreamSlotCount = 14;

// One block of the file. The reader thread owns a slot in state busy, an audio-side reader
// owns it in state copying; block and generation change only while the reader thread owns it.
struct StreamSlot
{
    enum State : juce::int32
    {
        empty = 0,
        busy = 1,
        ready = 2,
        copying = 3
    };

    std::atomic<juce::int64> block{-1};
    std::atomic<juce::int32> state{empty};
    std::atomic<juce::int32> generation{0};
    juce::AudioBuffer<float> buffer{1, kStreamBlockSamples};
};

// What a waiting reader streams: all zero when there is nothing to play.
struct PreviewSnapshot
{
    juce::int32 generation = 0;
    juce::int64 lengthInSamples = 0;
    double sampleRate = 0.0;
};

// Opens the file to stream on the reader thread; the default reads every format the framework knows.
using StreamReaderFactory = std::function<std::unique_ptr<juce::AudioFormatReader> (const juce::File&)>;

class PreviewStreamSource : public juce::Thread
{
public:
    PreviewStreamSource ();
    explicit PreviewStreamSource (StreamReaderFactory readerFactory);
    ~PreviewStreamSource () override;

    // Caller side (message thread, processor jobs).
    void setSourceFile (const juce::String& path, double rate);
    bool closeAndWait ();
    void setReadPosition (juce::int64 position) { readPosition.store (position, std::memory_order_relaxed); }
    // Blocks kept ready beside the read-ahead, where playback may start or jump back to; a negative position
    // is none. A newly opened file keeps its start until they are set.
    void setHintPositions (juce::int64 first, juce::int64 second);
    juce::int64 getMissCount () const { return missCount.load (std::memory_order_relaxed); }
    bool hasSource () const { return getLengthInSamples () > 0; }
    double getSampleRate () const { return sampleRate.load (std::memory_order_acquire); }
    juce::int64 getLengthInSamples () const { return lengthInSamples.load (std::memory_order_acquire); }

    // Audio side: never blocks, returns the number of samples it could not deliver.
    juce::int32 readStreamNonBlocking (juce::int64 position, float* dest, juce::int32 count);

    // Offline rendering: these may block up to kWaitBudgetMs.
    PreviewSnapshot waitForStreamSnapshot ();
    juce::int32 readStreamWaiting (const PreviewSnapshot& snapshot, juce::int64 position, float* dest,
                                   juce::int32 count);

    // Anything thrown while opening or reading stops streaming that file, never the thread or the host:
    // the stream is left without a source and the reason goes to the diagnostic log.
    void run () override;

    static constexpr int kCloseBudgetMs = 500;
    static constexpr int kWaitBudgetMs = 2000;

private:
    bool reopenIfChanged ();
    void openSource (const juce::String& path, double rate);
    bool fillWantedBlocks ();
    void releaseUnwantedSlots (const std::array<juce::int64, kStreamSlotCount>& wanted, int wantedCount);
    bool fillSlot (StreamSlot& slot, juce::int64 block);
    void releaseAllSlots ();
    void dropSourceAfterFailure (const char* reason);
    bool copyFromReadySlot (juce::int32 gen, juce::int64 block, int offset, float* dest, int count);
    bool isCurrent (const PreviewSnapshot& snapshot) const;
    juce::int64 blockOf (juce::int64 position, juce::int64 blockCount) const;

    std::array<StreamSlot, kStreamSlotCount> slots;

    juce::CriticalSection lock; // guards sourcePath, requestedRate, requestCounter
    juce::String sourcePath;
    double requestedRate = 0.0;
    juce::int32 requestCounter = 0;

    // Written by the caller, read by the reader thread and the waiting reads.
    std::atomic<juce::int32> requestedGeneration{0};
    // Written by the reader thread, read by everyone.
    std::atomic<juce::int32> openedGeneration{0};
    std::atomic<juce::int32> activeGeneration{0};

    juce::WaitableEvent openedEvent;
    juce::WaitableEvent dataEvent;

    // Reader thread only.
    StreamReaderFactory openReader;
    juce::AudioFormatManager formatManager;
    std::unique_ptr<juce::AudioFormatReader> reader;

    // Written by the reader thread.
    std::atomic<juce::int64> lengthInSamples{0};
    std::atomic<double> sampleRate{0.0};

    // Hints for the reader thread, written by the caller and the waiting read.
    std::atomic<juce::int64> readPosition{0};
    std::atomic<juce::int64> hintPosition1{-1};
    std::atomic<juce::int64> hintPosition2{-1};

    std::atomic<juce::int64> missCount{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewStreamSource)
};
} // namespace quillbeat
