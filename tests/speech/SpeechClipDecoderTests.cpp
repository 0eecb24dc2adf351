#include "speech/SpeechClipDecoder.h"

#include "speech/SpeechPackFixture.h"
#include "speech/SpeechTestClips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace quillbeat
{
namespace
{
using namespace quillbeat::testing;

constexpr int kToneSamples = 9600; // ten 20 ms packets

struct EncodedTone
{
    PacketList packets;
    int lookahead = 0;
};

const EncodedTone& tone ()
{
    static const EncodedTone encoded = []
    {
        EncodedTone t;
        t.packets = encodeOpusPackets (toneBurst (kToneSamples), t.lookahead);
        return t;
    }();
    return encoded;
}

Bytes oggWith (const Bytes& head, const PacketList& audio, int segmentsPerPage = 255)
{
    PacketList packets{head, opusTags ()};
    packets.insert (packets.end (), audio.begin (), audio.end ());
    return oggStream (packets, 5, segmentsPerPage);
}

Bytes rawTone (const std::function<void (RawOpusFields&)>& change = {})
{
    RawOpusFields fields;
    fields.sampleCount = kToneSamples;
    if (change)
        change (fields);
    return rawOpusClip (tone ().packets, fields);
}

int lengthOf (const std::optional<juce::AudioBuffer<float>>& clip)
{
    return clip ? clip->getNumSamples () : -1;
}

TEST (SpeechClipDecoder, RawOpusContainerRules)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        int expectedLength; // -1: nothing
    };
    auto oneByteShort = rawTone ();
    oneByteShort.push_back (0);
    auto oneBytePast = rawTone ();
    oneBytePast.pop_back ();
    auto emptyPacket = rawOpusClip ({tone ().packets[0], {}}, {1, 48000, 1, 960, 960, 0});

    const std::vector<Case> cases{
        {"whole tone", rawTone (), kToneSamples},
        {"cut to the sample count", rawTone ([] (RawOpusFields& f) { f.sampleCount = 5000; }), 5000},
        {"fewer samples than the count", rawTone ([] (RawOpusFields& f) { f.sampleCount = kToneSamples + 1; }), -1},
        {"records end one byte early", oneByteShort, -1},
        {"last record runs one byte past", oneBytePast, -1},
        {"version 2", rawTone ([] (RawOpusFields& f) { f.version = 2; }), -1},
        {"rate 44100", rawTone ([] (RawOpusFields& f) { f.rate = 44100; }), -1},
        {"2 channels", rawTone ([] (RawOpusFields& f) { f.channels = 2; }), -1},
        {"frame size 480", rawTone ([] (RawOpusFields& f) { f.frameSize = 480; }), -1},
        {"sample count 0", rawTone ([] (RawOpusFields& f) { f.sampleCount = 0; }), -1},
        {"sample count above 30 s", rawTone ([] (RawOpusFields& f) { f.sampleCount = 1440001; }), -1},
        {"packet count 1501", rawTone ([] (RawOpusFields& f) { f.packetCount = 1501; }), -1},
        {"packet count above the records", rawTone ([] (RawOpusFields& f) { f.packetCount = 11; }), -1},
        {"empty packet", emptyPacket, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (isCompressedClip (c.bytes));
        const auto decoded = decodeSpeechClip (c.bytes);
        EXPECT_EQ (decoded ? decoded->buffer.getNumSamples () : -1, c.expectedLength);
        if (decoded)
        {
            EXPECT_EQ (decoded->sampleRate, 48000.0);
            EXPECT_EQ (decoded->buffer.getNumChannels (), 1);
        }
    }
}

TEST (SpeechClipDecoder, OggOpusDropsThePreSkipAndChecksItsHeader)
{
    const auto& t = tone ();
    const auto all = decodeOpusPackets (t.packets, 48000, 0, 0);
    ASSERT_EQ (lengthOf (all), kToneSamples);

    const auto ogg = decodeOggOpusClip (oggWith (opusHead (1, t.lookahead), t.packets));
    ASSERT_EQ (lengthOf (ogg), kToneSamples - t.lookahead);
    for (int i = 0; i < ogg->getNumSamples (); i += 97)
        ASSERT_EQ (ogg->getSample (0, i), all->getSample (0, i + t.lookahead));
    EXPECT_GT (ogg->getMagnitude (0, 0, ogg->getNumSamples ()), 0.3f);

    auto shortHead = opusHead (1, 0);
    shortHead.pop_back ();
    auto notOpus = opusHead (1, 0);
    notOpus[0] = 'X';
    const std::vector<std::pair<const char*, int>> lengths{
        {"pre-skip 0", lengthOf (decodeOggOpusClip (oggWith (opusHead (1, 0), t.packets)))},
        {"pre-skip one below the length",
         lengthOf (decodeOggOpusClip (oggWith (opusHead (1, kToneSamples - 1), t.packets)))},
        {"pre-skip equal to the length",
         lengthOf (decodeOggOpusClip (oggWith (opusHead (1, kToneSamples), t.packets)))},
        {"stereo head", lengthOf (decodeOggOpusClip (oggWith (opusHead (2, 0), t.packets)))},
        {"head of 18 bytes", lengthOf (decodeOggOpusClip (oggWith (shortHead, t.packets)))},
        {"not OpusHead", lengthOf (decodeOggOpusClip (oggWith (notOpus, t.packets)))},
        {"headers only", lengthOf (decodeOggOpusClip (oggWith (opusHead (1, 0), {})))},
    };
    const int expected[] = {kToneSamples, 1, -1, -1, -1, -1, -1};
    for (std::size_t i = 0; i < lengths.size (); ++i)
        EXPECT_EQ (lengths[i].second, expected[i]) << lengths[i].first;
}

TEST (SpeechClipDecoder, OggPagesAreWalkedStrictly)
{
    const PacketList packets{Bytes (600, 3), Bytes (10, 4), Bytes (255, 5)};
    EXPECT_EQ (splitOggPackets (oggStream (packets, 1, 1)), packets) << "packets continued over pages are joined";
    EXPECT_EQ (splitOggPackets (oggStream (packets, 1, 255)), packets);

    auto unfinished = oggStream ({Bytes (10, 1)}, 1);
    const auto pending = oggStream ({Bytes (255, 2)}, 1, 1); // its first page ends in a 255 segment
    unfinished.insert (unfinished.end (), pending.begin (), pending.begin () + 27 + 1 + 255);
    auto trailing = oggStream (packets, 1);
    trailing.insert (trailing.end (), 26, 0);
    auto badVersion = oggStream (packets, 1);
    badVersion[4] = 1;
    auto shortBody = oggStream (packets, 1);
    shortBody.pop_back ();

    PacketList many (1502, Bytes (1, 9));
    EXPECT_EQ (splitOggPackets (oggStream (many, 1)).size (), 1502u);
    many.push_back (Bytes (1, 9));

    const std::vector<std::pair<const char*, Bytes>> failing{
        {"ends inside a packet", unfinished},
        {"trailing bytes shorter than a page header", trailing},
        {"stream structure version 1", badVersion},
        {"body cut short", shortBody},
        {"packet of 65,536 bytes", oggStream ({Bytes (65536, 1)}, 1)},
        {"1,503 packets", oggStream (many, 1)},
    };
    for (const auto& [name, bytes] : failing)
        EXPECT_TRUE (splitOggPackets (bytes).empty ()) << name;
    EXPECT_EQ (splitOggPackets (oggStream ({Bytes (65535, 1)}, 1)).size (), 1u);
}

TEST (SpeechClipDecoder, RoutesByMagicAndSize)
{
    EXPECT_TRUE (isCompressedClip ({'O', 'g', 'g', 'S'}));
    EXPECT_FALSE (isCompressedClip ({'O', 'g', 'g'}));
    EXPECT_FALSE (isCompressedClip (Bytes{'Q', 'B', 'O', 'P', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE (isCompressedClip (wavClip (toneBurst (100), 48000.0)));

    auto tooLarge = rawTone ();
    tooLarge.resize (1048577);
    EXPECT_FALSE (decodeSpeechClip (tooLarge).has_value ());
    EXPECT_FALSE (decodeSpeechClip ({'R', 'I', 'F', 'F'}).has_value ());
    EXPECT_FALSE (decodeSpeechClip ({'O', 'g', 'g'}).has_value ());
}

std::optional<DecodedClip> viaFormat (juce::AudioFormat& format, const juce::AudioBuffer<float>& clip, double rate,
                                      int channels, int bits)
{
    const auto file = freshTempFolder ().getChildFile ("clip" + format.getFileExtensions ()[0]);
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            file.createOutputStream ().release (), rate, static_cast<unsigned int> (channels), bits, {}, 0));
        juce::AudioBuffer<float> all (channels, clip.getNumSamples ());
        for (int c = 0; c < channels; ++c)
            all.copyFrom (c, 0, clip, 0, 0, clip.getNumSamples ());
        writer->writeFromAudioSampleBuffer (all, 0, all.getNumSamples ());
    }
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const std::uint8_t*> (block.getData ());
    return decodeWavClip (Bytes (data, data + block.getSize ()));
}

TEST (SpeechClipDecoder, PlainAudioFilesThroughTheFrameworkReaders)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    for (auto* format : std::initializer_list<juce::AudioFormat*>{&wav, &aiff, &flac})
    {
        const auto clip = viaFormat (*format, toneBurst (4410), 44100.0, 1, 16);
        ASSERT_TRUE (clip.has_value ()) << format->getFormatName ();
        EXPECT_EQ (clip->sampleRate, 44100.0);
        EXPECT_EQ (clip->buffer.getNumSamples (), 4410);
    }

    const auto stereo = decodeWavClip (wavClip (toneBurst (480), 48000.0, 2));
    ASSERT_TRUE (stereo.has_value ());
    ASSERT_EQ (stereo->buffer.getNumChannels (), 1);
    const auto source = toneBurst (480);
    for (int i = 0; i < 480; ++i)
        ASSERT_NEAR (stereo->buffer.getSample (0, i), 0.75f * source.getSample (0, i), 1.0e-4f);
}

