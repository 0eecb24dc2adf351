/*
 * Turns speech clips held in memory into mono float buffers and changes their sample rate. For
 * Opus, decodeSpeechClip picks the container by its first four bytes, a parser cuts it into
 * packets, and both containers end in decodeOpusPackets, which owns the decoder and the length
 * limits. WAV takes a separate road: walkWavChunks finds and checks the format and the data, then
 * decodeWavClip mixes the frames down. Malformed input gives an empty result instead of a partial
 * clip, and no state survives between calls.
 */
#include "speech/SpeechClipDecoder.h"

#include <opus.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace quillbeat
{
namespace
{
constexpr std::size_t kOggHeaderBytes = 27;
// The fixed fields add up to 21: magic 4, version 2, rate 4, a byte that must be 1, frame size 2,
// sample count 4, packet count 4. The first packet length follows directly.
constexpr std::size_t kRawOpusHeaderBytes = 21;
constexpr std::size_t kRawOpusMinBytes = 21;
constexpr std::size_t kOpusHeadMinBytes = 19;
constexpr std::uint16_t kRawOpusVersion = 1;
// 20 ms at 48 kHz. The largest packet count, 1500, times 960 gives 1440000, which is both
// kRawOpusMaxSamples and 30 seconds.
constexpr std::uint16_t kRawOpusFrameSize = 960;
// Maps 32767 to 1.0, so -32768 lands a hair below -1. wavSample divides 16-bit values by 32768
// instead.
constexpr float kOpusSampleScale = 1.0f / 32767.0f;
constexpr double kMinClipRate = 8000.0;
constexpr double kMaxClipRate = 192000.0;
constexpr double kSameRateTolerance = 0.5;

// Compares exactly four bytes, so magic must hold at least four characters.
bool startsWith (const std::vector<std::uint8_t>& bytes, const char* magic)
{
    return bytes.size () >= 4 && std::memcmp (bytes.data (), magic, 4) == 0;
}

std::uint16_t readU16 (const std::uint8_t* p)
{
    return static_cast<std::uint16_t> (p[0] | (p[1] << 8));
}

std::uint32_t readU32 (const std::uint8_t* p)
{
    return static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8) |
           (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
}

// Lets unique_ptr free the decoder on every early return of decodeOpusPackets.
struct OpusDecoderDeleter
{
    void operator() (OpusDecoder* decoder) const { opus_decoder_destroy (decoder); }
};

// The output rates that libopus can decode to.
bool isOpusRate (int rate)
{
    return rate == 8000 || rate == 12000 || rate == 16000 || rate == 24000 || rate == 48000;
}

// The few "fmt " fields a clip needs; an extensible header is reduced to its sub-format.
struct WavFormat
{
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

// Where the samples lie, counted from the start of the file. The format has already passed
// isSupportedWavFormat, so blockAlign is not zero.
struct WavLayout
{
    WavFormat format;
    std::size_t dataOffset = 0;
    std::size_t dataBytes = 0;
};

constexpr std::size_t kRiffHeaderBytes = 12;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kFormatBytes = 16;
constexpr std::size_t kExtensibleFormatBytes = 40;
constexpr std::uint16_t kWavPcm = 1;
constexpr std::uint16_t kWavFloat = 3;
constexpr std::uint16_t kWavExtensible = 0xfffe;
// Bytes 2..15 of the sub-format GUID of every standard extensible format.
constexpr std::uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

// The blockAlign test ties the frame step to the sample size: 24-bit stereo must give 2 * 3 = 6.
// It also rules out zero, by which decodeWavClip would otherwise divide.
bool isSupportedWavFormat (const WavFormat& f)
{
    const bool pcm = f.tag == kWavPcm &&
                     (f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 24 || f.bitsPerSample == 32);
    const bool floating = f.tag == kWavFloat && (f.bitsPerSample == 32 || f.bitsPerSample == 64);
    return (pcm || floating) && (f.channels == 1 || f.channels == 2) &&
           f.blockAlign == f.channels * (f.bitsPerSample / 8);
}

std::optional<WavFormat> readWavFormat (const std::uint8_t* body, std::size_t size)
{
    if (size < kFormatBytes)
        return std::nullopt;
    WavFormat f;
    f.tag = readU16 (body);
    f.channels = readU16 (body + 2);
    f.sampleRate = readU32 (body + 4);
    f.blockAlign = readU16 (body + 12);
    f.bitsPerSample = readU16 (body + 14);
    if (f.tag == kWavExtensible)
    {
        // The size test has to come first, because the GUID tail reaches up to byte 40 of the
        // chunk. With the tail matched, the first two GUID bytes hold an ordinary format tag,
        // which replaces the extensible one.
        if (size < kExtensibleFormatBytes || std::memcmp (body + 26, kSubFormatTail, sizeof (kSubFormatTail)) != 0)
            return std::nullopt;
        f.tag = readU16 (body + 24);
    }
    if (!isSupportedWavFormat (f))
        return std::nullopt;
    return f;
}

// Walks the RIFF chunks up to the first "data" chunk, which must follow one "fmt " chunk. Every size is
// held against what is left of the RIFF form, so a hostile size ends the walk instead of driving it.
std::optional<WavLayout> walkWavChunks (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size () < kRiffHeaderBytes || std::memcmp (bytes.data (), "RIFF", 4) != 0 ||
        std::memcmp (bytes.data () + 8, "WAVE", 4) != 0)
        return std::nullopt;
    const std::size_t riffBytes = readU32 (bytes.data () + 4);
    // The RIFF size leaves out the first 8 bytes but counts "WAVE", hence the minimum of 4. A
    // 144-byte file states 136. Bytes after the stated end are ignored.
    if (riffBytes < 4 || riffBytes > bytes.size () - kChunkHeaderBytes)
        return std::nullopt;
    const std::size_t end = kChunkHeaderBytes + riffBytes;

    std::optional<WavFormat> format;
    // The subtraction is unsigned and needs position <= end. That holds at the start, since end is
    // at least 12, and the break at the bottom of the loop keeps it so.
    for (std::size_t position = kRiffHeaderBytes; end - position >= kChunkHeaderBytes;)
    {
        const auto* header = bytes.data () + position;
        const std::size_t size = readU32 (header + 4);
        const auto body = position + kChunkHeaderBytes;
        // Comparing with the remaining room, not adding to body, avoids overflow with sizes near 4
        // GiB.
        if (size > end - body)
            return std::nullopt;
        if (std::memcmp (header, "fmt ", 4) == 0)
        {
            if (format.has_value ())
                return std::nullopt;
            format = readWavFormat (bytes.data () + body, size);
            if (!format)
                return std::nullopt;
        }
        else if (std::memcmp (header, "data", 4) == 0)
        {
            if (!format)
                return std::nullopt;
            // An empty data chunk passes here and is refused later by the frame count test.
            return WavLayout{*format, body, size};
        }
        // A chunk of odd size is followed by one pad byte, which the last chunk may lack.
        position = body + size + (size & 1);
        // A last chunk of 5 bytes without its pad byte puts position at end + 1. Without this
        // break, end - position would wrap to a huge number and the walk would read past the
        // buffer.
        if (position > end)
            break;
    }
    return std::nullopt;
}

// One little-endian sample as a float in -1..1 (integers) or as stored (floats).
float wavSample (const std::uint8_t* p, const WavFormat& format)
{
    if (format.tag == kWavFloat)
    {
        if (format.bitsPerSample == 32)
        {
            const auto bits = readU32 (p);
            float value = 0.0f;
            // memcpy reinterprets the bits without breaking the aliasing rules.
            std::memcpy (&value, &bits, sizeof (value));
            return value;
        }
        const auto bits =
            static_cast<std::uint64_t> (readU32 (p)) | (static_cast<std::uint64_t> (readU32 (p + 4)) << 32);
        double value = 0.0;
        std::memcpy (&value, &bits, sizeof (value));
        return static_cast<float> (value);
    }
    switch (format.bitsPerSample)
    {
    case 8:
        // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
        // gives about 0.992.
        return static_cast<float> (static_cast<int> (p[0]) - 128) / 128.0f;
    case 16:
        return static_cast<float> (static_cast<std::int16_t> (readU16 (p))) / 32768.0f;
    case 24:
    {
        const auto raw = static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8) |
                         (static_cast<std::uint32_t> (p[2]) << 16);
        // The shift moves the 24-bit sign into bit 31, and the exact division brings the value
        // back signed. Bytes 00 00 80 become 0x80000000, then -8388608, then -1.0.
        const auto value = static_cast<std::int32_t> (raw << 8) / 256;
        return static_cast<float> (value) / 8388608.0f;
    }
    // Only 32-bit PCM is left here, because isSupportedWavFormat refused other widths. The
    // division is done in double, as a float cannot hold every 32-bit integer.
    default:
        return static_cast<float> (static_cast<double> (static_cast<std::int32_t> (readU32 (p))) / 2147483648.0);
    }
}

// Copies a range of samples into a one-channel buffer. The caller must keep first + count within
// samples and count within int.
juce::AudioBuffer<float> monoBufferFrom (const std::vector<float>& samples, std::size_t first, std::size_t count)
{
    juce::AudioBuffer<float> buffer (1, static_cast<int> (count));
    std::memcpy (buffer.getWritePointer (0), samples.data () + first, count * sizeof (float));
    return buffer;
}
} // namespace

