/*
 * Makes small audio clips in the forms the speech tests need: Opus packets in Ogg pages, the same
 * kind of packets in a plain "QBOP" layout, and WAV. A generated tone is encoded into packets
 * first, and the container is then written around them byte by byte, which lets tests choose
 * serials, page sizes and header fields. oggOpusTone joins those steps for the common case. The
 * two append functions are also what the pack fixture writes its own layers with.
 */
#include "speech/SpeechTestClips.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <opus.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace quillbeat::testing
{
// Writes the low bytes first, so 0x1234 in two bytes becomes 34 12. Bits above the requested width
// are dropped without notice: 65536 in two bytes is written as 00 00. The width may be at most 8,
// since a shift by 64 is undefined.
void appendLe (Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back (static_cast<std::uint8_t> ((value >> (8 * i)) & 0xffu));
}

void appendText (Bytes& out, const std::string& text)
{
    out.insert (out.end (), text.begin (), text.end ());
}

juce::AudioBuffer<float> toneBurst (int samples, double frequency, float level)
{
    juce::AudioBuffer<float> clip (1, samples);
    // The phase starts at 0 and the rate is fixed at 48000, so a frequency of 480 repeats after
    // 100 samples.
    for (int i = 0; i < samples; ++i)
        clip.setSample (
            0, i, level * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / 48000.0)));
    return clip;
}

PacketList encodeOpusPackets (const juce::AudioBuffer<float>& clip, int& lookahead)
{
    int error = 0;
    auto* encoder = opus_encoder_create (48000, 1, OPUS_APPLICATION_AUDIO, &error);
    if (encoder == nullptr)
        throw std::runtime_error ("opus encoder");
    opus_int32 delay = 0;
    opus_encoder_ctl (encoder, OPUS_GET_LOOKAHEAD (&delay));
    // The encoder's delay goes back to the caller, who needs it for the pre-skip field of the
    // header.
    lookahead = delay;

    // Rounds up to frames of 960 samples, 20 ms at 48 kHz: 4800 samples make 5 frames and 4801
    // make 6. The buffer starts as zeros, so a partial last frame is padded with silence.
    const auto frames = (clip.getNumSamples () + 959) / 960;
    std::vector<float> input (static_cast<std::size_t> (frames * 960), 0.0f);
    std::memcpy (input.data (), clip.getReadPointer (0),
                 static_cast<std::size_t> (clip.getNumSamples ()) * sizeof (float));
    PacketList packets;
    unsigned char buffer[4000];
    for (int f = 0; f < frames; ++f)
    {
        const auto bytes = opus_encode_float (encoder, input.data () + f * 960, 960, buffer, sizeof (buffer));
        packets.emplace_back (buffer, buffer + bytes);
    }
    opus_encoder_destroy (encoder);
    return packets;
}

Bytes oggStream (const PacketList& packets, std::uint32_t serial, int segmentsPerPage)
{
    std::vector<std::uint8_t> lacing;
    Bytes body;
    for (const auto& packet : packets)
    {
        // A packet's length is a run of 255s closed by a smaller value, so 300 gives 255, 45. A
        // length of exactly 255 gives 255, 0, as without that 0 the packet would run on into the
        // next.
        auto left = packet.size ();
        while (left >= 255)
        {
            lacing.push_back (255);
            left -= 255;
        }
        lacing.push_back (static_cast<std::uint8_t> (left));
        body.insert (body.end (), packet.begin (), packet.end ());
    }

    Bytes out;
    std::size_t segment = 0, bodyOffset = 0;
    std::uint32_t sequence = 0;
    while (segment < lacing.size ())
    {
        // The count is stored in one byte, so segmentsPerPage must be from 1 to 255; with 0 the
        // loop would not advance. A small value can split a packet between pages.
        const auto count = std::min<std::size_t> (static_cast<std::size_t> (segmentsPerPage), lacing.size () - segment);
        appendText (out, "OggS");
        out.push_back (0);
        // In Ogg, 2 marks the page that begins a stream.
        out.push_back (sequence == 0 ? 2 : 0);
        appendLe (out, 0, 8); // granule position
        appendLe (out, serial, 4);
        appendLe (out, sequence++, 4);
        appendLe (out, 0, 4); // checksum, not examined by the reader
        out.push_back (static_cast<std::uint8_t> (count));
        std::size_t pageBody = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            out.push_back (lacing[segment + i]);
            // The lacing values of a page add up to its body size, which decides how many packet
            // bytes are copied after the header.
            pageBody += lacing[segment + i];
        }
        out.insert (out.end (), body.begin () + static_cast<std::ptrdiff_t> (bodyOffset),
                    body.begin () + static_cast<std::ptrdiff_t> (bodyOffset + pageBody));
        bodyOffset += pageBody;
        segment += count;
    }
    return out;
}

