#pragma once

#include "speech/CueRenderContext.h"
#include "speech/CueRenderReport.h"
#include "speech/TimeStretch.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The bars of a track prepared (assembled, laid out, stretched) on worker threads, a bounded window ahead
// of the one thread that writes them in order.
namespace quillbeat
{
// One stretched cue ready for the file, with what its bar's events and longest placed cue were just
// before it was handed over: what the report keeps when the file refuses it.
struct PreparedCuePlacement
{
    juce::AudioBuffer<float> clip;
    std::int64_t startSample = 0;
    std::vector<CueRenderEvent> eventsBefore;
    std::int64_t longestPlacedBefore = 0;
};

// One bar's work, done apart from the file: its cues to place in order and its events as they stand.
struct PreparedBar
{
    std::int32_t bar = 0;
    bool ok = false;
    bool unfit = false;
    juce::String error;
    std::exception_ptr failure;            // what the preparation threw, thrown again by the writer
    std::vector<std::size_t> eventIndices; // positions in the report of the bar's events
    std::vector<CueRenderEvent> events;
    std::vector<PreparedCuePlacement> placements;
    std::int64_t speechSamples = 0; // the bar's unstretched speech, once it got that far
    std::int64_t longestPlaced = 0;

    // The bytes of samples the bar holds for the writer.
    std::size_t preparedBytes () const noexcept;
};

// What one preparing thread works with: its own library of the voice and stretcher; with workers, the clip
// cache is one for them all, so memory stays within one cache's bound however many cores there are.
struct BarWorkspace
{
    BarWorkspace (SpeechAssetLibrary& library, double sampleRate);
    BarWorkspace (std::unique_ptr<SpeechAssetLibrary> ownLibrary, double sampleRate);

    std::unique_ptr<SpeechAssetLibrary> ownLibrary; // null when the caller's library is used
    CueRenderContext context;
    TimeStretcher stretcher;
};

// Hands out the prepared bars in order. With workers, they claim bars in order, at most kWindowPerWorker
// bars each ahead of the last bar taken, and only while the bars ready and waiting hold less than
// `windowBytes` of samples: later bars of a long song speak longer numbers, and a window counted in bars
// alone grew with them. The bar the writer waits for is always claimed, so a bar larger than the bound
// still goes through. Without workers, next () prepares each bar on the calling thread. The workers poll the caller's
// cancel predicate too and stop as soon as the queue is destroyed.
class PreparedBarQueue
{
public:
    using Prepare = std::function<PreparedBar (std::size_t index, BarWorkspace& workspace,
                                               const std::function<bool ()>& shouldCancel)>;

    PreparedBarQueue (std::size_t barCount, int workers, bool belowNormalPriority, SpeechAssetLibrary& library,
                      double sampleRate, Prepare prepare, std::function<bool ()> shouldCancel,
                      std::size_t windowBytes = kDefaultWindowBytes);
    ~PreparedBarQueue ();

    PreparedBarQueue (const PreparedBarQueue&) = delete;
    PreparedBarQueue& operator= (const PreparedBarQueue&) = delete;

    // The next bar in order; waits for its worker.
    PreparedBar next ();

    int getWorkerCount () const noexcept { return static_cast<int> (workers.size ()); }

    // The most bytes of samples the bars ready and waiting ever held (a bar's at most beyond the bound).
    std::size_t getPeakReadyBytes () const;

    // Bars a worker may prepare ahead of the writer, per worker.
    static constexpr int kWindowPerWorker = 4;
    // About 22 s of cues at 48 kHz: enough ahead of the writer to keep every core busy.
    static constexpr std::size_t kDefaultWindowBytes = std::size_t{4} << 20;

private:
    struct Slot
    {
        bool ready = false;
        std::size_t bytes = 0;
        PreparedBar bar;
    };

    void work ();
    void stopWorkers ();
    PreparedBar prepareGuarded (std::size_t index, BarWorkspace& workspace, const std::function<bool ()>& cancel);
    bool mayClaim () const noexcept;

    const std::size_t barCount;
    SpeechAssetLibrary& library;
    const double sampleRate;
    const Prepare prepare;
    const std::function<bool ()> shouldCancel;
    const std::size_t windowBytes;

    mutable std::mutex lock;
    std::condition_variable claimable; // a bar may be claimed, or the queue stops
    std::condition_variable finished;  // the bar the writer waits for is ready
    std::vector<Slot> slots;           // bar i in slot i % slots.size ()
    std::size_t nextToClaim = 0;
    std::size_t taken = 0;
    std::size_t readyBytes = 0; // of the bars prepared and not yet taken
    std::size_t peakReadyBytes = 0;
    bool stopping = false;
    std::atomic<bool> stopRequested{false}; // polled by the workers' cancel checks without the lock
    ClipCache sharedClips{ClipCache::kDefaultMaxCost, ClipCache::kDefaultMaxEntries};

    std::unique_ptr<BarWorkspace> ownWorkspace; // without workers
    std::vector<std::thread> workers;
};
} // namespace quillbeat
