/*
 * Loads a speech pack into memory and answers lookups of manifests and clips by name. open reads
 * the file, decodeContainer walks its list of sub-packs, and SubPackDecoder unscrambles, inflates,
 * verifies and parses each one. The results gather in a temporary map that replaces the member map
 * only after the whole file has passed, so a failed open leaves the reader empty with lastError
 * set. Lookups hand out copies, so callers cannot change the stored data.
 */
#include "speech/SpeechPackReader.h"

#include "common/JsonReading.h"
#include "common/UiTexts.h"
#include "speech/SpeechPackKey.h"
#include "speech/SpeechPackPath.h"

#include <array>
#include <cstring>

namespace quillbeat
{
namespace
{
const char* const kCountOutsideLimit = "Speech pack count is outside the supported limit.";
const char* const kDecompressedOverLimit = "Speech pack decompressed data exceeds the supported limit.";
constexpr std::uint16_t kSupportedVersion = 2;
// A gzip stream has at least a 10-byte header and an 8-byte trailer. The trailer reads in decode
// rely on this minimum.
constexpr std::size_t kMinScrambledBytes = 18;
// Magic, manifest length and entry count, 4 bytes each; the manifest itself sits between the last
// two.
constexpr std::size_t kPayloadHeaderBytes = 12;
constexpr std::size_t kOggPageHeaderBytes = 27;

using Bytes = std::vector<std::uint8_t>;

std::uint16_t readU16 (const std::uint8_t* p)
{
    return static_cast<std::uint16_t> (p[0] | (p[1] << 8));
}

std::uint32_t readU32 (const std::uint8_t* p)
{
    return static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8) |
           (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
}

bool hasNul (const std::uint8_t* p, std::size_t size)
{
    return std::memchr (p, 0, size) != nullptr;
}

bool isValidName (const std::uint8_t* p, std::size_t size)
{
    return !hasNul (p, size) && isWellFormedUtf8 (p, size);
}

// Beyond the checks for any name, an entry name must be a single path component: no separators and
// neither "." nor "..".
bool isValidEntryName (const std::uint8_t* p, std::size_t size)
{
    if (!isValidName (p, size) || std::memchr (p, '/', size) != nullptr || std::memchr (p, '\\', size) != nullptr)
        return false;
    const std::string name (reinterpret_cast<const char*> (p), size);
    return name != "." && name != "..";
}

// Page layout of a walked Ogg stream: the start offset of every page.
std::optional<std::vector<std::size_t>> walkOggPages (const Bytes& data)
{
    std::vector<std::size_t> pages;
    std::size_t offset = 0;
    while (offset < data.size ())
    {
        if (data.size () - offset < kOggPageHeaderBytes || std::memcmp (data.data () + offset, "OggS", 4) != 0)
            return std::nullopt;
        const std::size_t segments = data[offset + 26];
        if (data.size () - offset - kOggPageHeaderBytes < segments)
            return std::nullopt;
        std::size_t body = 0;
        // The lacing values add up to the page body: 255, 255 and 90 give 600 bytes, so the page
        // takes 27 + 3 + 600 = 630.
        for (std::size_t i = 0; i < segments; ++i)
            body += data[offset + kOggPageHeaderBytes + i];
        const auto pageSize = kOggPageHeaderBytes + segments + body;
        if (data.size () - offset < pageSize)
            return std::nullopt;
        pages.push_back (offset);
        offset += pageSize;
    }
    if (pages.empty ())
        return std::nullopt;
    return pages;
}

// Tells whether two Ogg streams match apart from the stream serial and the page checksum, which
// changes along with the serial. Both must have the same size, which isSameSpeechClip checks
// first, since b is indexed by the length of a. The pages must also start at the same offsets, so
// that one mask fits both.
bool differsOnlyInSerialsAndChecksums (const Bytes& a, const Bytes& b)
{
    const auto pagesA = walkOggPages (a);
    const auto pagesB = walkOggPages (b);
    if (!pagesA || !pagesB || *pagesA != *pagesB)
        return false;

    auto ignorable = std::vector<bool> (a.size (), false);
    // Every walked page has at least 27 header bytes, so page + 25 stays inside the mask.
    for (const auto page : *pagesA)
        for (std::size_t i = 14; i < 18; ++i)
            ignorable[page + i] = ignorable[page + i + 8] = true; // serial 14..17, checksum 22..25

    for (std::size_t i = 0; i < a.size (); ++i)
        if (a[i] != b[i] && !ignorable[i])
            return false;
    return true;
}

// Decodes one sub-pack into the temporary map. Returns an empty string on success, else the message.
class SubPackDecoder
{
public:
    // Keeps references to both arguments, which must outlive the decoder. The total runs on across
    // sub-packs, so the size cap applies to the whole pack.
    SubPackDecoder (std::unordered_map<std::string, SpeechSubPack>& targetToFill, std::size_t& runningTotal)
        : target (targetToFill), total (runningTotal)
    {
    }

