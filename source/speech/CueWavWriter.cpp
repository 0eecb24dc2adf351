/*
 * Writes a mono 16-bit WAV front to back from float clips and then checks the finished file
 * against what was meant to be written. A CueTrackWriteState carries the writer, the running
 * sample count and the reusable blocks: openCueTrackWriter must fill it first, then cues are
 * placed in rising start order, with the gaps between them written as silence. Samples pass from
 * float to full-range int, into JUCE's WAV writer, and through a gathering stream to the target.
 * Verification works on the file by path, so the writer has to be closed by then. Failures come
 * back as false; a cancel does too, but leaves the error text untouched.
 */
#include "speech/CueWavWriter.h"

#include "common/Sha256.h"
#include "common/UiTexts.h"
#include "speech/CancelCheck.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#define QUILLBEAT_WRITER_SSE 1
#include <emmintrin.h>
#endif

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace quillbeat
{
namespace
{
// Twice this count plus the 44 header bytes is 4,294,901,802, which still fits the unsigned 32-bit
// size fields of a RIFF file.
constexpr std::int64_t kMaxVerifiableSamples = 2'147'450'879;
constexpr int kReadBlockBytes = 1 << 20; // the cancel predicate is polled before each
// The smallest header walkChunks can accept: 12 bytes of RIFF header, 8 + 16 of format chunk and 8
// of data chunk header. Used only as a lower bound, since further chunks may be present.
constexpr std::int64_t kWavHeaderBytes = 44;

constexpr size_t kWriteBufferBytes = 1 << 20;

// Gathers the writer's blocks into writes of 1 MiB: a file system takes a large write in far less time
// than the same bytes in 32 KiB pieces. A tail that cannot be written when the stream closes leaves the
// file short, which the read-back check refuses.
class GatheringOutputStream final : public juce::OutputStream
{
public:
    explicit GatheringOutputStream (std::unique_ptr<juce::OutputStream> target) : out (std::move (target))
    {
        // write() never lets pending grow past this size, so the inserts do not reallocate.
        pending.reserve (kWriteBufferBytes);
    }

    ~GatheringOutputStream () override { writePending (); }

    void flush () override
    {
        if (writePending ())
            out->flush ();
    }

    // Pending bytes belong at the old position, so they must go out before the seek; otherwise
    // they would land at the new one.
    bool setPosition (juce::int64 newPosition) override { return writePending () && out->setPosition (newPosition); }

    // Counts the bytes still held here, so the caller sees the position as if each write had
    // already reached the target.
    juce::int64 getPosition () override { return out->getPosition () + static_cast<juce::int64> (pending.size ()); }

    bool write (const void* data, size_t bytes) override
    {
        // Emptying first keeps the bytes in order, also when the new block is large enough to
        // bypass the buffer below.
        if (pending.size () + bytes > kWriteBufferBytes && !writePending ())
            return false;
        if (bytes >= kWriteBufferBytes)
            return out->write (data, bytes);
        const auto* p = static_cast<const char*> (data);
        pending.insert (pending.end (), p, p + bytes);
        return true;
    }

private:
    bool writePending ()
    {
        const auto ok = pending.empty () || out->write (pending.data (), pending.size ());
        // Cleared on failure too: the bytes are not retried, and the false result is the only sign
        // that they were lost.
        pending.clear ();
        return ok;
    }

    std::unique_ptr<juce::OutputStream> out;
    std::vector<char> pending;
};

std::uint32_t readLittleEndian32 (const char* bytes)
{
    return juce::ByteOrder::littleEndianInt (bytes);
}

std::uint16_t readLittleEndian16 (const char* bytes)
{
    return juce::ByteOrder::littleEndianShort (bytes);
}

struct ChunkWalk
{
    bool sawFormat = false;
    bool sawData = false;
};

bool checkFormatChunk (const juce::MemoryBlock& body, double sampleRate)
{
    if (body.getSize () < 16)
        return false;
    const auto* b = static_cast<const char*> (body.getData ());
    const auto formatTag = readLittleEndian16 (b);
    const auto channels = readLittleEndian16 (b + 2);
    const auto rate = readLittleEndian32 (b + 4);
    const auto byteRate = readLittleEndian32 (b + 8);
    const auto blockAlign = readLittleEndian16 (b + 12);
    const auto bits = readLittleEndian16 (b + 14);
    // Accepts plain PCM (tag 1), mono, 16-bit, two bytes per frame; at 48000 Hz the byte rate must
    // be 96000. The header holds a whole rate, so a timeline at 44100.4 still matches 44100 within
    // the half-hertz tolerance.
    return formatTag == 1 && channels == 1 && bits == 16 && blockAlign == 2 &&
           static_cast<std::uint64_t> (byteRate) == static_cast<std::uint64_t> (rate) * 2 &&
           std::abs (static_cast<double> (rate) - sampleRate) <= 0.5;
}

// Walks the RIFF chunks; the walk must end exactly at the end of the file.
bool walkChunks (juce::FileInputStream& in, std::int64_t fileSize, std::int64_t dataBytes, double sampleRate,
                 const std::function<bool ()>& shouldCancel, bool& wasCancelled)
{
    ChunkWalk walk;
    // Starts just past the 12 bytes that checkRiffHeader has read.
    std::int64_t position = 12;
    while (position < fileSize)
    {
        if (isCancelled (shouldCancel))
        {
            wasCancelled = true;
            return false;
        }
        if (fileSize - position < 8 || !in.setPosition (position))
            return false;
        char header[8];
        if (in.read (header, 8) != 8)
            return false;
        const auto size = static_cast<std::int64_t> (readLittleEndian32 (header + 4));
        // RIFF chunks are padded to an even length while the size field leaves the pad byte out: a
        // size of 5 occupies 6 bytes.
        const auto padded = size + (size & 1);
        // Compared with what remains after the 8-byte chunk header, so position can never step
        // beyond the end of the file.
        if (padded > fileSize - position - 8)
            return false;
        const auto id = juce::String (juce::CharPointer_ASCII (header), 4);
        if (id == "fmt ")
        {
            if (walk.sawFormat)
                return false;
            juce::MemoryBlock body;
            if (size < 16 || in.readIntoMemoryBlock (body, 16) != 16 || !checkFormatChunk (body, sampleRate))
                return false;
            walk.sawFormat = true;
        }
        else if (id == "data")
        {
            // Exactly one data chunk, after the format chunk and of precisely the expected length.
            // Its samples are skipped here; readBackBytes reads them later. Chunks with other ids
            // are passed over.
            if (walk.sawData || !walk.sawFormat || size != dataBytes)
                return false;
            walk.sawData = true;
        }
        position += 8 + padded;
    }
    return position == fileSize && walk.sawFormat && walk.sawData;
}

bool checkRiffHeader (juce::FileInputStream& in, std::int64_t fileSize)
{
    char header[12];
    if (in.read (header, 12) != 12)
        return false;
    const auto riffSize = static_cast<std::int64_t> (readLittleEndian32 (header + 4));
    // The size field leaves out its own 4 bytes and the 4 of the tag before it, hence fileSize -
    // 8. A file with an empty data chunk would have 36 here: 4 + 24 + 8.
    return std::memcmp (header, "RIFF", 4) == 0 && riffSize > 35 && riffSize == fileSize - 8 &&
           std::memcmp (header + 8, "WAVE", 4) == 0;
}

// Reads every byte of the file once, in order, hashing them when asked: 16-bit samples need no check of
// their own beyond being there to read. The file must end where its size said.
bool readBackBytes (const juce::File& file, std::int64_t fileSize, const std::function<bool ()>& shouldCancel,
                    bool& wasCancelled, CueTrackDigest* digest)
{
    juce::FileInputStream in (file);
    if (!in.openedOk ())
        return false;
    Sha256 hash;
    std::vector<char> block (static_cast<size_t> (kReadBlockBytes));
    for (std::int64_t done = 0; done < fileSize;)
    {
        if (isCancelled (shouldCancel))
        {
            wasCancelled = true;
            return false;
        }
        const auto wanted = static_cast<int> (std::min<std::int64_t> (kReadBlockBytes, fileSize - done));
        if (in.read (block.data (), wanted) != wanted)
            return false;
        if (digest != nullptr && !hash.update (block.data (), static_cast<size_t> (wanted)))
            return false;
        done += wanted;
    }
    // One more byte must not be readable, which refuses a file that has grown since its size was
    // taken.
    char beyond = 0;
    if (in.read (&beyond, 1) != 0)
        return false;
    if (digest == nullptr)
        return true;
    digest->sha256 = hash.finishHex ();
    digest->bytes = fileSize;
    // An empty hash counts as failure, so a caller who asked for a digest never gets success
    // without one.
    return digest->sha256.isNotEmpty ();
}

// A second opinion from JUCE's own parser, independent of the chunk walk above. The reader takes
// over the released stream and deletes it even if opening fails.
bool readerAgrees (const juce::File& file, std::int64_t sampleCount, double sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream ().release (), true));
    return reader != nullptr && reader->lengthInSamples == sampleCount && reader->numChannels == 1 &&
           reader->bitsPerSample == 16 && std::abs (reader->sampleRate - sampleRate) <= 0.5;
}

