/*
 * Plays known sample patterns through PreviewStreamSource and checks that each read returns
 * exactly the file's samples or silence. A test writes a patterned WAV, names it with
 * setSourceFile, and lets waitForStreamSnapshot block until the stream's own thread has dealt with
 * that request. readStreamWaiting needs that snapshot, while readStreamNonBlocking takes whatever
 * is ready; both return the number of samples they could not serve. Later tests swap or close the
 * source under a second reading thread, or inject their own AudioFormatReader to make the stream's
 * thread throw or stop at a chosen block.
 */
#include "speech/PreviewStream.h"

#include "common/DiagnosticLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace quillbeat;

namespace
{
// Positions below are written as multiples of this plus or minus a few samples, so that the reads
// start, end or cross exactly where blocks meet.
constexpr int kBlock = kStreamBlockSamples;
// Generous bound for the reader thread to catch up; only a hung stream ever reaches it.
constexpr juce::uint32 kPatienceMs = 10000;

// Every sample of a test file is non-zero and tells its file and position, so silence,
// stale data and data from the other file are all told apart.
float patternSample (juce::int64 index, float sign)
{
    // Values run from 1/16384 to 8191/16384, and a float holds each of them exactly, so the tests
    // can compare with == and need no tolerance. Index 8190 gives 8191/16384 and index 8191 starts
    // again at 1/16384, so data shifted by any distance that is not a multiple of 8191 is noticed.
    return sign * (float)((index % 8191) + 1) / 16384.0f;
}

float expectedSample (juce::int64 index, juce::int64 length, float sign)
{
    // With a length of 0 every index counts as past the end, so the expected value is silence
    // everywhere. Callers pass 0 to ask whether a buffer is all zeros.
    return index < 0 || index >= length ? 0.0f : patternSample (index, sign);
}

juce::File testFolder ()
{
    // The tests share this folder and leave their files in it, so each test uses file names of its
    // own, and nothing may ever write absent.wav.
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("preview-stream");
    folder.createDirectory ();
    return folder;
}

juce::File writeWav (const juce::String& name, juce::int64 length, double rate, float sign)
{
    auto file = testFolder ().getChildFile (name);
    // A JUCE FileOutputStream opened on an existing file appends to it, so a file left by an
    // earlier run would otherwise keep its old header and samples in front.
    file.deleteFile ();
    juce::WavAudioFormat format;
    // At 32 bits JUCE's WAV writer stores floats rather than integers, so the pattern comes back
    // bit for bit. Destroying the writer on return completes the header and closes the file before
    // the caller opens it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::FileOutputStream (file), rate, 1, 32, {}, 0));
    if (writer == nullptr)
        ADD_FAILURE () << "cannot write " << name;
    juce::AudioBuffer<float> chunk (1, 4096);
    // A length of 5000 is written as 4096 and then 904 samples. A length of 0 skips the loop and
    // leaves a valid WAV without samples; a null writer skips it too, after the failure has been
    // recorded.
    for (juce::int64 done = 0; writer != nullptr && done < length;)
    {
        const auto n = (int)std::min<juce::int64> (chunk.getNumSamples (), length - done);
        for (int i = 0; i < n; ++i)
            chunk.setSample (0, i, patternSample (done + i, sign));
        EXPECT_TRUE (writer->writeFromAudioSampleBuffer (chunk, 0, n));
        done += n;
    }
    return file;
}

// The predicate runs at least once and then about every millisecond, so it must be fit to be
// called many times. False means that the patience ran out.
template<typename Predicate> bool eventually (Predicate predicate)
{
    const auto start = juce::Time::getMillisecondCounter ();
    while (!predicate ())
    {
        // The unsigned subtraction stays right even if the millisecond counter wraps around
        // between the two readings.
        if (juce::Time::getMillisecondCounter () - start > kPatienceMs)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

// Each failed try is a real read that adds to the stream's miss count, so take a baseline of that
// count only after this returns. The samples are thrown away: a range outside the file, or a
// stream with no source, also gives 0 misses, so callers read again to check the content.
bool deliversWithoutMiss (PreviewStreamSource& stream, juce::int64 position, int count)
{
    std::vector<float> scratch ((size_t)count);
    return eventually ([&] { return stream.readStreamNonBlocking (position, scratch.data (), count) == 0; });
}

int countMismatches (const std::vector<float>& got, juce::int64 position, juce::int64 length, float sign)
{
    int mismatches = 0;
    for (size_t i = 0; i < got.size (); ++i)
        if (got[i] != expectedSample (position + (juce::int64)i, length, sign))
            ++mismatches;
    return mismatches;
}

// Looser than countMismatches: zeros are accepted anywhere, because a block that is not loaded yet
// reads as silence. The pattern has no zero in it, so a non-zero sample passes only if it belongs
// to this file at this very position.
bool onlyFileOrSilence (const std::vector<float>& got, juce::int64 position, juce::int64 length, float sign)
{
    for (size_t i = 0; i < got.size (); ++i)
        if (got[i] != 0.0f && got[i] != expectedSample (position + (juce::int64)i, length, sign))
            return false;
    return true;
}
} // namespace

TEST (PreviewStream, WaitingReadIsSampleExactAcrossBlocksAndEdges)
{
    // Four blocks, the last holding a single sample.
    const juce::int64 length = 3 * kBlock + 1;
    const auto file = writeWav ("exact.wav", length, 44100.0, 1.0f);

    PreviewStreamSource stream;
    stream.setSourceFile (file.getFullPathName (), 44100.0);
    const auto snapshot = stream.waitForStreamSnapshot ();
    ASSERT_EQ (snapshot.lengthInSamples, length);
    EXPECT_EQ (snapshot.sampleRate, 44100.0);
    EXPECT_TRUE (stream.hasSource ());

    struct Case
    {
        const char* name;
        juce::int64 position;
        int count;
    };
    // The third case starts 7 samples before the end of block 0 and stops inside block 2. The
    // fifth takes two samples from block 2, the single one in block 3, then 37 zeros. The sixth is
    // 50 zeros followed by the file's first 50 samples.
    const Case cases[] = {
        {"start of the file", 0, 512},
        {"across the first block boundary", kBlock - 100, 200},
        {"over three blocks", kBlock - 7, 2 * kBlock + 3},
        {"far block first, then back", 2 * kBlock + 10, 64},
        {"final one-sample block and past the end", length - 3, 40},
        {"before the start", -50, 100},
        {"entirely past the end", length + 10, 16},
    };
    for (const auto& c : cases)
    {
        // 99 lies outside the pattern's range, so a sample the read fails to write shows up as a
        // mismatch, even where silence is expected.
        std::vector<float> got ((size_t)c.count, 99.0f);
        EXPECT_EQ (stream.readStreamWaiting (snapshot, c.position, got.data (), c.count), 0) << c.name;
        EXPECT_EQ (countMismatches (got, c.position, length, 1.0f), 0) << c.name;
    }
    // Zeros before the start and past the end are silence, not misses.
    EXPECT_EQ (stream.getMissCount (), 0);
}

TEST (PreviewStream, NonBlockingReadServesReadAheadCountsMissesAndFollowsSeeks)
{
    const juce::int64 length = 20 * kBlock;
    const auto file = writeWav ("long.wav", length, 48000.0, 1.0f);

    PreviewStreamSource stream;
    stream.setSourceFile (file.getFullPathName (), 48000.0);
    ASSERT_EQ (stream.waitForStreamSnapshot ().lengthInSamples, length);
    stream.setReadPosition (0);
    ASSERT_TRUE (deliversWithoutMiss (stream, kBlock - 300, 600));

    std::vector<float> got (600);
    ASSERT_EQ (stream.readStreamNonBlocking (kBlock - 300, got.data (), 600), 0);
    EXPECT_EQ (countMismatches (got, kBlock - 300, length, 1.0f), 0);

    // Block 15 lies beyond the read-ahead of position 0: every sample is a counted miss.
    const auto missesBefore = stream.getMissCount ();
    // The earlier data is overwritten first, so that the zeros found below must have been written
    // by the read itself.
    std::fill (got.begin (), got.end (), 99.0f);
    EXPECT_EQ (stream.readStreamNonBlocking (15 * kBlock, got.data (), 600), 600);
    EXPECT_EQ (countMismatches (got, 15 * kBlock, 0, 1.0f), 0) << "a miss is silence";
    EXPECT_EQ (stream.getMissCount (), missesBefore + 600);

    // Silence outside the file is not a miss.
    EXPECT_EQ (stream.readStreamNonBlocking (-600, got.data (), 600), 0);
    EXPECT_EQ (stream.readStreamNonBlocking (length, got.data (), 600), 0);
    EXPECT_EQ (stream.getMissCount (), missesBefore + 600);

    // A seek moves the read-ahead; a hint keeps one more place ready.
    stream.setReadPosition (15 * kBlock + 100);
    // The read checked for this hint covers the last 300 samples of block 18 and the first 300 of
    // block 19, so the block after the hinted one has to be ready too. The read at 15 * kBlock
    // starts 100 samples before the play position, but in the same block.
    stream.setHintPositions (18 * kBlock + 5, -1);
    ASSERT_TRUE (deliversWithoutMiss (stream, 15 * kBlock, 600));
    ASSERT_TRUE (deliversWithoutMiss (stream, 19 * kBlock - 300, 600));
    EXPECT_EQ (stream.readStreamNonBlocking (19 * kBlock - 300, got.data (), 600), 0);
    EXPECT_EQ (countMismatches (got, 19 * kBlock - 300, length, 1.0f), 0);
}

TEST (PreviewStream, UnusableSourcesLeaveNothingToPlay)
{
    const auto wav44 = writeWav ("rate44.wav", 1000, 44100.0, 1.0f);
    const auto empty = writeWav ("empty.wav", 0, 44100.0, 1.0f);
    const auto text = testFolder ().getChildFile ("notes.wav");
    text.replaceWithText ("not audio at all");

    struct Case
    {
        const char* name;
        juce::String path;
        // 0 accepts the file at whatever rate it has.
        double requestedRate;
        juce::int64 expectedLength;
        // A file refused for its rate still reports that rate with a length of 0, which sets it
        // apart from a file that could not be opened, where both are 0.
        double expectedRate;
    };
    // A request for 48000 is 3900 Hz away from the file and is refused; 44100.9 is only 0.9 Hz
    // away and is accepted, and the stream then reports the file's own 44100 rather than the rate
    // asked for.
    const Case cases[] = {
        {"missing file", testFolder ().getChildFile ("absent.wav").getFullPathName (), 44100.0, 0, 0.0},
        {"rate differs by more than 1 Hz", wav44.getFullPathName (), 48000.0, 0, 44100.0},
        {"rate within 1 Hz", wav44.getFullPathName (), 44100.9, 1000, 44100.0},
        {"any rate accepted", wav44.getFullPathName (), 0.0, 1000, 44100.0},
        {"file without samples", empty.getFullPathName (), 44100.0, 0, 0.0},
        {"not an audio file", text.getFullPathName (), 44100.0, 0, 0.0},
        {"folder", testFolder ().getFullPathName (), 44100.0, 0, 0.0},
        {"no path", {}, 44100.0, 0, 0.0},
    };
    for (const auto& c : cases)
    {
        // A fresh stream for each case keeps an earlier source from standing in for one that
        // failed to load.
        PreviewStreamSource stream;
        stream.setSourceFile (c.path, c.requestedRate);
        EXPECT_EQ (stream.waitForStreamSnapshot ().lengthInSamples, c.expectedLength) << c.name;
        EXPECT_EQ (stream.getLengthInSamples (), c.expectedLength) << c.name;
        EXPECT_EQ (stream.hasSource (), c.expectedLength > 0) << c.name;
        EXPECT_EQ (stream.getSampleRate (), c.expectedRate) << c.name;

        std::vector<float> got (64, 99.0f);
        if (c.expectedLength > 0)
            EXPECT_TRUE (deliversWithoutMiss (stream, 0, 64)) << c.name;
        else
            EXPECT_EQ (stream.readStreamNonBlocking (0, got.data (), 64), 0) << c.name << ": no source is no miss";
    }
}

TEST (PreviewStream, LatestRequestWinsAndStaleSnapshotsReadSilence)
{
    const auto first = writeWav ("first.wav", 5000, 44100.0, 1.0f);
    const auto second = writeWav ("second.wav", 7000, 44100.0, -1.0f);

    PreviewStreamSource stream;
    stream.setSourceFile (first.getFullPathName (), 44100.0);
    // No wait comes between the two requests, so the first may be skipped or half done when the
    // second arrives. The lengths and signs differ, so the snapshot and the samples both show
    // which file won.
    stream.setSourceFile (second.getFullPathName (), 44100.0);
    const auto snapshot = stream.waitForStreamSnapshot ();
    ASSERT_EQ (snapshot.lengthInSamples, 7000);

    std::vector<float> got (100);
    // Samples 4950 to 5049 cross sample 5000, where the first file ends, so a length left over
    // from that file would show as silence in the second half.
    ASSERT_EQ (stream.readStreamWaiting (snapshot, 4950, got.data (), 100), 0);
    EXPECT_EQ (countMismatches (got, 4950, 7000, -1.0f), 0);

    // The read below follows without a wait: the new request alone must make the old snapshot
    // stale, whether or not the stream's thread has opened the file yet. All 100 samples then
    // count as missing and read as zeros.
    stream.setSourceFile (first.getFullPathName (), 44100.0);
    std::fill (got.begin (), got.end (), 99.0f);
    EXPECT_EQ (stream.readStreamWaiting (snapshot, 0, got.data (), 100), 100);
    EXPECT_EQ (countMismatches (got, 0, 0, 1.0f), 0);
    EXPECT_EQ (stream.waitForStreamSnapshot ().lengthInSamples, 5000);
}

TEST (PreviewStream, SourceSwitchesUnderAReadingThreadNeverMixFiles)
{
    const juce::int64 lengthA = 3 * kBlock + 5;
    const juce::int64 lengthB = 2 * kBlock + 7;
    const auto fileA = writeWav ("switch-a.wav", lengthA, 44100.0, 1.0f);
    const auto fileB = writeWav ("switch-b.wav", lengthB, 44100.0, -1.0f);

    PreviewStreamSource stream;
    std::atomic<bool> stop{false};
    std::atomic<int> corrupt{0};
    std::atomic<int> deliveredA{0};
    std::atomic<int> deliveredB{0};
    std::atomic<juce::int64> missesSeen{0};

    std::thread audio (
        [&]
        {
            constexpr int kCount = 1500;
            std::vector<float> got (kCount);
            juce::int64 position = 0;
            while (!stop.load ())
            {
                // This thread is the only one that reads here, so the sum of its results must
                // equal the stream's own miss count at the end.
                const auto missed = stream.readStreamNonBlocking (position, got.data (), kCount);
                missesSeen += missed;
                const bool fromA = countMismatches (got, position, lengthA, 1.0f) == 0;
                const bool fromB = countMismatches (got, position, lengthB, -1.0f) == 0;
                const bool silent = countMismatches (got, position, 0, 1.0f) == 0;
                // Blocks not ready yet are silence; delivered samples come from one file.
                if (!onlyFileOrSilence (got, position, lengthA, 1.0f) &&
                    !onlyFileOrSilence (got, position, lengthB, -1.0f))
                    ++corrupt;
                // With nothing missed there is no excuse for gaps: the whole buffer must match one
                // file, or be silent because no source is set at that moment.
                if (missed == 0 && !fromA && !fromB && !silent)
                    ++corrupt;
                if (missed == 0 && fromA && !silent)
                    ++deliveredA;
                if (missed == 0 && fromB && !silent)
                    ++deliveredB;
                // The step of 977 moves the read across block edges at changing offsets. Wrapping
                // at two blocks keeps each start inside both files, the shorter of which is two
                // blocks and 7 samples long.
                position = (position + 977) % (2 * kBlock);
            }
        });

    for (int round = 0; round < 12; ++round)
    {
        const bool useA = round % 2 == 0;
        auto& delivered = useA ? deliveredA : deliveredB;
        // Taken before the switch, while the other file is the source, so the counter can rise
        // only once the new file is being delivered.
        const auto before = delivered.load ();
        stream.setSourceFile ((useA ? fileA : fileB).getFullPathName (), 44100.0);
        // A count of 10 has to reach 14, that is, four complete reads from the new file. EXPECT is
        // used rather than ASSERT because leaving the test here would destroy a joinable
        // std::thread, which ends the whole program.
        EXPECT_TRUE (eventually ([&] { return delivered.load () > before + 3; })) << "round " << round;
    }
    stop = true;
    audio.join ();

    EXPECT_EQ (corrupt.load (), 0);
    EXPECT_EQ (stream.getMissCount (), missesSeen.load ());
}

TEST (PreviewStream, CloseWhileReadingAndAfterTheThreadStopped)
{
    const juce::int64 length = 4 * kBlock;
    const auto file = writeWav ("close.wav", length, 44100.0, 1.0f);

    PreviewStreamSource stream;
    stream.setSourceFile (file.getFullPathName (), 44100.0);
    const auto snapshot = stream.waitForStreamSnapshot ();
    ASSERT_EQ (snapshot.lengthInSamples, length);
    ASSERT_TRUE (deliversWithoutMiss (stream, 0, 512));

    std::atomic<bool> stop{false};
    std::atomic<int> nonSilentAfterClose{0};
    std::atomic<bool> closed{false};
    std::thread audio (
        [&]
        {
            std::vector<float> got (512);
            while (!stop.load ())
            {
                // Loaded before the read, so only reads that began after closeAndWait returned are
                // judged. A read already under way during the close may still deliver samples of
                // the file.
                const bool wasClosed = closed.load ();
                stream.readStreamNonBlocking (1000, got.data (), 512);
                if (wasClosed && countMismatches (got, 1000, 0, 1.0f) != 0)
                    ++nonSilentAfterClose;
            }
        });

    EXPECT_TRUE (stream.closeAndWait ());
    closed = true;
    EXPECT_FALSE (stream.hasSource ());
    // Gives the reading thread time for some reads after the close; without it the loop could stop
    // before any of them were checked.
    juce::Thread::sleep (5);
    stop = true;
    audio.join ();
    EXPECT_EQ (nonSilentAfterClose.load (), 0);

    std::vector<float> got (512, 99.0f);
    EXPECT_EQ (stream.readStreamNonBlocking (1000, got.data (), 512), 0) << "no source is silence, not a miss";
    // The two reads differ here: without a source the non-blocking one reports no miss, while the
    // waiting one reports all 512 samples, because its snapshot no longer belongs to the current
    // source.
    EXPECT_EQ (stream.readStreamWaiting (snapshot, 1000, got.data (), 512), 512);
    EXPECT_EQ (countMismatches (got, 1000, 0, 1.0f), 0);

    // With the thread gone nobody can handle a request, so the two calls below must return by
    // themselves instead of waiting for an answer.
    ASSERT_TRUE (stream.stopThread (PreviewStreamSource::kWaitBudgetMs));
    EXPECT_TRUE (stream.closeAndWait ());
    EXPECT_EQ (stream.waitForStreamSnapshot ().lengthInSamples, 0);
}

// A reader that fails as a broken disk or an exhausted heap would: by throwing from inside the read.
class ThrowingReader final : public juce::AudioFormatReader
{
public:
    // The fields describe a valid file, so opening succeeds and the failure comes only with the
    // first read. No input stream is passed because none is ever used.
    explicit ThrowingReader (juce::int64 length) : juce::AudioFormatReader (nullptr, "throwing")
    {
        sampleRate = 48000.0;
        bitsPerSample = 32;
        lengthInSamples = length;
        numChannels = 1;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const*, int, int, juce::int64, int) override { throw std::bad_alloc (); }
};

TEST (PreviewStream, AnExceptionInTheReaderThreadStopsOnlyThatFile)
{
    const auto good = writeWav ("after-failure.wav", kBlock + 10, 48000.0, 1.0f);
    const auto broken = testFolder ().getChildFile ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("not read by the framework in this test"));
    const struct
    {
        const char* name;
        std::function<std::unique_ptr<juce::AudioFormatReader> ()> open;
        // The text ends with the exception's own what(), so it differs between the two cases. The
        // log is shared by the whole process, and a line left by the first case therefore cannot
        // satisfy the second.
        const char* logged;
    } failures[] = {
        {"opening throws",
         [] () -> std::unique_ptr<juce::AudioFormatReader> { throw std::runtime_error ("disk gone"); },
         "stream stopped reading its file: disk gone"},
        {"reading throws", [] { return std::make_unique<ThrowingReader> (kBlock * 3); },
         "stream stopped reading its file: std::bad_alloc"},
    };
    for (const auto& f : failures)
    {
        // Declared before the stream, so it is destroyed after it: the opener holds it by
        // reference and may be called for as long as the stream exists.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats ();
        PreviewStreamSource stream (
            [&] (const juce::File& file) -> std::unique_ptr<juce::AudioFormatReader>
            {
                // Only this path gets the failing reader. The good file goes through the normal
                // JUCE formats on the same stream, which shows that its thread survived.
                if (file == broken)
                    return f.open ();
                return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
            });
        stream.setSourceFile (broken.getFullPathName (), 48000.0);
        // The exception is thrown on the stream's thread, so the log line is what tells the test
        // that the failure has been handled; the checks after it rely on that.
        EXPECT_TRUE (eventually ([&] { return DiagnosticLog::instance ().joined ().contains (f.logged); })) << f.name;
        EXPECT_FALSE (stream.hasSource ()) << f.name;
        std::vector<float> out (64, 1.0f);
        EXPECT_EQ (stream.readStreamNonBlocking (0, out.data (), 64), 0) << f.name;
        EXPECT_EQ (out[0], 0.0f) << f.name;
        EXPECT_TRUE (stream.closeAndWait ()) << f.name << ": the request counts as handled";

        stream.setSourceFile (good.getFullPathName (), 48000.0);
        const auto snapshot = stream.waitForStreamSnapshot ();
        EXPECT_EQ (snapshot.lengthInSamples, kBlock + 10) << f.name << ": the thread still streams";
        EXPECT_EQ (stream.readStreamWaiting (snapshot, 5, out.data (), 64), 0) << f.name;
        EXPECT_EQ (out[0], patternSample (5, 1.0f)) << f.name;
    }
}

namespace
{
// Reads a real file, but stops in the read of one block until the test lets it go: the stream's own thread
// is then held at a known point, whatever the machine's load.
class GatedReader final : public juce::AudioFormatReader
{
public:
    // The file reader must not be null, since the body reads its fields. The events are held by
    // reference and must outlive this reader.
    GatedReader (std::unique_ptr<juce::AudioFormatReader> file, juce::int64 gatedBlock, juce::WaitableEvent& reached,
                 juce::WaitableEvent& released)
        : juce::AudioFormatReader (nullptr, "gated"), inner (std::move (file)), gate (gatedBlock), atGate (reached),
          letGo (released)
    {
        sampleRate = inner->sampleRate;
        bitsPerSample = inner->bitsPerSample;
        lengthInSamples = inner->lengthInSamples;
        numChannels = inner->numChannels;
        usesFloatingPointData = inner->usesFloatingPointData;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // Only the block in which a read starts is compared, so a read that begins earlier and
        // runs into the gated block is not held.
        if (startSampleInFile / kBlock == gate)
        {
            // The signal comes before the wait, so the test learns that the thread has arrived
            // while it is still held. These events reset themselves after releasing one waiter, so
            // each further read starting in this block would need a signal of its own.
            atGate.signal ();
            letGo.wait ();
        }
        return inner->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                   numSamples);
    }

private:
    std::unique_ptr<juce::AudioFormatReader> inner;
    // A block index, not a sample position.
    const juce::int64 gate;
    juce::WaitableEvent& atGate;
    juce::WaitableEvent& letGo;
};
} // namespace