// The result is 19 bytes. The final 0 is mapping family 0, which covers mono and stereo.
Bytes opusHead (int channels, int preSkip)
{
    Bytes head;
    appendText (head, "OpusHead");
    head.push_back (1);
    head.push_back (static_cast<std::uint8_t> (channels));
    appendLe (head, static_cast<std::uint64_t> (preSkip), 2);
    appendLe (head, 48000, 4);
    appendLe (head, 0, 2);
    head.push_back (0);
    return head;
}

Bytes opusTags ()
{
    Bytes tags;
    appendText (tags, "OpusTags");
    appendLe (tags, 4, 4);
    appendText (tags, "test");
    appendLe (tags, 0, 4);
    return tags;
}

Bytes oggOpusTone (int samples, std::uint32_t serial)
{
    int lookahead = 0;
    auto packets = encodeOpusPackets (toneBurst (samples), lookahead);
    // Ogg Opus requires the identification header first and the tags second, before any audio.
    // Passing the lookahead as pre-skip tells a decoder to drop the encoder's delay.
    packets.insert (packets.begin (), {opusHead (1, lookahead), opusTags ()});
    return oggStream (packets, serial);
}

Bytes rawOpusClip (const PacketList& packets, RawOpusFields fields)
{
    Bytes out;
    appendText (out, "QBOP");
    appendLe (out, fields.version, 2);
    appendLe (out, fields.rate, 4);
    out.push_back (fields.channels);
    appendLe (out, fields.frameSize, 2);
    appendLe (out, fields.sampleCount, 4);
    // A packetCount of 0 stands for the true number, so a count of zero can be written only with
    // an empty packet list.
    appendLe (out, fields.packetCount != 0 ? fields.packetCount : packets.size (), 4);
    for (const auto& packet : packets)
    {
        appendLe (out, packet.size (), 2);
        out.insert (out.end (), packet.begin (), packet.end ());
    }
    return out;
}

Bytes wavClip (const juce::AudioBuffer<float>& clip, double rate, int channels, int bits)
{
    // The writer takes ownership of this stream and deletes it at the end of the inner scope, so
    // the bytes are copied into block before that.
    auto* memory = new juce::MemoryOutputStream ();
    juce::MemoryBlock block;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (memory, rate, static_cast<unsigned int> (channels), bits, {}, 0));
        juce::AudioBuffer<float> all (channels, clip.getNumSamples ());
        // Channel c is scaled by 1 / (c + 1): a sample of 0.8 becomes 0.8 on the left and 0.4 on
        // the right, so a test can tell channels apart.
        for (int c = 0; c < channels; ++c)
            all.copyFrom (c, 0, clip.getReadPointer (0), clip.getNumSamples (), 1.0f / static_cast<float> (c + 1));
        writer->writeFromAudioSampleBuffer (all, 0, all.getNumSamples ());
        // Flushing rewrites the WAV header with the final length, which must happen before the
        // copy.
        writer->flush ();
        block = memory->getMemoryBlock ();
    }
    const auto* data = static_cast<const std::uint8_t*> (block.getData ());
    return Bytes (data, data + block.getSize ());
}
} // namespace quillbeat::testing
