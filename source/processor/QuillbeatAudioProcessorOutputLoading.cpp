// Opening the published output for playback: the file is checked and its waveform thumbnail built on a
// launched job; two notices bring the results back to the message thread, each dropped once stale. The
// preview stream is closed here too, and its misses reported.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/DiagnosticLog.h"
#include "common/UiTexts.h"
#include "processor/MessageThread.h"
#include "speech/CueFiles.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
namespace
{
// Loading takes three steps. loadGeneratedOutputAsync, on the message thread, marks the output
// unavailable and launches the job; the job's check result goes to onOutputLoaded, which lets the
// player play, and its thumbnail bytes go to onThumbnailBuilt later, so playback does not wait for
// the waveform. Both notices carry the load id drawn from generationCounter and the timeline
// revision, and a change of either makes them return without touching the status. stateLock is
// taken before outputLock, under which status and thumbnail are changed.
constexpr const char* kPreviewLogCategory = "preview";
constexpr int kThumbnailSourceSamples = 512;
constexpr int kThumbnailBlockSamples = 65536;

using LoadCounter = std::shared_ptr<std::atomic<uint32_t>>;

// The counter is reached through its own shared pointer, so the job can test it without touching
// the processor. Load 7 goes stale as soon as the counter reads 8.
bool isCurrentLoad (const AliveToken& token, const LoadCounter& counter, int loadId)
{
    return isTokenAlive (token) && static_cast<int> (counter->load ()) == loadId;
}

bool checkOutputFile (juce::AudioFormatManager& formats, const juce::File& file, double rate)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // A file that opens but holds no samples fails too, as does one whose rate is not the
    // timeline's.
    return reader != nullptr && reader->lengthInSamples > 0 && isSameSampleRate (reader->sampleRate, rate);
}

// The thumbnail's bytes; empty when the file could not be read through or the load went stale.
juce::MemoryBlock buildThumbnailBytes (juce::AudioFormatManager& formats, const juce::File& file,
                                       const std::function<bool ()>& current)
{
    juce::MemoryOutputStream bytes (256);
    // Cache and thumbnail are local to the job; the result travels as bytes, and the processor's
    // own thumbnail changes only in the notice.
    juce::AudioThumbnailCache cache (1);
    juce::AudioThumbnail thumb (kThumbnailSourceSamples, formats, cache);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return {};

    // Files with more than two channels are drawn from their first two.
    const int channels = juce::jmin (2, static_cast<int> (reader->numChannels));
    const auto length = reader->lengthInSamples;
    thumb.reset (channels, reader->sampleRate, length);
    juce::AudioBuffer<float> block (channels, kThumbnailBlockSamples);
    for (juce::int64 position = 0; position < length; position += kThumbnailBlockSamples)
    {
        // Tested before each block, so a replaced load stops without reading the rest of a long
        // file.
        if (!current ())
            return {};
        // The last block may be short: 150000 samples are read as 65536, 65536 and 18928.
        const auto count = static_cast<int> (juce::jmin<juce::int64> (kThumbnailBlockSamples, length - position));
        if (!reader->read (&block, 0, count, position, true, channels > 1))
            return {};
        thumb.addBlock (position, block, 0, count);
    }
    if (!current ())
        return {};
    thumb.saveTo (bytes);
    return bytes.getMemoryBlock ();
}
} // namespace