// A warm-up through waiting reads walks the read-ahead to block 7, so the reader drops what lies behind it.
// Playback then starts at the start of the file with the reader busy reading ahead: the first blocks must
// still be there. The reader is held in its read of block 15, which it reaches only after that drop.
TEST (PreviewStream, PlaybackFromTheStartAfterAWarmUpFindsItsFirstBlocksReady)
{
    const juce::int64 length = 24 * kBlock;
    const auto file = writeWav ("warm-up.wav", length, 48000.0, 1.0f);
    // Declared before the stream, so that they still exist while its thread may be inside the
    // gated read.
    juce::WaitableEvent atGate, letGo;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats ();
    PreviewStreamSource stream (
        [&] (const juce::File& f)
        {
            return std::make_unique<GatedReader> (
                std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (f)), 15, atGate, letGo);
        });
    stream.setSourceFile (file.getFullPathName (), 48000.0);
    const auto snapshot = stream.waitForStreamSnapshot ();
    ASSERT_EQ (snapshot.lengthInSamples, length);
    std::vector<float> block (kBlock);
    for (int b = 0; b < 8; ++b)
        ASSERT_EQ (stream.readStreamWaiting (snapshot, b * kBlock, block.data (), kBlock), 0) << "block " << b;
    // From here until letGo is signalled the stream's thread can load nothing, so whatever the
    // reads below deliver must already have been in memory.
    ASSERT_TRUE (atGate.wait (static_cast<int> (kPatienceMs)));

    // The audio thread's first blocks, as the processor plays them: the position, then the read.
    stream.setReadPosition (0);
    std::vector<float> got (512, 99.0f);
    // The third position takes 256 samples from block 0 and 256 from block 1, so both blocks must
    // have been kept through the warm-up.
    for (const juce::int64 position :
         {juce::int64 (0), juce::int64 (512), juce::int64 (kBlock - 256), juce::int64 (kBlock)})
    {
        EXPECT_EQ (stream.readStreamNonBlocking (position, got.data (), 512), 0) << "at " << position;
        EXPECT_EQ (countMismatches (got, position, length, 1.0f), 0) << "at " << position;
    }
    // Covers the eight waiting reads of the warm-up as well as the four reads above.
    EXPECT_EQ (stream.getMissCount (), 0);

    // A start the caller names replaces the file's own.
    stream.setHintPositions (20 * kBlock, -1);
    letGo.signal ();
    ASSERT_TRUE (deliversWithoutMiss (stream, 20 * kBlock, 512));
    // Block 0 is now neither near the play position nor the named start, so nothing keeps it any
    // longer.
    stream.setReadPosition (20 * kBlock);
    // A result of 512 means that the whole range is missing. It is polled because the stream's
    // thread drops the block in its own time, and reads before that still succeed.
    EXPECT_TRUE (eventually ([&] { return stream.readStreamNonBlocking (0, got.data (), 512) == 512; }))
        << "the start is let go once another start is named and the read-ahead moved on";
}
