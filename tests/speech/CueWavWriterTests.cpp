/*
 * Tests the layer that turns float clips into a 16-bit mono WAV and then reads the file back to
 * check it. A track is opened with its full length, filled strictly forward with clips and
 * silence, and closed by resetting the writer before anything reads it. The written samples are
 * taken out by a small chunk walker here, independent of the verifier. Malformed files are put
 * together from hand-made chunks, so each case can break one rule at a time.
 */
#include "speech/CueWavWriter.h"

#include "common/Sha256.h"
#include "common/UiTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace quillbeat;

namespace
{
juce::File scratchFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

// After openTrack the state points at the error string of this same object, so a WrittenTrack must
// not be copied or moved once it is open. The state is declared last and therefore destroyed
// first, while that string still exists.
struct WrittenTrack
{
    juce::File file;
    juce::String error;
    CueTrackWriteState state;
};

// Returns void because the fatal assertion needs it, and a failure there leaves only this helper.
// The last argument is the block size, which sets how often a long write asks for a cancel.
void openTrack (WrittenTrack& track, const juce::String& name, double rate, std::int64_t total)
{
    track.file = scratchFile (name);
    // A JUCE file output stream starts at the end of an existing file, so a leftover from an
    // earlier run would be appended to.
    track.file.deleteFile ();
    track.state.error = &track.error;
    ASSERT_TRUE (openCueTrackWriter (track.state, track.file.createOutputStream (), rate, total, 16'384));
}

juce::AudioBuffer<float> clipOf (std::initializer_list<float> samples)
{
    juce::AudioBuffer<float> clip (1, static_cast<int> (samples.size ()));
    int i = 0;
    for (auto s : samples)
        clip.setSample (0, i++, s);
    return clip;
}

juce::MemoryBlock chunk (const char* id, const juce::MemoryBlock& body)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    // The size field counts the body alone, without the id, itself or the pad byte. A body of 5
    // bytes gives a size of 5 but a chunk of 4 + 4 + 5 + 1 = 14 bytes, since RIFF chunks start at
    // even offsets.
    out.writeInt (static_cast<int> (body.getSize ()));
    out.write (body.getData (), body.getSize ());
    if (body.getSize () % 2 != 0)
        out.writeByte (0);
    return out.getMemoryBlock ();
}

// The 16-byte format body for plain PCM: format 1, one channel, the rate, bytes per second, bytes
// per frame and bits per sample. At 48,000 Hz with two bytes per frame, the bytes per second are
// 96,000.
juce::MemoryBlock formatBody (std::uint32_t rate)
{
    juce::MemoryOutputStream out;
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (static_cast<int> (rate));
    out.writeInt (static_cast<int> (rate * 2));
    out.writeShort (2);
    out.writeShort (16);
    return out.getMemoryBlock ();
}

juce::MemoryBlock dataBody (std::int64_t samples)
{
    juce::MemoryBlock body (static_cast<size_t> (samples * 2), true);
    // Sets the low byte of each little-endian sample, so each one has the value 1.
    for (size_t i = 0; i < body.getSize (); i += 2)
        body[i] = 1; // quiet but not silent
    return body;
}

// A RIFF/WAVE file from the given chunks, in order, with an optional tail of stray bytes.
juce::File riffFile (const juce::String& name, const std::vector<juce::MemoryBlock>& chunks, int strayBytes = 0)
{
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    for (auto& c : chunks)
        body.write (c.getData (), c.getSize ());
    for (int i = 0; i < strayBytes; ++i)
        body.writeByte (0);
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size covers "WAVE", the chunks and the stray bytes alike. A file with stray bytes
    // therefore has a correct total, and its fault is a tail too short to be a chunk.
    out.writeInt (static_cast<int> (body.getDataSize ()));
    out.write (body.getData (), body.getDataSize ());
    auto file = scratchFile (name);
    file.replaceWithData (out.getData (), out.getDataSize ());
    return file;
}

// Walks the chunks from byte 12, after "RIFF", the size and "WAVE", and copies the data body. A
// 16-byte format chunk at 12 leads to 12 + 8 + 16 = 36, and an odd size adds its pad byte. The
// result is empty if no data chunk is found.
std::vector<std::int16_t> dataSamples (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* raw = static_cast<const char*> (bytes.getData ());
    for (size_t pos = 12; pos + 8 <= bytes.getSize ();)
    {
        const auto size = juce::ByteOrder::littleEndianInt (raw + pos + 4);
        if (std::memcmp (raw + pos, "data", 4) == 0)
        {
            std::vector<std::int16_t> samples (size / 2);
            std::memcpy (samples.data (), raw + pos + 8, size);
            return samples;
        }
        pos += 8 + size + (size & 1);
    }
    return {};
}
} // namespace

TEST (CueWavWriter, ConvertsFloatToSixteenBitWithTiesToEven)
{
    WrittenTrack track;
    openTrack (track, "convert.wav", 48'000.0, 6);
    // The path goes through 32 bits and then drops the low 16. For -0.00001 that gives about
    // -21,475, and the shift rounds down to -1 and not to 0. The value 2.0 is clipped to full
    // scale.
    const auto clip = clipOf ({1.0f, -1.0f, 0.5f, -0.00001f, 2.0f, 0.0f});
    ASSERT_TRUE (writeSamplesChunked (track.state, clip, 6, false));
    // Closes the file, so that the reading below sees all of it.
    track.state.writer.reset ();

    EXPECT_EQ (dataSamples (track.file), (std::vector<std::int16_t>{32767, -32768, 16384, -1, 32767, 0}));
    EXPECT_EQ (floatToWriterSample (0.5f), 1'073'741'824); // 1,073,741,823.5 goes to the even neighbour
}

// Holds the block conversion against floatToWriterSample, which treats one sample at a time. The
// seed is fixed, so a failing sample turns up again on the next run.
TEST (CueWavWriter, EverySampleOfABlockFollowsTheRuleOfOne)
{
    // Random samples beyond full scale both ways, and the edges, in every position of a vector.
    std::mt19937 random (5);
    std::uniform_real_distribution<float> wide (-1.5f, 1.5f);
    std::vector<float> samples = {1.0f,
                                  -1.0f,
                                  0.5f,
                                  -0.00001f,
                                  2.0f,
                                  -2.0f,
                                  0.0f,
                                  -0.0f,
                                  1.0e-30f,
                                  std::nextafter (1.0f, 0.0f),
                                  std::nextafter (-1.0f, 0.0f),
                                  32767.5f / 32768.0f};
    // The count is odd, so a conversion in groups of 2, 4, 8 or 16 has a remainder to handle as
    // well.
    while (samples.size () < 40'003)
        samples.push_back (wide (random));
    juce::AudioBuffer<float> clip (1, static_cast<int> (samples.size ()));
    std::copy (samples.begin (), samples.end (), clip.getWritePointer (0));

    WrittenTrack track;
    openTrack (track, "every-sample.wav", 48'000.0, clip.getNumSamples ());
    ASSERT_TRUE (writeSamplesChunked (track.state, clip, clip.getNumSamples (), false));
    track.state.writer.reset ();

    const auto written = dataSamples (track.file);
    ASSERT_EQ (written.size (), samples.size ());
    for (size_t i = 0; i < samples.size (); ++i)
        ASSERT_EQ (written[i], static_cast<std::int16_t> (floatToWriterSample (samples[i]) >> 16))
            << "sample " << i << " = " << samples[i];
}

TEST (CueWavWriter, WritesInBlocksAndPollsCancelBeforeEach)
{
    WrittenTrack track;
    openTrack (track, "blocks.wav", 48'000.0, 40'000);
    int polls = 0;
    // Counts the polls and stays false here, since three is far below the bound.
    track.state.shouldCancel = [&] { return ++polls > 100; };
    ASSERT_TRUE (writeSamplesChunked (track.state, track.state.silenceBlock, 40'000, true));
    EXPECT_EQ (polls, 3); // 16,384 + 16,384 + 7,232
    EXPECT_EQ (track.state.writtenSamples, 40'000);

    track.state.shouldCancel = [] { return true; };
    // A cancelled write returns false and leaves the error as it was, so a message set earlier
    // must survive it.
    track.error = "kept";
    EXPECT_FALSE (writeSamplesChunked (track.state, track.state.silenceBlock, 10, true));
    EXPECT_EQ (track.error, "kept");
}

// The written end only grows. Four samples at 10 first need ten of silence and end at 14. A start
// at 17 lies before the written end of 18 and is refused. With 100 samples in all, a start at 97
// would end at 101, while 96 ends exactly at 100. The refusals in between must not disturb the
// state, or the last placement would fail.
TEST (CueWavWriter, PlacementsOnlyMoveForwardAndStayInsideTheFile)
{
    WrittenTrack track;
    openTrack (track, "place.wav", 48'000.0, 100);
    const auto clip = clipOf ({0.25f, 0.25f, 0.25f, 0.25f});

    ASSERT_TRUE (placeRenderedCue (track.state, clip, 10));
    EXPECT_EQ (track.state.writtenSamples, 14);
    ASSERT_TRUE (placeRenderedCue (track.state, clip, 14)); // right at the written end: no silence
    EXPECT_EQ (track.state.writtenSamples, 18);

    const auto overlapping = placeRenderedCue (track.state, clip, 17);
    EXPECT_FALSE (overlapping);
    EXPECT_EQ (track.error, "Rendered cue overlaps prior audio or exceeds WAV bounds");
    EXPECT_FALSE (placeRenderedCue (track.state, clip, 97)); // would end past sample 100
    EXPECT_TRUE (placeRenderedCue (track.state, clip, 96));
}

TEST (CueWavWriter, VerifiesItsOwnCompleteFile)
{
    WrittenTrack track;
    openTrack (track, "complete.wav", 44'100.0, 50'000);
    ASSERT_TRUE (placeRenderedCue (track.state, clipOf ({0.5f, -0.5f}), 20'000));
    // Fills the rest with silence, here 50,000 - 20,002 = 29,998 samples, because the verifier
    // demands the full length that was announced.
    ASSERT_TRUE (
        writeSamplesChunked (track.state, track.state.silenceBlock, 50'000 - track.state.writtenSamples, true));
    track.state.writer.reset ();

    juce::String error;
    CueTrackDigest digest;
    EXPECT_TRUE (verifyRenderedWav (track.file, 50'000, 44'100.0, error, {}, &digest));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (track.file.loadFileAsData (bytes));
    EXPECT_EQ (digest.sha256, sha256Hex (bytes.getData (), bytes.getSize ())) << "the read-back hashes the file";
    EXPECT_EQ (digest.bytes, static_cast<std::int64_t> (bytes.getSize ()));
    // The rate asked for is rounded before it is compared, so 44,100.4 matches a header of 44,100
    // and 44,101 does not.
    EXPECT_TRUE (verifyRenderedWav (track.file, 50'000, 44'100.4, error, {}));
    EXPECT_FALSE (verifyRenderedWav (track.file, 50'000, 44'101.0, error, {}));
    EXPECT_EQ (error, textOutputFileIncomplete ());
    // Cleared so that the next check proves the text was set again by the second refusal.
    error.clear ();
    EXPECT_FALSE (verifyRenderedWav (track.file, 49'999, 44'100.0, error, {}));
    EXPECT_EQ (error, textOutputFileIncomplete ());
}

TEST (CueWavWriter, FractionalTimelineRatesRenderAtTheRoundedRate)
{
    WrittenTrack track;
    openTrack (track, "pulldown.wav", 44'055.94, 1'000);
    ASSERT_TRUE (writeSamplesChunked (track.state, track.state.silenceBlock, 1'000, true));
    track.state.writer.reset ();

    juce::String error;
    EXPECT_TRUE (verifyRenderedWav (track.file, 1'000, wavHeaderSampleRate (44'055.94), error, {}));
    EXPECT_EQ (wavHeaderSampleRate (44'055.94), 44'056.0);
    // Halves round up here: 44,100.5 becomes 44,101, whereas rounding to even would give 44,100.
    EXPECT_EQ (wavHeaderSampleRate (44'100.5), 44'101.0);
}

TEST (CueWavWriter, RefusesMalformedFiles)
{
    const std::int64_t samples = 64;
    const auto fmt = chunk ("fmt ", formatBody (48'000));
    const auto data = chunk ("data", dataBody (samples));
    // One sample short of the expected 64, so 126 bytes instead of 128. In its case below the
    // chunks themselves are intact and only the count is wrong.
    const auto shortData = chunk ("data", dataBody (samples - 1));
    const auto junk = chunk ("LIST", juce::MemoryBlock (6, true));

    struct Case
    {
        const char* name;
        juce::File file;
        bool passes;
    };
    // An unknown chunk between format and data is skipped, but it cannot stand in for the data: in
    // the last case the "PAD " body has the right size and the file is still refused.
    const Case cases[] = {
        {"well formed", riffFile ("ok.wav", {fmt, data}), true},
        {"unknown chunk skipped", riffFile ("list.wav", {fmt, junk, data}), true},
        {"data before fmt", riffFile ("order.wav", {data, fmt}), false},
        {"second fmt", riffFile ("twofmt.wav", {fmt, fmt, data}), false},
        {"data size off by two", riffFile ("short.wav", {fmt, shortData, chunk ("PAD ", dataBody (1))}), false},
        {"stray bytes at the end", riffFile ("stray.wav", {fmt, data}, 3), false},
        {"no data", riffFile ("nodata.wav", {fmt, chunk ("PAD ", dataBody (samples))}), false},
    };
    for (const auto& c : cases)
    {
        // A fresh string for each case, so the check below shows that a refusal sets a message and
        // a pass leaves it empty.
        juce::String error;
        EXPECT_EQ (verifyRenderedWav (c.file, samples, 48'000.0, error, {}), c.passes) << c.name;
        EXPECT_EQ (error.isEmpty (), c.passes) << c.name;
    }
}

// The file is well formed and has the eight samples asked for, so the cancel is the one thing that
// can make this fail. The untouched error lets a caller tell a cancel from a damaged file.
TEST (CueWavWriter, CancelledVerificationKeepsTheError)
{
    const auto file = riffFile ("cancel.wav", {chunk ("fmt ", formatBody (48'000)), chunk ("data", dataBody (8))});
    juce::String error = "earlier";
    EXPECT_FALSE (verifyRenderedWav (file, 8, 48'000.0, error, [] { return true; }));
    EXPECT_EQ (error, "earlier");
}