void QuillbeatAudioProcessor::loadGeneratedOutputAsync ()
{
    const juce::ScopedLock sl (stateLock);
    if (!isAlive ())
        return;
    // From another thread the call posts itself and returns; the posted call does nothing if the
    // timeline has changed by then.
    if (!isOnMessageThread ())
    {
        const auto revision = timelineRevision.load ();
        postToMessageThread (
            [this, revision]
            {
                if (timelineRevision.load () == revision)
                    loadGeneratedOutputAsync ();
            });
        return;
    }
    if (!isTimelineValid (recordedTimeline) || isGenerating ())
        return;
    if (!timelineMatchesEngineRate ())
    {
        sampleRateMismatch ();
        return;
    }

    // The path is copied out so that outputLock is not held during the file checks below.
    juce::String path;
    {
        const juce::ScopedLock ol (outputLock);
        path = status.outputPath;
    }
    if (path.isEmpty ())
        return;
    const juce::File file (path);
    const auto slot = cueSlotFromWavPath (file);
    if (!file.existsAsFile () || !isCueSlotPlayable (slot))
    {
        // Another project's slot is not played: the next render takes a slot of this project's own.
        if (file.existsAsFile () && slot == cueSlotId)
            cueSlotId = 0;
        clearOutputPreview ();
        return;
    }

    const double rate = recordedTimeline.sampleRate;
    const auto revision = timelineRevision.load ();
    // A repeated call for the same path, revision and rate keeps the load already made. Publishing
    // clears outputWavPath first, because a new render can lie at the same path and must still be
    // opened.
    if (outputWavPath == path && loadedOutputRevision == revision && isSameSampleRate (loadedOutputSampleRate, rate))
        return;

    outputWavPath = path;
    loadedOutputRevision = revision;
    loadedOutputSampleRate = rate;
    player.setOutputReady (false);
    player.getStream ().setSourceFile (path, rate);
    // fetch_add returns the old value, so adding 1 gives the id the counter now holds: from 4 this
    // load becomes 5, and a job still holding 4 is stale.
    const int loadId = static_cast<int> (generationCounter->fetch_add (1) + 1);
    {
        const juce::ScopedLock ol (outputLock);
        thumbnail.clear ();
        status.outputAvailable = false;
        status.rateMismatch = false;
        status.hasWaveform = false;
        status.waveformLoading = true;
        ++status.thumbnailSerial;
    }
    // The hash takes in the file's modification time, so a later render at the same path can be
    // told apart in the thumbnail cache.
    const auto hashCode = juce::FileInputSource (file, true).hashCode ();

    const auto token = getAliveToken ();
    const auto counter = generationCounter;
    launchIfAlive (token,
                   [token, this, path, hashCode, loadId, counter, rate, revision]
                   {
                       if (!isCurrentLoad (token, counter, loadId))
                           return;
                       juce::AudioFormatManager formats;
                       formats.registerBasicFormats ();
                       const juce::File output (path);
                       const bool passed = checkOutputFile (formats, output, rate);
                       // Posted for a failed check as well, since onOutputLoaded is what withdraws
                       // an unplayable output.
                       postIfAlive (token, [this, path, loadId, revision, passed]
                                    { onOutputLoaded (path, loadId, revision, passed); });
                       if (!passed || !isCurrentLoad (token, counter, loadId))
                           return;
                       auto bytes = buildThumbnailBytes (formats, output,
                                                         [&] { return isCurrentLoad (token, counter, loadId); });
                       if (!isCurrentLoad (token, counter, loadId))
                           return;
                       // Empty bytes from an unreadable file are posted too; otherwise
                       // waveformLoading would stay set.
                       postIfAlive (token, [this, path, hashCode, loadId, revision, bytes]
                                    { onThumbnailBuilt (path, hashCode, loadId, revision, bytes); });
                   });
}

void QuillbeatAudioProcessor::onOutputLoaded (const juce::String& path, int loadId, int64_t revision, bool passed)
{
    const juce::ScopedLock sl (stateLock);
    // Repeated here because the load can go stale between posting and running.
    if (static_cast<int> (generationCounter->load ()) != loadId || timelineRevision.load () != revision)
        return;
    // A running generation owns the session state, which must not jump to Ready under it.
    if (isGenerating ())
        return;
    if (!passed)
    {
        clearOutputPreview ();
        cueSlotId = 0;
        setSessionState (SessionState::Recorded, textSettingsUpdated ());
        return;
    }
    // The engine's rate may have changed since the load was launched.
    if (!timelineMatchesEngineRate ())
    {
        sampleRateMismatch ();
        return;
    }
    // Held from the path comparison to the last write, so the status cannot move to another output
    // in between.
    const juce::ScopedLock ol (outputLock);
    if (path != status.outputPath)
        return;
    player.setOutputReady (true);
    status.outputAvailable = true;
    status.rateMismatch = false;
    status.sessionState = SessionState::Ready;
    status.statusText = textGenerationCompletePressPlay ();
}