// Uses the same two tests as decodeSpeechClip; keep them in step, or a clip could be called
// compressed and then not be decoded. "More than 20 bytes" means that at least the full raw header
// is there.
bool isCompressedClip (const std::vector<std::uint8_t>& bytes)
{
    return startsWith (bytes, "OggS") || (bytes.size () > 20 && startsWith (bytes, "QBOP"));
}

std::optional<DecodedClip> decodeSpeechClip (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size () < 4 || bytes.size () > kMaxClipBytes)
        return std::nullopt;

    // Stays empty when neither magic matches, so a WAV clip given to this method yields nothing.
    std::optional<juce::AudioBuffer<float>> buffer;
    if (startsWith (bytes, "OggS"))
        buffer = decodeOggOpusClip (bytes);
    else if (bytes.size () > 20 && startsWith (bytes, "QBOP"))
        buffer = decodeRawOpusClip (bytes);

    if (!buffer)
        return std::nullopt;
    return DecodedClip{std::move (*buffer), static_cast<double> (kOpusDecodeRate)};
}

// Rebuilds packets from the lacing values in each page's segment table. A value of 255 means that
// the packet goes on, and a smaller one ends it: 600 bytes are laced as 255, 255, 90, and exactly
// 255 bytes as 255, 0. Since pending lives outside the page loop, a packet may run across pages.
OpusPacketList splitOggPackets (const std::vector<std::uint8_t>& bytes)
{
    OpusPacketList packets;
    std::vector<std::uint8_t> pending;
    // True after a lacing value of 255, until a smaller one closes the packet. A stream that ends
    // in this state was cut off and is refused.
    bool hasPending = false;
    std::size_t offset = 0;
    for (;;)
    {
        // Cannot wrap: offset moves only to the end of segments already checked against the file
        // size.
        const auto left = bytes.size () - offset;
        if (left < kOggHeaderBytes)
        {
            if (left == 0 && !hasPending)
                return packets;
            return {};
        }
        const auto* page = bytes.data () + offset;
        if (std::memcmp (page, "OggS", 4) != 0 || page[4] != 0)
            return {};
        const std::size_t segments = page[26];
        if (left - kOggHeaderBytes < segments)
            return {};
        std::size_t body = offset + kOggHeaderBytes + segments;
        for (std::size_t i = 0; i < segments; ++i)
        {
            const std::size_t value = page[kOggHeaderBytes + i];
            // body never passes the end of the file, so the subtraction holds. The second test
            // stops a packet from growing past its limit over many pages.
            if (bytes.size () - body < value || pending.size () + value > kMaxOpusPacketBytes)
                return {};
            pending.insert (pending.end (), bytes.begin () + static_cast<std::ptrdiff_t> (body),
                            bytes.begin () + static_cast<std::ptrdiff_t> (body + value));
            hasPending = true;
            body += value;
            if (value < 255)
            {
                if (packets.size () >= kMaxOggPackets)
                    return {};
                packets.push_back (std::move (pending));
                // A moved-from vector has an unspecified content, so it is cleared before the next
                // packet is gathered.
                pending.clear ();
                hasPending = false;
            }
        }
        offset = body;
    }
}

