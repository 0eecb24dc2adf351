// The preview stream's non-blocking read, as the audio callback calls it for every block: quiet whether the
// blocks it asks for are ready (it copies them) or not (it zero-fills and counts the miss).
#include "ThreadActivity.h"

#include "speech/PreviewStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace quillbeat;
using quillbeat::testing::ScopedActivityCount;
using quillbeat::testing::ThreadActivity;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

float sampleValue (juce::int64 i)
{
    return 0.5f * static_cast<float> (std::sin (static_cast<double> (i) * 0.01));
}

// A mono 16-bit track as the renderer writes it, long enough for the whole ring and more.
juce::File writeTrack (juce::int64 length)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("stream-track.wav");
    file.deleteFile ();
    juce::AudioBuffer<float> audio (1, static_cast<int> (length));
    for (int i = 0; i < audio.getNumSamples (); ++i)
        audio.setSample (0, i, sampleValue (i));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream ().release (), kRate, 1, 16, {}, 0));
    if (writer == nullptr || !writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples ()))
        return {};
    return file;
}
} // namespace

TEST (PreviewStreamOnTheAudioThread, NonBlockingReadsAreQuietWhetherOrNotTheBlocksAreReady)
{
    const juce::int64 length = kStreamBlockSamples * 20;
    const auto file = writeTrack (length);
    ASSERT_TRUE (file.existsAsFile ());

    PreviewStreamSource stream;
    stream.setSourceFile (file.getFullPathName (), kRate);
    const auto snapshot = stream.waitForStreamSnapshot ();
    ASSERT_EQ (snapshot.lengthInSamples, length);
    // The reader thread keeps the blocks around the read position ready; wait until the first eight are.
    stream.setReadPosition (0);
    std::vector<float> warmUp (kStreamBlockSamples);
    bool ready = false;
    for (int attempt = 0; attempt < 2000 && !ready; ++attempt)
    {
        ready = true;
        for (int block = 0; block < 8; ++block)
            ready = stream.readStreamNonBlocking (static_cast<juce::int64> (block) * kStreamBlockSamples,
                                                  warmUp.data (), kStreamBlockSamples) == 0 &&
                    ready;
        if (!ready)
            juce::Thread::sleep (1);
    }
    ASSERT_TRUE (ready);
    const auto missesBefore = stream.getMissCount ();

    std::vector<float> out (kBlock);
    const auto readyEnd = static_cast<juce::int64> (kStreamBlockSamples) * 8;
    juce::int64 missedInReady = 0;
    juce::int64 wrongInReady = 0;
    juce::int64 missedBeyond = 0;
    ThreadActivity activity;
    std::thread audio (
        [&]
        {
            const ScopedActivityCount scope;
            // Several passes over the ready blocks, then straight on past them, faster than any disk.
            for (int pass = 0; pass < 3; ++pass)
                for (juce::int64 position = 0; position + kBlock <= readyEnd; position += kBlock)
                {
                    missedInReady += stream.readStreamNonBlocking (position, out.data (), kBlock);
                    wrongInReady += std::abs (out[7] - sampleValue (position + 7)) > 1.0e-3f;
                }
            for (juce::int64 position = readyEnd; position < length + 4 * kBlock; position += kBlock)
                missedBeyond += stream.readStreamNonBlocking (position, out.data (), kBlock);
            activity = scope.counted ();
        });
    audio.join ();

    EXPECT_TRUE (activity.isQuiet ()) << "allocations " << activity.allocations << " locks " << activity.locks
                                      << " waits " << activity.waits;
    EXPECT_EQ (missedInReady, 0);
    EXPECT_EQ (wrongInReady, 0) << "ready blocks deliver the file";
    EXPECT_GT (missedBeyond, 0) << "the reads outran the reader thread";
    EXPECT_EQ (stream.getMissCount () - missesBefore, missedBeyond) << "what was not ready was counted";
}