void QuillbeatAudioProcessor::onThumbnailBuilt (const juce::String& path, int64_t hashCode, int loadId,
                                                int64_t revision, const juce::MemoryBlock& bytes)
{
    const juce::ScopedLock sl (stateLock);
    if (static_cast<int> (generationCounter->load ()) != loadId || timelineRevision.load () != revision)
        return;
    if (!timelineMatchesEngineRate ())
    {
        sampleRateMismatch ();
        return;
    }
    const juce::ScopedLock ol (outputLock);
    if (path != status.outputPath)
        return;
    thumbnail.clear ();
    // With no bytes, or bytes that do not load, the thumbnail stays empty: its length is 0,
    // hasWaveform becomes false and the loading mark is still removed.
    if (bytes.getSize () > 0)
    {
        juce::MemoryInputStream in (bytes, false);
        if (thumbnail.loadFrom (in))
            thumbnailCache.storeThumb (thumbnail, hashCode);
    }
    status.waveformLoading = false;
    status.hasWaveform = thumbnail.getTotalLength () > 0.0;
    ++status.thumbnailSerial;
}

void QuillbeatAudioProcessor::refreshAfterStateLoad ()
{
    const juce::ScopedLock sl (stateLock);
    if (!isPrepared || !isTimelineValid (recordedTimeline))
        return;
    if (!timelineMatchesEngineRate ())
    {
        sampleRateMismatch ();
        return;
    }
    if (isGenerating ())
        return;
    {
        const juce::ScopedLock ol (outputLock);
        // Reaching this point means the rates agree again, so the text left by the mismatch is
        // replaced.
        if (status.rateMismatch && status.sessionState != SessionState::Generating)
            status.statusText = textLoadedRecordingData ();
        status.rateMismatch = false;
    }
    loadGeneratedOutputAsync ();
}

// The wait takes place only on the message thread; a timeout is logged and not returned to the
// caller. From another thread the close is posted with the current counter value and dropped if
// that has moved, so it cannot close a stream opened by a later load.
void QuillbeatAudioProcessor::closeAndWait (const juce::String& reason)
{
    const juce::ScopedLock sl (stateLock);
    if (isOnMessageThread ())
    {
        if (!player.getStream ().closeAndWait ())
            DiagnosticLog::instance ().add ("closeAndWait timed out (" + reason + ")", kPreviewLogCategory);
        return;
    }
    const auto counter = generationCounter->load ();
    postToMessageThread (
        [this, counter]
        {
            if (generationCounter->load () == counter)
                closeAndWait ("deferredClose");
        });
}

void QuillbeatAudioProcessor::reportPreviewStreamMisses ()
{
    const juce::ScopedLock sl (stateLock);
    const auto misses = static_cast<uint64_t> (player.getStream ().getMissCount ());
    if (misses == reportedStreamMisses)
        return;
    // The stream's count is a running total; the log gets only the growth since the last report.
    // With 4410 new misses at 44100 Hz that is 0.100 s, and an unset rate gives 0 s.
    const auto n = misses - reportedStreamMisses;
    const double rate = engineSampleRate;
    const double seconds = rate > 0.0 ? static_cast<double> (n) / rate : 0.0;
    DiagnosticLog::instance ().add ("stream misses since last report: " + juce::String (n) + " samples (" +
                                        juce::String (seconds, 3) + " s)",
                                    kPreviewLogCategory);
    reportedStreamMisses = misses;
}
} // namespace quillbeat