std::optional<juce::AudioBuffer<float>> decodeOggOpusClip (const std::vector<std::uint8_t>& bytes)
{
    auto packets = splitOggPackets (bytes);
    // Two header packets and at least one audio packet are needed.
    if (packets.size () < 3)
        return std::nullopt;
    const auto& head = packets[0];
    // Byte 9 of OpusHead is the channel count; only mono streams are taken.
    if (head.size () < kOpusHeadMinBytes || std::memcmp (head.data (), "OpusHead", 8) != 0 || head[9] != 1)
        return std::nullopt;
    // The pre-skip is counted in 48 kHz samples, which is also the decode rate, so it needs no
    // conversion. It must be read before the erase below, which puts another packet in the place
    // that head refers to.
    const int preSkip = readU16 (head.data () + 10);
    packets.erase (packets.begin (), packets.begin () + 2);
    // A wanted length of 0 keeps everything after the pre-skip.
    return decodeOpusPackets (packets, kOpusDecodeRate, preSkip, 0);
}

std::optional<juce::AudioBuffer<float>> decodeRawOpusClip (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size () < kRawOpusMinBytes || bytes.size () > kMaxClipBytes || !startsWith (bytes, "QBOP"))
        return std::nullopt;
    const auto* p = bytes.data ();
    const auto sampleCount = readU32 (p + 13);
    const auto packetCount = readU32 (p + 17);
    if (readU16 (p + 4) != kRawOpusVersion || readU32 (p + 6) != static_cast<std::uint32_t> (kOpusDecodeRate) ||
        p[10] != 1 || readU16 (p + 11) != kRawOpusFrameSize || sampleCount < 1 || sampleCount > kRawOpusMaxSamples ||
        packetCount < 1 || packetCount > kMaxOpusAudioPackets)
        return std::nullopt;

    OpusPacketList packets;
    std::size_t offset = kRawOpusHeaderBytes;
    for (std::uint32_t i = 0; i < packetCount; ++i)
    {
        // offset never exceeds the file size, so neither this subtraction nor the one after the
        // length field can wrap.
        if (bytes.size () - offset < 2)
            return std::nullopt;
        const std::size_t length = readU16 (p + offset);
        offset += 2;
        if (length < 1 || bytes.size () - offset < length)
            return std::nullopt;
        packets.emplace_back (p + offset, p + offset + length);
        offset += length;
    }
    // The packets must fill the file exactly; trailing bytes make the clip invalid.
    if (offset != bytes.size ())
        return std::nullopt;
    // The count trims the padding of the last packet: 1000 samples need two packets of 960, and
    // the first 1000 of the 1920 decoded samples are kept. Its limit was checked above, so the
    // cast to int cannot overflow.
    return decodeOpusPackets (packets, kOpusDecodeRate, 0, static_cast<int> (sampleCount));
}

