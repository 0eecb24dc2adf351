/*
 * Encodes a mono clip with libopus and wraps the packets in Ogg pages, collected in one byte
 * vector. Two header packets go out first, each on its own page, then the audio in 20 ms frames.
 * Positions in the stream count 48 kHz samples and include the encoder's look-ahead, which the
 * header announces as pre-skip, so a decoder can cut the output back to the clip's exact length.
 * The serial comes from the caller and nothing depends on the time, which keeps the output
 * repeatable.
 */
#include "OggOpusWriter.h"

#include <ogg/ogg.h>
#include <opus.h>

#include <cstring>
#include <memory>

namespace quillbeat::speechpack
{
namespace
{
constexpr int kRate = 48000;
constexpr int kFrameSamples = 960; // 20 ms
constexpr int kBitrate = 32000;
constexpr int kComplexity = 10;
// Room for one encoded frame, far above the average of 32000 / 50 / 8 = 80 bytes that the bitrate
// aims at.
constexpr int kMaxPacketBytes = 4000;
const char* const kVendor = "quillbeat speechpack";

struct EncoderDeleter
{
    void operator() (OpusEncoder* encoder) const { opus_encoder_destroy (encoder); }
};

// Keeps libogg's stream state paired with its clear on every path.
struct OggStream
{
    explicit OggStream (std::uint32_t serial) { ogg_stream_init (&state, static_cast<int> (serial)); }
    ~OggStream () { ogg_stream_clear (&state); }
    OggStream (const OggStream&) = delete;
    OggStream& operator= (const OggStream&) = delete;
    ogg_stream_state state{};
};

// Writes the low byte first whatever the machine's byte order: 48000 is 0xBB80, so four bytes give
// 80 BB 00 00.
void appendLe (std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back (static_cast<unsigned char> ((value >> (8 * i)) & 0xffu));
}

std::vector<unsigned char> opusHead (int preSkip)
{
    // After the magic come the version and the channel count, both 1. With the fields below the
    // header is 19 bytes long, the fixed size for mapping family 0.
    std::vector<unsigned char> head{'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 1};
    appendLe (head, static_cast<std::uint32_t> (preSkip), 2);
    appendLe (head, kRate, 4);
    appendLe (head, 0, 2); // output gain
    head.push_back (0);    // mapping family
    return head;
}

std::vector<unsigned char> opusTags ()
{
    std::vector<unsigned char> tags{'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
    // The format stores the vendor string with a length in front and no terminating zero.
    const auto vendorLength = static_cast<std::uint32_t> (std::strlen (kVendor));
    appendLe (tags, vendorLength, 4);
    tags.insert (tags.end (), kVendor, kVendor + vendorLength);
    appendLe (tags, 0, 4); // no comments
    return tags;
}

// The page only points into libogg's own buffers, so its bytes are copied out before the next call
// on the stream.
void appendPage (std::vector<std::uint8_t>& out, const ogg_page& page)
{
    out.insert (out.end (), page.header, page.header + page.header_len);
    out.insert (out.end (), page.body, page.body + page.body_len);
}

// libogg copies the packet's bytes on the way in, so data may be a local of the caller. granule is
// the sample position at the end of the packet.
void putPacket (OggStream& stream, std::vector<unsigned char>& data, ogg_int64_t granule, ogg_int64_t number,
                bool first, bool last)
{
    ogg_packet packet{};
    packet.packet = data.data ();
    packet.bytes = static_cast<long> (data.size ());
    packet.b_o_s = first ? 1 : 0;
    packet.e_o_s = last ? 1 : 0;
    packet.granulepos = granule;
    packet.packetno = number;
    ogg_stream_packetin (&stream.state, &packet);
}

// Flushing forces out even a part-filled page. The headers need this, because audio may not share
// a page with them.
void flushPages (OggStream& stream, std::vector<std::uint8_t>& out)
{
    ogg_page page{};
    while (ogg_stream_flush (&stream.state, &page) != 0)
        appendPage (out, page);
}
} // namespace

std::optional<std::vector<std::uint8_t>> encodeOggOpus (const juce::AudioBuffer<float>& clip, std::uint32_t serial,
                                                        juce::String& error)
{
    int status = OPUS_OK;
    std::unique_ptr<OpusEncoder, EncoderDeleter> encoder (
        opus_encoder_create (kRate, 1, OPUS_APPLICATION_VOIP, &status));
    if (encoder == nullptr || status != OPUS_OK)
    {
        error = "cannot create the Opus encoder";
        return std::nullopt;
    }
    opus_encoder_ctl (encoder.get (), OPUS_SET_BITRATE (kBitrate));
    opus_encoder_ctl (encoder.get (), OPUS_SET_COMPLEXITY (kComplexity));
    opus_encoder_ctl (encoder.get (), OPUS_SET_SIGNAL (OPUS_SIGNAL_VOICE));
    opus_int32 lookahead = 0;
    opus_encoder_ctl (encoder.get (), OPUS_GET_LOOKAHEAD (&lookahead));

    // Padding by the look-ahead lets the decoder deliver the whole clip after dropping the pre-skip.
    const auto length = clip.getNumSamples ();
    // Rounds up to whole frames. With a look-ahead of 312, a clip of 48000 samples needs 48312,
    // which becomes 51 frames or 48960 samples; the excess stays zero.
    const auto padded = ((length + lookahead + kFrameSamples - 1) / kFrameSamples) * kFrameSamples;
    std::vector<float> input (static_cast<std::size_t> (padded), 0.0f);
    // Only the first channel is read, so the clip must have at least one.
    std::memcpy (input.data (), clip.getReadPointer (0), static_cast<std::size_t> (length) * sizeof (float));

    OggStream stream (serial);
    std::vector<std::uint8_t> out;
    auto head = opusHead (lookahead);
    auto tags = opusTags ();
    putPacket (stream, head, 0, 0, true, false);
    flushPages (stream, out);
    putPacket (stream, tags, 0, 1, false, false);
    flushPages (stream, out);

    const auto frames = padded / kFrameSamples;
    std::vector<unsigned char> packet (kMaxPacketBytes);
    for (int f = 0; f < frames; ++f)
    {
        const auto bytes = opus_encode_float (encoder.get (), input.data () + f * kFrameSamples, kFrameSamples,
                                              packet.data (), kMaxPacketBytes);
        if (bytes < 0)
        {
            error = "Opus encoding failed";
            return std::nullopt;
        }
        std::vector<unsigned char> data (packet.begin (), packet.begin () + bytes);
        const auto last = f == frames - 1;
        // The last position leaves out the zero padding: in the example above it is 48312, not
        // 48960, and taking off the pre-skip of 312 gives the 48000 samples of the clip.
        const ogg_int64_t granule = last ? lookahead + length : static_cast<ogg_int64_t> (f + 1) * kFrameSamples;
        // Packet numbers 0 and 1 went to the two headers, so audio starts at 2.
        putPacket (stream, data, granule, f + 2, false, last);
        ogg_page page{};
        // Unlike a flush, pageout waits until a page is well filled, which keeps the page overhead
        // of the audio small.
        while (ogg_stream_pageout (&stream.state, &page) != 0)
            appendPage (out, page);
    }
    flushPages (stream, out);
    return out;
}

} // namespace quillbeat::speechpack
