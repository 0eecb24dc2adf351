/*
 * Builds a whole pack file in memory from its sub-packs. For each one, payloadOf checks the limits
 * and lays out the manifest and entries, gzipOf compresses the result, and the key is applied to
 * the compressed bytes before they are appended behind their name and length. The total sizes are
 * checked last, so the caller gets either a complete file or nothing and a reason in error.
 */
#include "PackWriter.h"

#include "common/JsonWriter.h"
#include "speech/SpeechPackKey.h"
#include "speech/SpeechPackPath.h"
#include "speech/SpeechPackReader.h"

namespace quillbeat::speechpack
{
namespace
{
constexpr int kGzipWindowBits = 15 + 16; // zlib's gzip wrapper, header time left at zero
constexpr int kCompressionLevel = 9;

using Bytes = std::vector<std::uint8_t>;

// Writes the lowest byte first whatever the host's byte order, so 300 in 2 bytes becomes 0x2c
// 0x01. Bits above the given width are dropped, so the value must fit.
void appendLe (Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back (static_cast<std::uint8_t> ((value >> (8 * i)) & 0xffu));
}

void appendText (Bytes& out, const std::string& text)
{
    out.insert (out.end (), text.begin (), text.end ());
}

std::optional<Bytes> payloadOf (const PackSubPack& subPack, juce::String& error)
{
    const auto manifest = toSingleLineJson (subPack.manifest).toStdString ();
    if (manifest.empty () || manifest.size () > kSpeechPackMaxManifestBytes || subPack.entries.empty () ||
        subPack.entries.size () > kSpeechPackMaxEntries)
    {
        error = "sub-pack " + juce::String (subPack.name) + " passes the manifest or entry limits";
        return std::nullopt;
    }

    // A 10-byte manifest and one entry named "a" with 5 bytes give 4 + 4 + 10 + 4 + 2 + 1 + 4 + 5
    // = 34 bytes.
    Bytes payload;
    appendText (payload, "QBAT");
    appendLe (payload, manifest.size (), 4);
    appendText (payload, manifest);
    appendLe (payload, subPack.entries.size (), 4);
    for (const auto& entry : subPack.entries)
    {
        // Checked before the lengths are written; an empty name or clip is refused like an
        // oversized one.
        if (entry.name.empty () || entry.name.size () > kSpeechPackMaxEntryNameBytes || entry.bytes.empty () ||
            entry.bytes.size () > kSpeechPackMaxEntryBytes)
        {
            error = "entry " + juce::String (entry.name) + " passes the entry limits";
            return std::nullopt;
        }
        appendLe (payload, entry.name.size (), 2);
        appendText (payload, entry.name);
        appendLe (payload, entry.bytes.size (), 4);
        payload.insert (payload.end (), entry.bytes.begin (), entry.bytes.end ());
    }
    return payload;
}

Bytes gzipOf (const Bytes& payload)
{
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream gzip (compressed, kCompressionLevel, kGzipWindowBits);
        gzip.write (payload.data (), payload.size ());
        // Flushing a JUCE gzip stream also finishes it, so nothing can be written after this.
        gzip.flush ();
    }
    const auto* data = static_cast<const std::uint8_t*> (compressed.getData ());
    return Bytes (data, data + compressed.getDataSize ());
}
} // namespace

std::optional<std::vector<std::uint8_t>> writeSpeechPack (const std::vector<PackSubPack>& subPacks, juce::String& error)
{
    if (subPacks.empty () || subPacks.size () > kSpeechPackMaxSubPacks)
    {
        error = "a pack holds 1 to 8 sub-packs";
        return std::nullopt;
    }

    Bytes file;
    appendText (file, "QMSP");
    appendLe (file, 2, 2);
    appendLe (file, subPacks.size (), 2);
    std::size_t decompressed = 0;
    for (const auto& subPack : subPacks)
    {
        auto payload = payloadOf (subPack, error);
        if (!payload)
            return std::nullopt;
        decompressed += payload->size ();
        auto data = gzipOf (*payload);
        // The key comes after compression because scrambled bytes would hardly shrink. It works in
        // place, so the length written below is the compressed one.
        applySpeechPackKey (data.data (), data.size ());
        appendLe (file, subPack.name.size (), 2);
        appendText (file, subPack.name);
        appendLe (file, data.size (), 4);
        file.insert (file.end (), data.begin (), data.end ());
    }

    if (decompressed > kSpeechPackMaxDecompressedBytes ||
        file.size () > static_cast<std::size_t> (kSpeechPackMaxFileBytes))
    {
        error = "the pack passes its size limits";
        return std::nullopt;
    }
    return file;
}

} // namespace quillbeat::speechpack