std::optional<juce::AudioBuffer<float>> decodeOpusPackets (const OpusPacketList& packets, int rate, int preSkip,
                                                           int wantedSamples)
{
    // The rate test comes first, so rate * kMaxClipSeconds is at most 48000 * 30 = 1440000 and
    // fits an int.
    if (!isOpusRate (rate) || preSkip < 0 || preSkip > 65535 || wantedSamples < 0 ||
        wantedSamples > rate * kMaxClipSeconds || packets.empty () || packets.size () > kMaxOpusAudioPackets)
        return std::nullopt;

    int error = OPUS_OK;
    // One decoder serves all packets in order, because Opus prediction carries state from one
    // packet to the next.
    std::unique_ptr<OpusDecoder, OpusDecoderDeleter> decoder (opus_decoder_create (rate, 1, &error));
    if (decoder == nullptr || error != OPUS_OK)
        return std::nullopt;

    // The pre-skip is added on top of the 30 seconds, as it is dropped later. With 312 samples at
    // 48 kHz the room is 1440312.
    const auto capacity = static_cast<std::size_t> (preSkip) + static_cast<std::size_t> (rate * kMaxClipSeconds);
    std::vector<float> samples;
    std::vector<opus_int16> scratch (kOpusScratchSamples);
    for (const auto& packet : packets)
    {
        if (packet.empty () || packet.size () > kMaxOpusPacketBytes)
            return std::nullopt;
        const auto length = static_cast<opus_int32> (packet.size ());
        // Reads the duration from the packet header, so a packet that would pass the capacity is
        // refused before any decoding work.
        const auto frames = opus_packet_get_nb_samples (packet.data (), length, rate);
        if (frames <= 0 || static_cast<std::size_t> (frames) > capacity - samples.size ())
            return std::nullopt;
        // The scratch buffer has room for the longest packet at the highest rate. The final 0
        // turns off forward error correction.
        const auto decoded =
            opus_decode (decoder.get (), packet.data (), length, scratch.data (), kOpusScratchSamples, 0);
        if (decoded < 0)
            return std::nullopt;
        for (int i = 0; i < decoded; ++i)
            samples.push_back (static_cast<float> (scratch[static_cast<std::size_t> (i)]) * kOpusSampleScale);
    }
    decoder.reset ();

    const auto skip = static_cast<std::size_t> (preSkip);
    // At least one sample must remain after the skip; this also keeps the subtraction below from
    // wrapping.
    if (skip >= samples.size ())
        return std::nullopt;
    auto count = samples.size () - skip;
    if (wantedSamples > 0)
    {
        // A clip shorter than promised fails instead of being padded with silence.
        if (count < static_cast<std::size_t> (wantedSamples))
            return std::nullopt;
        count = static_cast<std::size_t> (wantedSamples);
    }
    return monoBufferFrom (samples, skip, count);
}