    juce::String decode (const std::string& name, const std::uint8_t* data, std::size_t size)
    {
        // Works on a copy, because the key is applied in place and the file bytes are const. The
        // key starts afresh for each sub-pack.
        Bytes plain (data, data + size);
        applySpeechPackKey (plain.data (), plain.size ());
        // 1f 8b marks gzip, and 08 is the deflate method.
        if (plain.size () < kMinScrambledBytes || plain[0] != 0x1f || plain[1] != 0x8b || plain[2] != 0x08)
            return failed (name);

        Bytes payload;
        if (!inflate (plain, payload))
            return kDecompressedOverLimit;

        // The gzip trailer holds the CRC-32 and then the length of the plain data. Since inflate
        // reports a broken stream as success, this comparison is what catches truncated or damaged
        // data.
        const auto* trailer = plain.data () + plain.size () - 8;
        if (payload.size () != readU32 (trailer + 4) ||
            speechPackCrc32 (payload.data (), payload.size ()) != readU32 (trailer))
            return failed (name);

        SpeechSubPack subPack;
        if (!readPayload (payload, subPack))
            return failed (name);

        // emplace would keep an existing entry; decodeContainer has already refused repeated
        // names.
        target.emplace (name, std::move (subPack));
        return {};
    }

private:
    static juce::String failed (const std::string& name)
    {
        return textSpeechPackDecodeFailed (juce::String::fromUTF8 (name.data (), static_cast<int> (name.size ())));
    }

    // False only when the running total would pass its cap; a broken stream just ends early.
    bool inflate (const Bytes& gzip, Bytes& payload)
    {
        // The stream reads from gzip without copying it, and the decompressor does not own the
        // stream, so both must live until the loop ends.
        juce::MemoryInputStream source (gzip.data (), gzip.size (), false);
        juce::GZIPDecompressorInputStream stream (&source, false, juce::GZIPDecompressorInputStream::gzipFormat);
        std::uint8_t buffer[kSpeechPackInflateReadBytes];
        for (;;)
        {
            const auto got = stream.read (buffer, static_cast<int> (sizeof (buffer)));
            if (got <= 0)
                return true;
            // Tested before the piece is stored, so memory use stays within the cap even when a
            // small input expands greatly.
            if (total + static_cast<std::size_t> (got) > kSpeechPackMaxDecompressedBytes)
                return false;
            payload.insert (payload.end (), buffer, buffer + got);
            total += static_cast<std::size_t> (got);
        }
    }

    static bool readPayload (const Bytes& payload, SpeechSubPack& subPack)
    {
        if (payload.size () < kPayloadHeaderBytes || std::memcmp (payload.data (), "QBAT", 4) != 0)
            return false;
        const auto manifestLength = readU32 (payload.data () + 4);
        // At least 12 bytes are present, so the subtraction cannot wrap. It also reserves the
        // entry count: a payload of 112 bytes allows a manifest of at most 100, which leaves bytes
        // 108 to 111 for the count.
        if (manifestLength < 1 || manifestLength > kSpeechPackMaxManifestBytes ||
            manifestLength > payload.size () - kPayloadHeaderBytes)
            return false;

        const auto parsed = parseJsonText (payload.data () + 8, manifestLength, kSpeechManifestMaxDepth);
        if (!parsed || !parsed->isObject ())
            return false;
        const auto& manifest = *parsed;
        const auto* listed = manifest.getProperty ("entries", {}).getArray ();
        if (listed == nullptr || listed->isEmpty () || listed->size () > static_cast<int> (kSpeechPackMaxEntries))
            return false;

        std::size_t offset = 8 + manifestLength;
        const auto count = readU32 (payload.data () + offset);
        if (count < 1 || count > kSpeechPackMaxEntries)
            return false;
        offset += 4;

        // readEntry moves offset past each entry, so the next call starts where the last one
        // stopped.
        for (std::uint32_t i = 0; i < count; ++i)
            if (!readEntry (payload, offset, subPack))
                return false;

        subPack.manifest = manifest;
        // Bytes left after the last entry make the sub-pack invalid.
        return offset == payload.size ();
    }

    // Reads one entry: a 2-byte name length, the name, a 4-byte size and the clip. On success
    // offset stands right after the clip; on failure it may have moved, but the whole payload is
    // then given up.
    static bool readEntry (const Bytes& payload, std::size_t& offset, SpeechSubPack& subPack)
    {
        auto left = payload.size () - offset;
        if (left < 2)
            return false;
        const std::size_t nameLength = readU16 (payload.data () + offset);
        // Covers the name and the size field after it, so the size can be read without a further
        // test. With 10 bytes left, a name may take at most 4.
        if (nameLength < 1 || nameLength > kSpeechPackMaxEntryNameBytes || nameLength + 4 > left - 2)
            return false;
        const auto* name = payload.data () + offset + 2;
        if (!isValidEntryName (name, nameLength))
            return false;
        offset += 2 + nameLength;
        const auto size = readU32 (payload.data () + offset);
        offset += 4;
        left = payload.size () - offset;
        if (size < 1 || size > kSpeechPackMaxEntryBytes || size > left)
            return false;

        Bytes clip (payload.data () + offset, payload.data () + offset + size);
        offset += size;
        std::string key (reinterpret_cast<const char*> (name), nameLength);
        // A repeated name is accepted only when its clip is the same audio stream; the first copy
        // stays. A different clip under the same name fails the sub-pack.
        if (const auto present = subPack.entries.find (key); present != subPack.entries.end ())
            return isSameSpeechClip (present->second, clip);
        subPack.entries.emplace (std::move (key), std::move (clip));
        return true;
    }