// floatToWriterSample of n samples, four at a time where the processor has SSE2.
void toWriterSamples (const float* in, int* out, int n)
{
    int i = 0;
#if defined(QUILLBEAT_WRITER_SSE)
    // Doubles, because a float cannot hold 2147483647 exactly. Clamping before the conversion
    // matters: _mm_cvtpd_epi32 turns any value too large for an int into the minimum, so a loud
    // positive peak would flip sign.
    const auto scale = _mm_set1_pd (2147483647.0);
    const auto lowest = _mm_set1_pd (-2147483647.0);
    const auto highest = _mm_set1_pd (2147483647.0);
    const auto minusOne = _mm_set1_ps (-1.0f);
    const auto intMin = _mm_set1_epi32 (std::numeric_limits<int>::min ());
    for (; i + 4 <= n; i += 4)
    {
        const auto x = _mm_loadu_ps (in + i);
        const auto lo = _mm_min_pd (_mm_max_pd (_mm_mul_pd (_mm_cvtps_pd (x), scale), lowest), highest);
        const auto hi =
            _mm_min_pd (_mm_max_pd (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (x, x)), scale), lowest), highest);
        // Converted with the rounding mode in force: to nearest, ties to even.
        auto v = _mm_unpacklo_epi64 (_mm_cvtpd_epi32 (lo), _mm_cvtpd_epi32 (hi));
        // Lanes at or below -1 scale and clamp to -2147483647; the mask replaces them with the int
        // minimum, as floatToWriterSample does.
        const auto atMinusOne = _mm_castps_si128 (_mm_cmple_ps (x, minusOne));
        v = _mm_or_si128 (_mm_andnot_si128 (atMinusOne, v), _mm_and_si128 (atMinusOne, intMin));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), v);
    }
