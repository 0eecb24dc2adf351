/*
 * Assembles speech packs from the inside out: a manifest and its entries become a payload, the
 * payload is gzipped and scrambled, and the results are wrapped as named records in a container.
 * packOf runs the whole chain, while a test that needs damage at one layer calls the steps itself
 * and alters the bytes between them. Lengths and counts are little-endian and come from the real
 * data unless a caller overrides a count or version.
 */
#include "speech/SpeechPackFixture.h"

#include "speech/SpeechPackKey.h"

#include <atomic>

namespace quillbeat::testing
{
// The manifest length sits at offset 4 and the manifest text at offset 8. The entry count follows
// the text, then each entry as a 2-byte name length, name, 4-byte size and bytes.
Bytes payloadOf (const FixtureSubPack& subPack)
{
    Bytes out;
    appendText (out, "QBAT");
    appendLe (out, subPack.manifest.size (), 4);
    appendText (out, subPack.manifest);
    appendLe (out, subPack.entryCount.value_or (static_cast<std::uint32_t> (subPack.entries.size ())), 4);
    for (const auto& entry : subPack.entries)
    {
        appendLe (out, entry.name.size (), 2);
        appendText (out, entry.name);
        appendLe (out, entry.bytes.size (), 4);
        out.insert (out.end (), entry.bytes.begin (), entry.bytes.end ());
    }
    return out;
}

Bytes gzipOf (const Bytes& payload)
{
    juce::MemoryOutputStream compressed;
    {
        // Window bits of 31 are zlib's 15 plus 16, which selects a gzip header and trailer. The
        // inner scope ends the compressor before the buffer is read, so the trailer is already in
        // it.
        juce::GZIPCompressorOutputStream gzip (compressed, 9, 31);
        gzip.write (payload.data (), payload.size ());
        gzip.flush ();
    }
    const auto* data = static_cast<const std::uint8_t*> (compressed.getData ());
    return Bytes (data, data + compressed.getDataSize ());
}

Bytes scrambled (Bytes data)
{
    applySpeechPackKey (data.data (), data.size ());
    return data;
}

// The version is at offset 4, the record count at 6 and the first record at 8. With the name
// "voice", that record's data size therefore lies at 8 + 2 + 5 = 15.
Bytes containerOf (const std::vector<FixtureRecord>& records, std::uint16_t version, std::optional<std::uint16_t> count)
{
    Bytes out;
    appendText (out, "QMSP");
    appendLe (out, version, 2);
    appendLe (out, count.value_or (static_cast<std::uint16_t> (records.size ())), 2);
    for (const auto& record : records)
    {
        appendLe (out, record.name.size (), 2);
        appendText (out, record.name);
        appendLe (out, record.data.size (), 4);
        out.insert (out.end (), record.data.begin (), record.data.end ());
    }
    return out;
}

Bytes packOf (const std::vector<FixtureSubPack>& subPacks)
{
    std::vector<FixtureRecord> records;
    for (const auto& subPack : subPacks)
        records.push_back ({subPack.name, scrambled (gzipOf (payloadOf (subPack)))});
    return containerOf (records);
}

// Keys and file names are pasted in without escaping, so a quote or backslash in one would change
// the JSON.
std::string manifestFor (const std::vector<std::pair<std::string, std::string>>& keysAndFiles)
{
    std::string text = "{\"sampleRate\": 48000, \"entries\": [";
    for (std::size_t i = 0; i < keysAndFiles.size (); ++i)
        text += (i > 0 ? ", " : "") + std::string ("{\"key\": \"") + keysAndFiles[i].first + "\", \"file\": \"" +
                keysAndFiles[i].second + "\", \"text\": \"" + keysAndFiles[i].first + "\"}";
    return text + "]}";
}

FixtureSubPack subPackWith (const std::string& name, std::vector<FixtureEntry> entries)
{
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto& entry : entries)
        keys.emplace_back ("atom/" + entry.name, entry.name);
    return {name, manifestFor (keys), std::move (entries), std::nullopt};
}

juce::File freshTempFolder ()
{
    // The counter restarts with the process, so folder names recur between runs; deleting first
    // clears what an earlier run left.
    static std::atomic<int> counter{0};
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("speech-fixture-" + juce::String (++counter));
    folder.deleteRecursively ();
    folder.createDirectory ();
    return folder;
}

juce::File writeTempFile (const Bytes& bytes, const juce::String& name)
{
    auto file = freshTempFolder ().getChildFile (name);
    file.replaceWithData (bytes.data (), bytes.size ());
    return file;
}
} // namespace quillbeat::testing