    std::unordered_map<std::string, SpeechSubPack>& target;
    std::size_t& total;
};

// Decodes the whole container into fresh; returns the failure message or an empty string.
juce::String decodeContainer (const Bytes& file, std::unordered_map<std::string, SpeechSubPack>& fresh)
{
    // No length test is needed for the 8 header bytes, since readSpeechPackFile refuses smaller
    // files.
    if (std::memcmp (file.data (), "QMSP", 4) != 0)
        return textSpeechPackCorrupt ();
    const auto version = readU16 (file.data () + 4);
    if (version != kSupportedVersion)
        return textSpeechPackVersionUnsupported (static_cast<int> (version));
    const auto count = readU16 (file.data () + 6);
    if (count < 1 || count > kSpeechPackMaxSubPacks)
        return kCountOutsideLimit;

    std::size_t total = 0;
    SubPackDecoder decoder (fresh, total);
    std::size_t offset = 8;
    for (std::uint16_t i = 0; i < count; ++i)
    {
        auto left = file.size () - offset;
        if (left < 2)
            return textSpeechPackCorrupt ();
        const std::size_t nameLength = readU16 (file.data () + offset);
        if (nameLength < 1 || nameLength > kSpeechPackMaxNameBytes || nameLength + 4 > left - 2)
            return textSpeechPackCorrupt ();
        const auto* name = file.data () + offset + 2;
        offset += 2 + nameLength;
        const auto size = readU32 (file.data () + offset);
        offset += 4;
        left = file.size () - offset;
        const std::string key (reinterpret_cast<const char*> (name), nameLength);
        // Names must be unique here, unlike entry names, which may repeat with the same clip.
        if (!isValidName (name, nameLength) || size < 1 || size > left || fresh.count (key) != 0)
            return textSpeechPackCorrupt ();

        if (auto message = decoder.decode (key, file.data () + offset, size); message.isNotEmpty ())
            return message;
        offset += size;
    }

    // The sub-packs must end exactly at the end of the file.
    if (offset != file.size ())
        return textSpeechPackCorrupt ();
    return {};
}
} // namespace

bool SpeechPackReader::open (const juce::File& path)
{
    // The old content goes first, so a failed reopen does not leave the previous pack in use.
    subPacks.clear ();
    lastError.clear ();

    juce::String readError;
    const auto file = readSpeechPackFile (path, readError);
    if (!file)
    {
        lastError = readError;
        return false;
    }

    std::unordered_map<std::string, SpeechSubPack> fresh;
    if (auto message = decodeContainer (*file, fresh); message.isNotEmpty ())
    {
        lastError = message;
        return false;
    }
    subPacks = std::move (fresh);
    return true;
}

bool SpeechPackReader::hasSubPack (const juce::String& name) const
{
    return subPacks.count (name.toStdString ()) != 0;
}

std::optional<juce::var> SpeechPackReader::getManifest (const juce::String& subPackName) const
{
    const auto found = subPacks.find (subPackName.toStdString ());
    if (found == subPacks.end ())
        return std::nullopt;
    // A var shares its objects by reference, so a deep clone is needed to keep callers away from
    // the stored manifest.
    return found->second.manifest.clone ();
}

std::optional<std::vector<std::uint8_t>> SpeechPackReader::findEntry (const juce::String& subPackName,
                                                                      const juce::String& entryName) const
{
    const auto pack = subPacks.find (subPackName.toStdString ());
    if (pack == subPacks.end ())
        return std::nullopt;
    const auto entry = pack->second.entries.find (entryName.toStdString ());
    if (entry == pack->second.entries.end ())
        return std::nullopt;
    return entry->second;
}

bool isSameSpeechClip (const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    if (a.size () != b.size ())
        return false;
    // Clips that are not Ogg streams count as the same only when every byte matches, because the
    // page walk fails on them.
    return a == b || differsOnlyInSerialsAndChecksums (a, b);
}

// The CRC-32 used by gzip, taken byte by byte through a table. The text "123456789" gives
// 0xcbf43926, and empty input gives 0.
std::uint32_t speechPackCrc32 (const std::uint8_t* data, std::size_t size)
{
    // Built once on the first call; the language makes this initialisation of a local static
    // thread-safe.
    static const auto table = []
    {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n)
        {
            auto c = n;
            // Eight shifts work one byte through the bit-reversed polynomial, lowest bit first.
            // The main loop must therefore also shift right and index by the low byte.
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();

    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xffu] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

} // namespace quillbeat
