/*
 * Checks the decoding of single speech clips, from raw container bytes to a mono float buffer with
 * its sample rate. decodeSpeechClip takes Opus clips, in a raw container or in Ogg, when
 * isCompressedClip recognises them, and WAV clips have their own decoder. The helpers here
 * assemble containers field by field, so a test can spoil one value and leave the rest valid. A
 * refused clip yields an empty optional, and a refused Ogg stream an empty packet list. The last
 * test covers the length and level of resampled clips.
 */
#include "speech/SpeechClipDecoder.h"

#include "speech/SpeechPackFixture.h"
#include "speech/SpeechTestClips.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace quillbeat
{
namespace
{
using namespace quillbeat::testing;

// A whole number of 960-sample frames, so the decoded length equals the source length. The
// container case that claims 11 packets relies on there being ten.
constexpr int kToneSamples = 9600; // ten 20 ms packets

struct EncodedTone
{
    PacketList packets;
    // Filled in by the encoder; the Ogg test uses it as the pre-skip.
    int lookahead = 0;
};

// Encoded once on first use and then shared, so the tests compare decodes of the very same
// packets.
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

// An Ogg Opus stream starts with the head packet and the tags packet, and audio begins with the
// third. The head is passed in so that tests can damage it; 255 is the most segments an Ogg page
// can hold.
Bytes oggWith (const Bytes& head, const PacketList& audio, int segmentsPerPage = 255)
{
    PacketList packets{head, opusTags ()};
    packets.insert (packets.end (), audio.begin (), audio.end ());
    return oggStream (packets, 5, segmentsPerPage);
}

// The change runs after the valid defaults are set and before the clip is built, so a case can
// make the header disagree with the packets that follow it.
Bytes rawTone (const std::function<void (RawOpusFields&)>& change = {})
{
    RawOpusFields fields;
    fields.sampleCount = kToneSamples;
    if (change)
        change (fields);
    return rawOpusClip (tone ().packets, fields);
}

// -1 stands for a refused clip, which keeps it apart from a real length, zero included.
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
    // One spare byte after the last record, and below one byte too few: the records must fill the
    // clip exactly.
    auto oneByteShort = rawTone ();
    oneByteShort.push_back (0);
    auto oneBytePast = rawTone ();
    oneBytePast.pop_back ();
    // The second packet has no bytes; one empty packet is enough to refuse the clip.
    auto emptyPacket = rawOpusClip ({tone ().packets[0], {}}, {1, 48000, 1, 960, 960, 0});

    // The upper limits both come from 30 s: 1440000 samples at 48 kHz, or 1500 packets of 20 ms.
    // Ten packets decode to 9600 samples, so a count of 5000 trims the end while 9601 cannot be
    // met and is refused.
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
        // The broken clips must still be recognised as compressed; otherwise a refusal might come
        // from the routing and not from the container rules under test.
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
    // The reference decode skips nothing, so it keeps the samples that the Ogg decoder has to
    // drop.
    const auto all = decodeOpusPackets (t.packets, 48000, 0, 0);
    ASSERT_EQ (lengthOf (all), kToneSamples);

    const auto ogg = decodeOggOpusClip (oggWith (opusHead (1, t.lookahead), t.packets));
    ASSERT_EQ (lengthOf (ogg), kToneSamples - t.lookahead);
    // The Ogg result must be the reference shifted by the lookahead. Both come from the same
    // packets, so the samples are compared exactly, at every 97th position.
    for (int i = 0; i < ogg->getNumSamples (); i += 97)
        ASSERT_EQ (ogg->getSample (0, i), all->getSample (0, i + t.lookahead));
    // Guards against two silent buffers passing the comparison above.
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
    // Matched to the list above by position, so a new case needs an entry in both. A pre-skip of
    // 9599 leaves one sample; 9600 would leave none and is refused.
    const int expected[] = {kToneSamples, 1, -1, -1, -1, -1, -1};
    for (std::size_t i = 0; i < lengths.size (); ++i)
        EXPECT_EQ (lengths[i].second, expected[i]) << lengths[i].first;
}

TEST (SpeechClipDecoder, OggPagesAreWalkedStrictly)
{
    // Ogg cuts packets into segments of up to 255 bytes, and a shorter segment ends the packet.
    // 600 bytes give 255, 255 and 90, while exactly 255 bytes need an extra segment of length 0.
    // With one segment per page, both run over several pages.
    const PacketList packets{Bytes (600, 3), Bytes (10, 4), Bytes (255, 5)};
    EXPECT_EQ (splitOggPackets (oggStream (packets, 1, 1)), packets) << "packets continued over pages are joined";
    EXPECT_EQ (splitOggPackets (oggStream (packets, 1, 255)), packets);

    auto unfinished = oggStream ({Bytes (10, 1)}, 1);
    const auto pending = oggStream ({Bytes (255, 2)}, 1, 1); // its first page ends in a 255 segment
    // Copies just the first page: 27 header bytes, one segment length and 255 bytes of body. The
    // packet is still open when the stream ends.
    unfinished.insert (unfinished.end (), pending.begin (), pending.begin () + 27 + 1 + 255);
    auto trailing = oggStream (packets, 1);
    // A page header takes 27 bytes, so 26 cannot hold another page and count as leftover data.
    trailing.insert (trailing.end (), 26, 0);
    auto badVersion = oggStream (packets, 1);
    // Byte 4 of a page, right after "OggS", is the stream structure version, which must be 0.
    badVersion[4] = 1;
    auto shortBody = oggStream (packets, 1);
    shortBody.pop_back ();

    // 1502 packets is the limit, which leaves room for 1500 audio packets of 20 ms, or 30 s, after
    // the head and the tags. One more is refused.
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
    // One fault discards the whole stream: the unfinished case starts with a complete packet, yet
    // nothing of it is returned.
    for (const auto& [name, bytes] : failing)
        EXPECT_TRUE (splitOggPackets (bytes).empty ()) << name;
    // The largest packet accepted. It needs 257 full segments and a closing one of length 0, so it
    // also crosses a page border.
    EXPECT_EQ (splitOggPackets (oggStream ({Bytes (65535, 1)}, 1)).size (), 1u);
}

TEST (SpeechClipDecoder, RoutesByMagicAndSize)
{
    EXPECT_TRUE (isCompressedClip ({'O', 'g', 'g', 'S'}));
    EXPECT_FALSE (isCompressedClip ({'O', 'g', 'g'}));
    // The letters QBOP with nothing but zeros behind them are not enough, whereas "OggS" is
    // accepted on its four bytes alone.
    EXPECT_FALSE (isCompressedClip (Bytes{'Q', 'B', 'O', 'P', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE (isCompressedClip (wavClip (toneBurst (100), 48000.0)));

    auto tooLarge = rawTone ();
    // One byte more than 1 MiB, the size limit for a clip.
    tooLarge.resize (1048577);
    EXPECT_FALSE (decodeSpeechClip (tooLarge).has_value ());
    EXPECT_FALSE (decodeSpeechClip ({'R', 'I', 'F', 'F'}).has_value ());
    EXPECT_FALSE (decodeSpeechClip ({'O', 'g', 'g'}).has_value ());
}

// Writes the mono clip through a JUCE format, reads the file back and passes its bytes to
// decodeWavClip. This gives real files from an independent writer, and lets a test offer other
// containers to the WAV decoder.
std::optional<DecodedClip> viaFormat (juce::AudioFormat& format, const juce::AudioBuffer<float>& clip, double rate,
                                      int channels, int bits)
{
    const auto file = freshTempFolder ().getChildFile ("clip" + format.getFileExtensions ()[0]);
    {
        // The writer takes over the released stream. It lives in its own block because the file is
        // complete only once the writer is destroyed, and it is read right after.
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

// A RIFF form from chunks given as (id, body); odd bodies get their pad byte.
Bytes riff (const std::vector<std::pair<std::string, Bytes>>& chunks, std::int64_t riffSizeDelta = 0)
{
    Bytes body;
    appendText (body, "WAVE");
    for (const auto& [id, content] : chunks)
    {
        appendText (body, id);
        // The chunk size leaves out the pad byte, while the size of the whole form includes it.
        appendLe (body, content.size (), 4);
        body.insert (body.end (), content.begin (), content.end ());
        if (content.size () % 2 != 0)
            body.push_back (0);
    }
    Bytes out;
    appendText (out, "RIFF");
    // The RIFF size counts what follows the first eight bytes, beginning with "WAVE". A non-zero
    // delta makes it disagree with the bytes really there.
    appendLe (out, static_cast<std::uint64_t> (static_cast<std::int64_t> (body.size ()) + riffSizeDelta), 4);
    out.insert (out.end (), body.begin (), body.end ());
    return out;
}

// Builds the 16-byte format body. Mono 16-bit at 8000 Hz gives 16000 bytes per second and a block
// align of 2. The block align sits at offset 12, which a later test overwrites.
Bytes formatChunk (int tag, int channels, int rate, int bits)
{
    Bytes f;
    appendLe (f, static_cast<std::uint64_t> (tag), 2);
    appendLe (f, static_cast<std::uint64_t> (channels), 2);
    appendLe (f, static_cast<std::uint64_t> (rate), 4);
    appendLe (f, static_cast<std::uint64_t> (rate * channels * bits / 8), 4);
    appendLe (f, static_cast<std::uint64_t> (channels * bits / 8), 2);
    appendLe (f, static_cast<std::uint64_t> (bits), 2);
    return f;
}

// Adds 24 bytes to the plain body: the extension size of 22, the valid bits, a speaker mask (4 is
// front centre, 3 is front left and right) and a sixteen-byte sub-format. The sub-format begins
// with the real tag, 1 for PCM or 3 for float.
Bytes extensibleFormatChunk (int subFormat, int channels, int rate, int bits)
{
    auto f = formatChunk (0xfffe, channels, rate, bits);
    appendLe (f, 22, 2);
    appendLe (f, static_cast<std::uint64_t> (bits), 2);
    appendLe (f, channels == 1 ? 4 : 3, 4);
    appendLe (f, static_cast<std::uint64_t> (subFormat), 2);
    f.insert (f.end (), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71});
    return f;
}

Bytes pcm16 (std::initializer_list<int> samples)
{
    Bytes data;
    // Going through the 16-bit types keeps negative values to two bytes: -32768 becomes 0x8000,
    // stored as 00 80.
    for (const auto s : samples)
        appendLe (data, static_cast<std::uint16_t> (static_cast<std::int16_t> (s)), 2);
    return data;
}

Bytes float32 (std::initializer_list<float> samples)
{
    Bytes data;
    for (const auto s : samples)
    {
        std::uint32_t bits = 0;
        // Copies the bit pattern instead of converting the value, so 0.25 is stored as 0x3e800000.
        std::memcpy (&bits, &s, 4);
        appendLe (data, bits, 4);
    }
    return data;
}

TEST (SpeechClipDecoder, WavClipsInEveryStoredSampleForm)
{
    juce::WavAudioFormat wav;
    for (const int bits : {8, 16, 24, 32})
    {
        const auto source = toneBurst (4410);
        const auto clip = viaFormat (wav, source, 44100.0, 1, bits);
        ASSERT_TRUE (clip.has_value ()) << bits << " bits";
        EXPECT_EQ (clip->sampleRate, 44100.0);
        ASSERT_EQ (clip->buffer.getNumSamples (), 4410);
        // 8-bit samples have steps of 1/128, so two steps are allowed. For the other depths 1.0e-4
        // is about three steps of 16-bit audio.
        const auto tolerance = bits == 8 ? 1.0f / 64.0f : 1.0e-4f;
        for (int i = 0; i < 4410; i += 97)
            ASSERT_NEAR (clip->buffer.getSample (0, i), source.getSample (0, i), tolerance) << bits << " bits";
    }

    // Stereo is averaged into one channel. The result is 0.75 of the source, as a full-level and a
    // half-level channel average to.
    const auto stereo = decodeWavClip (wavClip (toneBurst (480), 48000.0, 2));
    ASSERT_TRUE (stereo.has_value ());
    ASSERT_EQ (stereo->buffer.getNumChannels (), 1);
    const auto source = toneBurst (480);
    for (int i = 0; i < 480; ++i)
        ASSERT_NEAR (stereo->buffer.getSample (0, i), 0.75f * source.getSample (0, i), 1.0e-4f);

    struct Case
    {
        const char* name;
        Bytes clip;
        std::vector<float> samples;
    };
    // Hand-built clips with exact results. 16-bit values are divided by 32768, so 16384 gives 0.5
    // and 32767 stays just below 1. Stereo is averaged: 0.5 and 0.25 give 0.375. Three data bytes
    // hold one 2-byte frame, and the odd byte is ignored. Chunks other than "fmt " and "data" are
    // stepped over by their size without reading their content.
    const Case cases[] = {
        {"16-bit extremes",
         riff ({{"fmt ", formatChunk (1, 1, 8000, 16)}, {"data", pcm16 ({-32768, 16384, 32767})}}),
         {-1.0f, 0.5f, 32767.0f / 32768.0f}},
        {"32-bit float",
         riff ({{"fmt ", formatChunk (3, 1, 8000, 32)}, {"data", float32 ({0.25f, -0.75f})}}),
         {0.25f, -0.75f}},
        {"extensible PCM",
         riff ({{"fmt ", extensibleFormatChunk (1, 1, 8000, 16)}, {"data", pcm16 ({8192})}}),
         {0.25f}},
        {"extensible float stereo",
         riff ({{"fmt ", extensibleFormatChunk (3, 2, 8000, 32)}, {"data", float32 ({0.5f, 0.25f})}}),
         {0.375f}},
        {"a cue chunk that claims more points than it holds is skipped by its size",
         riff ({{"cue ", Bytes{0xff, 0xff, 0xff, 0x7f}},
                {"fmt ", formatChunk (1, 1, 8000, 16)},
                {"data", pcm16 ({16384})}}),
         {0.5f}},
        {"chunks the clip does not need are skipped, odd ones with their pad byte",
         riff ({{"LIST", Bytes (7, 'x')},
                {"fmt ", formatChunk (1, 1, 8000, 16)},
                {"inst", Bytes (7, 0xff)},
                {"data", pcm16 ({16384})}}),
         {0.5f}},
        {"a partial frame at the end is left out",
         riff ({{"fmt ", formatChunk (1, 1, 8000, 16)}, {"data", Bytes{0x00, 0x40, 0x00}}}),
         {0.5f}},
        {"the last chunk may lack its pad byte",
         []
         {
             auto clip = riff ({{"fmt ", formatChunk (1, 1, 8000, 16)}, {"data", Bytes{0x00, 0x40, 0x00}}});
             clip.pop_back ();
             // Removing the pad byte shortens the form by one, so the low byte of the RIFF size
             // goes down too, from 40 to 39. Otherwise the size would point past the end.
             clip[4] = static_cast<std::uint8_t> (clip[4] - 1);
             return clip;
         }(),
         {0.5f}},
    };
    for (const auto& c : cases)
    {
        const auto clip = decodeWavClip (c.clip);
        ASSERT_TRUE (clip.has_value ()) << c.name;
        ASSERT_EQ (clip->buffer.getNumSamples (), static_cast<int> (c.samples.size ())) << c.name;
        for (size_t i = 0; i < c.samples.size (); ++i)
            EXPECT_FLOAT_EQ (clip->buffer.getSample (0, static_cast<int> (i)), c.samples[i]) << c.name;
    }
}

TEST (SpeechClipDecoder, MalformedWavClipsAndOtherContainersAreRefused)
{
    const auto format = formatChunk (1, 1, 8000, 16);
    const auto data = pcm16 ({100, 200});
    // A "cue " chunk whose size runs far past the end of the form.
    auto cueRunningOver = riff ({{"fmt ", format}, {"cue ", Bytes (4, 0)}, {"data", data}});
    // The "cue " chunk starts at offset 36, after 12 bytes of header and 24 of format, so its size
    // is at 40 to 43. It becomes 0xfffffff0, and adding the position 44 in 32 bits would wrap to
    // 28 and look valid; the bounds check must not wrap.
    cueRunningOver[40] = 0xf0;
    cueRunningOver[41] = cueRunningOver[42] = cueRunningOver[43] = 0xff;
    auto truncatedData = riff ({{"fmt ", format}, {"data", data}});
    // The data chunk claims four bytes and now has three. The RIFF size is lowered to match, so
    // the chunk itself is the only thing wrong. A missing pad byte is tolerated, missing data is
    // not.
    truncatedData.resize (truncatedData.size () - 1);
    truncatedData[4] = static_cast<std::uint8_t> (truncatedData[4] - 1);

    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    // Both files are well formed, but decodeWavClip takes WAV and nothing else, whatever JUCE
    // itself could read.
    EXPECT_FALSE (viaFormat (aiff, toneBurst (4410), 44100.0, 1, 16).has_value ());
    EXPECT_FALSE (viaFormat (flac, toneBurst (4410), 44100.0, 1, 16).has_value ());

    struct Case
    {
        const char* name;
        Bytes clip;
    };
    // These start from the small valid format and data and break the form in one respect. The
    // three-channel clip, for instance, holds one complete frame, so its channel count is what
    // gets it refused.
    const Case cases[] = {
        {"a chunk that runs past the RIFF form", cueRunningOver},
        {"a data chunk cut short", truncatedData},
        {"a RIFF size beyond the bytes", riff ({{"fmt ", format}, {"data", data}}, 2)},
        {"data before the format", riff ({{"data", data}, {"fmt ", format}})},
        {"two format chunks", riff ({{"fmt ", format}, {"fmt ", format}, {"data", data}})},
        {"no data chunk", riff ({{"fmt ", format}})},
        {"an empty data chunk", riff ({{"fmt ", format}, {"data", {}}})},
        {"a short format chunk", riff ({{"fmt ", Bytes (format.begin (), format.begin () + 14)}, {"data", data}})},
        {"A-law", riff ({{"fmt ", formatChunk (6, 1, 8000, 8)}, {"data", data}})},
        {"12-bit PCM", riff ({{"fmt ", formatChunk (1, 1, 8000, 12)}, {"data", data}})},
        {"three channels", riff ({{"fmt ", formatChunk (1, 3, 8000, 16)}, {"data", pcm16 ({1, 2, 3})}})},
        {"a block align that does not match",
         [&]
         {
             auto f = format;
             // Mono 16-bit frames take 2 bytes, so a block align of 4 contradicts the other
             // fields.
             f[12] = 4;
             return riff ({{"fmt ", f}, {"data", data}});
         }()},
        {"an extensible header with a foreign sub-format",
         [&]
         {
             auto f = extensibleFormatChunk (1, 1, 8000, 16);
             // The tag at the start still says PCM; the change is in the last byte. The whole
             // sub-format has to match, not just its first two bytes.
             f.back () ^= 1;
             return riff ({{"fmt ", f}, {"data", data}});
         }()},
        {"RIFF without WAVE",
         [&]
         {
             auto clip = riff ({{"fmt ", format}, {"data", data}});
             clip[8] = 'A';
             return clip;
         }()},
        {"a header alone", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE (decodeWavClip (c.clip).has_value ()) << c.name;
}

TEST (SpeechClipDecoder, PlainAudioLimits)
{
    auto withNan = toneBurst (100);
    // One non-finite sample among a hundred refuses the whole clip. These clips are written with
    // 32 bits further down, since integer samples cannot hold NaN or infinity.
    withNan.setSample (0, 50, std::numeric_limits<float>::quiet_NaN ());
    auto withInfinity = toneBurst (100);
    withInfinity.setSample (0, 10, std::numeric_limits<float>::infinity ());

    juce::WavAudioFormat wav;
    // The limit is a duration, not a number of samples: 240000 at 8000 Hz and 960000 at 32000 Hz
    // are both exactly 30 s.
    EXPECT_TRUE (decodeWavClip (wavClip (toneBurst (240000), 8000.0)).has_value ()) << "30.0 s at 8 kHz";
    EXPECT_FALSE (decodeWavClip (wavClip (toneBurst (240001), 8000.0)).has_value ()) << "one sample more";
    // With 8 bits, 960000 samples stay below the 1 MiB size limit. At 16 bits they would take
    // 1920000 bytes and be refused for size before the duration mattered.
    EXPECT_TRUE (viaFormat (wav, toneBurst (960000), 32000.0, 1, 8).has_value ()) << "30.0 s at 32 kHz in 8 bits";
    EXPECT_FALSE (viaFormat (wav, toneBurst (960001), 32000.0, 1, 8).has_value ()) << "one sample more";
    EXPECT_FALSE (decodeWavClip (wavClip (withNan, 48000.0, 1, 32)).has_value ());
    EXPECT_FALSE (decodeWavClip (wavClip (withInfinity, 48000.0, 1, 32)).has_value ());
    // Rates from 8000 to 192000 Hz are accepted, the same range that the library allows in a
    // manifest and in a request.
    EXPECT_FALSE (decodeWavClip (wavClip (toneBurst (100), 7999.0)).has_value ());
    EXPECT_FALSE (decodeWavClip (wavClip (toneBurst (100), 192001.0)).has_value ());
    EXPECT_TRUE (decodeWavClip (wavClip (toneBurst (100), 192000.0)).has_value ());
    EXPECT_FALSE (decodeWavClip (wavClip (toneBurst (100), 48000.0, 3)).has_value ());
    EXPECT_FALSE (decodeWavClip ({}).has_value ());
    EXPECT_FALSE (decodeWavClip ({1, 2, 3, 4, 5, 6, 7, 8}).has_value ());
    auto tooLarge = wavClip (toneBurst (100), 8000.0);
    tooLarge.resize (1048577);
    EXPECT_FALSE (decodeWavClip (tooLarge).has_value ());
}

TEST (SpeechClipDecoder, ResamplingLengths)
{
    const auto clip = toneBurst (48000);
    // Rates this close count as equal, so the clip comes back with its samples unchanged instead
    // of being filtered.
    const auto same = resampleClip (clip, 48000.0, 48000.4);
    ASSERT_EQ (same.getNumSamples (), 48000);
    EXPECT_EQ (same.getSample (0, 123), clip.getSample (0, 123));

    struct Case
    {
        int samples;
        double from, to;
        int expected;
    };
    // The length is the sample count times the rate ratio, rounded: 3 samples from 44100 to 48000
    // Hz give 3.27, so 3. It does not drop below one sample, as 1 from 192000 to 8000 Hz shows,
    // where the ratio alone gives 0.04. A source rate of 0 has no usable ratio, and the length
    // stays as it was.
    for (const auto& c : {Case{48000, 48000.0, 44100.0, 44100}, Case{22050, 22050.0, 48000.0, 48000},
                          Case{1, 8000.0, 192000.0, 24}, Case{1, 192000.0, 8000.0, 1}, Case{100, 48000.0, 48000.6, 100},
                          Case{100, 0.0, 44100.0, 100}, Case{3, 44100.0, 48000.0, 3}})
        EXPECT_EQ (resampleClip (toneBurst (c.samples), c.from, c.to).getNumSamples (), c.expected)
            << c.samples << " " << c.from << " -> " << c.to;

    const auto down = resampleClip (toneBurst (48000, 440.0, 0.5f), 48000.0, 44100.0);
    // Measures samples 1000 to 41000 of 44100, away from both ends, and expects the tone to keep
    // its level of 0.5, so resampling must not change the gain.
    EXPECT_NEAR (down.getMagnitude (0, 1000, 40000), 0.5f, 0.01f);
}
} // namespace
} // namespace quillbeat