std::optional<DecodedClip> decodeWavClip (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty () || bytes.size () > kMaxClipBytes)
        return std::nullopt;
    const auto layout = walkWavChunks (bytes);
    if (!layout)
        return std::nullopt;
    const auto& format = layout->format;
    const auto rate = static_cast<double> (format.sampleRate);
    // The division drops an incomplete last frame: 1003 bytes at 4 bytes per frame give 250
    // frames, and 3 bytes are ignored.
    const auto frames = layout->dataBytes / format.blockAlign;
    if (rate < kMinClipRate || rate > kMaxClipRate || frames < 1 ||
        frames > static_cast<std::size_t> (std::floor (rate * kMaxClipSeconds)))
        return std::nullopt;

    const auto length = static_cast<int> (frames);
    // Scaling each channel before the sum keeps integer stereo within -1..1: 1.0 and 0.5 give
    // 0.75.
    const auto gain = 1.0f / static_cast<float> (format.channels);
    const auto sampleBytes = static_cast<std::size_t> (format.bitsPerSample / 8);
    juce::AudioBuffer<float> mono (1, length);
    auto* out = mono.getWritePointer (0);
    const auto* frame = bytes.data () + layout->dataOffset;
    for (int i = 0; i < length; ++i, frame += format.blockAlign)
    {
        float sum = 0.0f;
        for (std::size_t c = 0; c < format.channels; ++c)
        {
            const auto sample = wavSample (frame + c * sampleBytes, format);
            // Float files can hold NaN or infinity; one such sample refuses the whole clip before
            // it reaches the output.
            if (!std::isfinite (sample))
                return std::nullopt;
            sum += sample * gain;
        }
        out[i] = sum;
    }
    return DecodedClip{std::move (mono), rate};
}

juce::AudioBuffer<float> resampleClip (const juce::AudioBuffer<float>& buffer, double fromRate, double toRate)
{
    if (buffer.getNumSamples () == 0 || buffer.getNumChannels () == 0 || fromRate <= 0.0 || toRate <= 0.0 ||
        std::abs (fromRate - toRate) < kSameRateTolerance)
        return buffer;

    // Input samples used per output sample. From 24000 to 48000 it is 0.5, so 1000 samples become
    // 2000. Very short clips still give at least one sample.
    const auto ratio = fromRate / toRate;
    const auto inputLength = buffer.getNumSamples ();
    const auto outputLength =
        static_cast<int> (std::max (1LL, std::llround (static_cast<double> (inputLength) / ratio)));
    juce::AudioBuffer<float> output (1, outputLength);
    juce::LagrangeInterpolator interpolator;
    interpolator.reset ();
    // Only channel 0 is read, and the result is mono. The last argument of 0 means that the input
    // is not looped when the interpolator needs samples past its end.
    interpolator.process (ratio, buffer.getReadPointer (0), output.getWritePointer (0), outputLength, inputLength, 0);
    return output;
}

} // namespace quillbeat