#endif
    // Takes the last one to three samples, or all of them without SSE2. Both paths must give equal
    // results, or the output would depend on where the block boundaries fall.
    for (; i < n; ++i)
        out[i] = floatToWriterSample (in[i]);
}
} // namespace

double wavHeaderSampleRate (double timelineRate)
{
    return static_cast<double> (std::llround (timelineRate));
}

// Maps -1..1 onto the full 32-bit range, which JUCE's writer expects whatever the file's bit
// depth. For example, 0.5 gives 1073741823.5, which rounds to the even 1073741824 and is stored as
// 16384 in 16 bits. Values outside the range saturate.
int floatToWriterSample (float x)
{
    if (x <= -1.0f)
        return std::numeric_limits<int>::min ();
    if (x >= 1.0f)
        return std::numeric_limits<int>::max ();
    // The default floating-point rounding mode rounds ties to even.
    return static_cast<int> (std::nearbyint (static_cast<double> (x) * 2147483647.0));
}

// Takes the stream over in every case and changes the state only once a writer exists.
// blockSamples must be positive, since writeSamplesChunked advances by at most that many per step.
// No error text is set on failure.
bool openCueTrackWriter (CueTrackWriteState& state, std::unique_ptr<juce::OutputStream> stream, double sampleRate,
                         std::int64_t totalSamples, std::int32_t blockSamples)
{
    if (stream == nullptr)
        return false;
    auto gathering = std::make_unique<GatheringOutputStream> (std::move (stream));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (gathering.get (), wavHeaderSampleRate (sampleRate), 1, 16, {}, 0));
    // JUCE leaves the stream with the caller when it returns no writer, so gathering still owns
    // and frees it here.
    if (writer == nullptr)
        return false;
    gathering.release (); // the writer owns it now
    state.writer = std::move (writer);
    state.totalSamples = totalSamples;
    state.writtenSamples = 0;
    state.blockSamples = blockSamples;
    state.silenceBlock.setSize (1, blockSamples);
    state.silenceBlock.clear ();
    state.intBlock.assign (static_cast<size_t> (blockSamples), 0);
    state.zeroBlock.assign (static_cast<size_t> (blockSamples), 0);
    return true;
}