TEST (SpeechClipDecoder, PlainAudioLimits)
{
    auto withNan = toneBurst (100);
    withNan.setSample (0, 50, std::numeric_limits<float>::quiet_NaN ());
    auto withInfinity = toneBurst (100);
    withInfinity.setSample (0, 10, std::numeric_limits<float>::infinity ());

    EXPECT_TRUE (decodeWavClip (wavClip (toneBurst (240000), 8000.0)).has_value ()) << "30.0 s at 8 kHz";
    EXPECT_FALSE (decodeWavClip (wavClip (toneBurst (240001), 8000.0)).has_value ()) << "one sample more";
    EXPECT_FALSE (decodeWavClip (wavClip (withNan, 48000.0, 1, 32)).has_value ());
    EXPECT_FALSE (decodeWavClip (wavClip (withInfinity, 48000.0, 1, 32)).has_value ());
    EXPECT_FALSE (decodeWavClip (wavClip (toneBurst (100), 7999.0)).has_value ());
    EXPECT_FALSE (decodeWavClip (wavClip (toneBurst (100), 48000.0, 3)).has_value ());
    EXPECT_FALSE (decodeWavClip ({}).has_value ());
    EXPECT_FALSE (decodeWavClip ({1, 2, 3, 4, 5, 6, 7, 8}).has_value ());

    // 30 s at 48 kHz is larger than a pack entry may be, so the reader limit is tested directly.
    juce::WavAudioFormat format;
    for (const auto& [samples, accepted] : {std::pair{1440000, true}, std::pair{1440001, false}})
    {
        const auto bytes = wavClip (toneBurst (samples), 48000.0);
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (new juce::MemoryInputStream (bytes.data (), bytes.size (), false), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (readMonoClip (*reader).has_value (), accepted) << samples;
    }
}

TEST (SpeechClipDecoder, ResamplingLengths)
{
    const auto clip = toneBurst (48000);
    const auto same = resampleClip (clip, 48000.0, 48000.4);
    ASSERT_EQ (same.getNumSamples (), 48000);
    EXPECT_EQ (same.getSample (0, 123), clip.getSample (0, 123));

    struct Case
    {
        int samples;
        double from, to;
        int expected;
    };
    for (const auto& c : {Case{48000, 48000.0, 44100.0, 44100}, Case{22050, 22050.0, 48000.0, 48000},
                          Case{1, 8000.0, 192000.0, 24}, Case{1, 192000.0, 8000.0, 1}, Case{100, 48000.0, 48000.6, 100},
                          Case{100, 0.0, 44100.0, 100}, Case{3, 44100.0, 48000.0, 3}})
        EXPECT_EQ (resampleClip (toneBurst (c.samples), c.from, c.to).getNumSamples (), c.expected)
            << c.samples << " " << c.from << " -> " << c.to;

    const auto down = resampleClip (toneBurst (48000, 440.0, 0.5f), 48000.0, 44100.0);
    EXPECT_NEAR (down.getMagnitude (0, 1000, 40000), 0.5f, 0.01f);
}
} // namespace
} // namespace quillbeat