// With blocks of 4096, a count of 10000 goes out as 4096, 4096 and 1808. For silence the source is
// not read, so count may exceed its length; otherwise the source must hold count samples. A count
// of zero writes nothing and succeeds.
bool writeSamplesChunked (CueTrackWriteState& state, const juce::AudioBuffer<float>& source, std::int64_t count,
                          bool silence)
{
    const float* input = silence ? nullptr : source.getReadPointer (0);
    for (std::int64_t done = 0; done < count;)
    {
        if (isCancelled (state.shouldCancel))
            return false;
        const auto n = static_cast<int> (std::min<std::int64_t> (state.blockSamples, count - done));
        if (!silence)
            toWriterSamples (input + done, state.intBlock.data (), n);
        // JUCE expects a null-terminated list of channel pointers.
        const int* channels[] = {silence ? state.zeroBlock.data () : state.intBlock.data (), nullptr};
        if (state.writer == nullptr || !state.writer->write (channels, n))
        {
            if (state.error != nullptr)
                *state.error = textOutputFileIncomplete ();
            return false;
        }
        // Advanced only after a successful write, so after a cancel or failure it still tells how
        // many samples were handed over.
        state.writtenSamples += n;
        done += n;
    }
    return true;
}

// With 1000 samples written, a clip of 300 starting at 1500 produces 500 zeros, then the clip, and
// leaves the count at 1800. A start equal to the count needs no gap. Nothing is padded after the
// clip; silence up to the track's end is a separate write.
bool placeRenderedCue (CueTrackWriteState& state, const juce::AudioBuffer<float>& clip, std::int64_t startSample)
{
    const auto written = state.writtenSamples;
    const auto total = state.totalSamples;
    const auto length = static_cast<std::int64_t> (clip.getNumSamples ());
    // Checking the start against both ends first keeps the subtraction from going negative or
    // overflowing.
    if (startSample < written || startSample > total || total - startSample < length)
    {
        if (state.error != nullptr)
            *state.error = "Rendered cue overlaps prior audio or exceeds WAV bounds";
        return false;
    }
    return writeSamplesChunked (state, state.silenceBlock, startSample - written, true) &&
           writeSamplesChunked (state, clip, length, false);
}

bool verifyRenderedWav (const juce::File& file, std::int64_t sampleCount, double sampleRate, juce::String& error,
                        const std::function<bool ()>& shouldCancel, CueTrackDigest* digest)
{
    bool wasCancelled = false;
    const auto fail = [&]
    {
        // On a cancel the error stays as it was, which lets the caller tell it from a bad file.
        if (!wasCancelled)
            error = textOutputFileIncomplete ();
        return false;
    };

    if (file.getFullPathName ().isEmpty () || file.isDirectory () || sampleCount <= 0 ||
        sampleCount > kMaxVerifiableSamples || !std::isfinite (sampleRate) || sampleRate <= 0.0)
        return fail ();

    const auto fileSize = file.getSize ();
    // A cheap lower bound before anything is opened; the exact sizes are checked by the walk.
    if (fileSize < 2 * sampleCount + kWavHeaderBytes)
        return fail ();

    juce::FileInputStream in (file);
    if (!in.openedOk () || !checkRiffHeader (in, fileSize) ||
        !walkChunks (in, fileSize, 2 * sampleCount, sampleRate, shouldCancel, wasCancelled))
        return fail ();

    // The full read comes last: it is the costliest step, and it fills the digest only after the
    // other checks have passed.
    if (!readerAgrees (file, sampleCount, sampleRate) ||
        !readBackBytes (file, fileSize, shouldCancel, wasCancelled, digest))
        return fail ();
    return true;
}
} // namespace quillbeat
