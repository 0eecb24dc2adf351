/*
 * Opens packs that are well formed or broken in one chosen place and checks the exact message, the
 * lookups and the state left behind. The with... helpers differ in the layer they damage: the
 * sub-pack's fields, its payload, the gzip bytes or the finished file. Layers outside the damage
 * are rebuilt around it, so the reader gets as far as the rule under test. Faults in the container
 * are expected to give general messages, while faults inside a sub-pack give one that names it.
 * The last tests call the reader's UTF-8, clip comparison and checksum functions directly.
 */
#include "speech/SpeechPackReader.h"

#include "common/ScopedUiLanguage.h"
#include "speech/SpeechPackFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillbeat
{
namespace
{
using namespace quillbeat::testing;

const juce::String kCorrupt = "Speech pack file is corrupt or version incompatible.";
// The message ends with the sub-pack's name, so the cases that expect it must keep the name
// "voice".
const juce::String kDecodeFailed = "Speech pack decode failed: voice";
const juce::String kCount = "Speech pack count is outside the supported limit.";

const Bytes& toneClip ()
{
    // Encoded once and then shared; callers that want to damage the clip copy it first. 4800
    // samples are a tenth of a second at 48 kHz.
    static const Bytes clip = oggOpusTone (4800, 7);
    return clip;
}

FixtureSubPack goodSubPack (const std::string& name = "voice")
{
    // The order matters to the cases below: entries[0] is the Ogg clip, and b.bin is last, so the
    // payload ends with its 4-byte size and 3 data bytes.
    return subPackWith (name, {{"a.ogg", toneClip ()}, {"b.bin", {1, 2, 3}}});
}

Bytes recordData (const FixtureSubPack& subPack)
{
    return scrambled (gzipOf (payloadOf (subPack)));
}

// The change is made before anything is encoded, so lengths and the entry count follow the altered
// fields unless entryCount is set. The manifest is not rebuilt when entries change.
Bytes withSubPack (const std::function<void (FixtureSubPack&)>& change)
{
    auto subPack = goodSubPack ();
    change (subPack);
    return packOf ({subPack});
}

// Compression comes after the change, so the gzip checksum matches the damaged payload and just
// the payload rules can reject it. Two cases depend on offsets. The manifest length may be at most
// size - 12, leaving room for the 8 bytes before the text and the 4-byte count after it, so size -
// 11 is one too many. The size of b.bin is at size - 7, where 8 is written over the true 3.
Bytes withPayload (const std::function<void (Bytes&)>& change)
{
    auto payload = payloadOf (goodSubPack ());
    change (payload);
    return containerOf ({{"voice", scrambled (gzipOf (payload))}});
}

// The last eight bytes of a gzip member are its CRC and then its uncompressed length, four bytes
// each. Flipping a bit at size - 8 thus spoils the first and at size - 4 the second, with the
// compressed data left intact.
Bytes withGzip (const std::function<void (Bytes&)>& change)
{
    auto gzip = gzipOf (payloadOf (goodSubPack ()));
    change (gzip);
    return containerOf ({{"voice", scrambled (gzip)}});
}

// Edits the finished container, whose header is not scrambled. Index 3 is the last letter of the
// magic, 4 the low byte of the version and 6 the low byte of the count; the high bytes stay 0, so
// writing 9 at index 6 means a count of 9.
Bytes withFile (const std::function<void (Bytes&)>& change)
{
    auto file = packOf ({goodSubPack ()});
    change (file);
    return file;
}

// Overwrites four bytes in place, lowest first, so 8 is stored as 08 00 00 00. The four bytes must
// already exist, as nothing is resized.
void setU32 (Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (value >> (8 * i));
}

// A depth of 2 gives [[]]. Where this is placed inside an object, that object adds one more level.
std::string nested (int depth)
{
    return std::string (static_cast<std::size_t> (depth), '[') + std::string (static_cast<std::size_t> (depth), ']');
}

// The elements are empty objects, so 2 gives {"entries": [{}, {}]}, and the number of elements can
// be tested apart from what they hold.
std::string manifestWithEntries (int elements)
{
    std::string text = "{\"entries\": [";
    for (int i = 0; i < elements; ++i)
        text += i > 0 ? ", {}" : "{}";
    return text + "]}";
}

// The message an open of these bytes leaves; an empty text when it succeeds.
juce::String openMessage (const Bytes& bytes, SpeechPackReader& reader)
{
    const auto file = writeTempFile (bytes);
    const auto ok = reader.open (file);
    // The return value and the error text must agree: success leaves no text and failure leaves
    // some.
    EXPECT_EQ (ok, reader.lastError.isEmpty ());
    if (!ok)
    {
        // A failed open may not leave behind the sub-packs it had read before the fault.
        EXPECT_TRUE (reader.subPacks.empty ());
    }
    return reader.lastError;
}

struct ContainerCase
{
    const char* name;
    // A function and not ready bytes, so a case's pack, some with entries of a megabyte, is built
    // when its turn comes.
    std::function<Bytes ()> make;
    juce::String expected;
};

TEST (SpeechPackReader, EveryContainerRuleFailsWithItsMessage)
{
    // The expected messages are English, so the language is set before a reader produces any text.
    ScopedUiLanguage english (kEnglish);
    const std::vector<ContainerCase> cases{
        {"wrong magic", [] { return withFile ([] (Bytes& f) { f[3] = 'Q'; }); }, kCorrupt},
        {"version 1", [] { return withFile ([] (Bytes& f) { f[4] = 1; }); },
         "Speech pack version 1 is unsupported; rebuild speech.pak."},
        {"version 3", [] { return withFile ([] (Bytes& f) { f[4] = 3; }); },
         "Speech pack version 3 is unsupported; rebuild speech.pak."},
        {"count 0", [] { return withFile ([] (Bytes& f) { f[6] = 0; }); }, kCount},
        {"count 9", [] { return withFile ([] (Bytes& f) { f[6] = 9; }); }, kCount},
        {"header only", [] { return containerOf ({}, 2, 1); }, kCorrupt},
        {"one byte left over", [] { return withFile ([] (Bytes& f) { f.push_back (0); }); }, kCorrupt},
        {"count 2, one record",
         [] {
             // The count promises a second record, but the file ends after the first.
             return containerOf ({{"voice", recordData (goodSubPack ())}}, 2, 2);
         },
         kCorrupt},
        {"empty sub-pack name",
         [] {
             return containerOf ({{"", recordData (goodSubPack ())}});
         },
         kCorrupt},
        {"sub-pack name of 129 bytes",
         [] {
             return containerOf ({{std::string (129, 'v'), recordData (goodSubPack ())}});
         },
         kCorrupt},
        {"NUL in sub-pack name",
         [] {
             // The length is given because building a string from the literal alone would stop at
             // the NUL and leave just "vo".
             return containerOf ({{std::string ("vo\0ice", 6), recordData (goodSubPack ())}});
         },
         kCorrupt},
        {"overlong UTF-8 in sub-pack name",
         [] {
             // C0 AF is a two-byte spelling of the slash, 2F, which UTF-8 requires in its one-byte
             // form.
             return containerOf ({{"v\xc0\xaf", recordData (goodSubPack ())}});
         },
         kCorrupt},
        {"surrogate in sub-pack name",
         [] {
             // ED A0 80 would decode to U+D800, a surrogate, which has no place in UTF-8.
             return containerOf ({{"v\xed\xa0\x80", recordData (goodSubPack ())}});
         },
         kCorrupt},
        {"empty sub-pack data",
         [] {
             return containerOf ({{"voice", {}}});
         },
         kCorrupt},
        {"data size past the end",
         [] { return withFile ([] (Bytes& f) { setU32 (f, 15, static_cast<std::uint32_t> (f.size ())); }); }, kCorrupt},
        {"duplicate sub-pack name",
         [] {
             // The two records are identical, so the repeated name is enough to refuse the pack.
             // Entries inside a sub-pack are treated differently: there an identical duplicate is
             // accepted.
             return containerOf ({{"voice", recordData (goodSubPack ())}, {"voice", recordData (goodSubPack ())}});
         },
         kCorrupt},
        {"not scrambled",
         [] {
             // Skipping the scrambling means that the reader's unscrambling turns good gzip data
             // into bytes that are no longer gzip.
             return containerOf ({{"voice", gzipOf (payloadOf (goodSubPack ()))}});
         },
         kDecodeFailed},
        {"17 bytes of gzip",
         [] {
             // A gzip member has a 10-byte header and an 8-byte trailer, so 17 bytes cannot hold
             // one even though the first three are right.
             return containerOf (
                 {{"voice", scrambled (Bytes{0x1f, 0x8b, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})}});
         },
         kDecodeFailed},
        {"trailer CRC wrong", [] { return withGzip ([] (Bytes& g) { g[g.size () - 8] ^= 1; }); }, kDecodeFailed},
        {"trailer ISIZE wrong", [] { return withGzip ([] (Bytes& g) { g[g.size () - 4] ^= 1; }); }, kDecodeFailed},
        {"payload shorter than 12 bytes",
         [] {
             // Nine bytes cannot hold the fixed fields: magic, manifest length and entry count
             // take 12 before any text.
             return containerOf ({{"voice", scrambled (gzipOf (Bytes{'Q', 'B', 'A', 'T', 1, 0, 0, 0, '{'}))}});
         },
         kDecodeFailed},
        {"payload magic", [] { return withPayload ([] (Bytes& p) { p[3] = 'X'; }); }, kDecodeFailed},
        {"manifest length 0", [] { return withPayload ([] (Bytes& p) { setU32 (p, 4, 0); }); }, kDecodeFailed},
        {"manifest longer than the payload",
         [] { return withPayload ([] (Bytes& p) { setU32 (p, 4, static_cast<std::uint32_t> (p.size () - 11)); }); },
         kDecodeFailed},
        {"NUL in manifest",
         [] { return withSubPack ([] (FixtureSubPack& s) { s.manifest += std::string (1, '\0'); }); }, kDecodeFailed},
        {"bad UTF-8 in manifest", [] { return withSubPack ([] (FixtureSubPack& s) { s.manifest += "\xff"; }); },
         kDecodeFailed},
        {"manifest nested 25 deep",
         [] {
             // The outer object is level 1 and the brackets add 24, one more than the depth
             // accepted in AcceptsWhatTheRulesAllow.
             return withSubPack ([] (FixtureSubPack& s)
                                 { s.manifest = "{\"entries\": [{}], \"x\": " + nested (24) + "}"; });
         },
         kDecodeFailed},
        {"manifest not JSON",
         [] { return withSubPack ([] (FixtureSubPack& s) { s.manifest = "{\"entries\": [1], \"x\": nope}"; }); },
         kDecodeFailed},
        {"manifest nesting hidden between single-quoted strings",
         []
         {
             // The two single-quoted strings each hold a double quote. A depth count that knew
             // only double-quoted strings would take everything between them for text and miss the
             // 60,000 levels, which a recursive parser would then have to descend.
             return withSubPack ([] (FixtureSubPack& s)
                                 { s.manifest = "{\"entries\": [{}], \"x\": ['\"', " + nested (60'000) + ", '\"']}"; });
         },
         kDecodeFailed},
        {"manifest with text after it",
         [] { return withSubPack ([] (FixtureSubPack& s) { s.manifest = "{\"entries\": [{}]} {}"; }); }, kDecodeFailed},
        {"manifest an array", [] { return withSubPack ([] (FixtureSubPack& s) { s.manifest = "[1]"; }); },
         kDecodeFailed},
        {"manifest without entries",
         [] { return withSubPack ([] (FixtureSubPack& s) { s.manifest = "{\"sampleRate\": 48000}"; }); },
         kDecodeFailed},
        {"manifest entries empty",
         [] { return withSubPack ([] (FixtureSubPack& s) { s.manifest = "{\"entries\": []}"; }); }, kDecodeFailed},
        {"manifest entries 4097",
         [] { return withSubPack ([] (FixtureSubPack& s) { s.manifest = manifestWithEntries (4097); }); },
         kDecodeFailed},
        {"entry count 0", [] { return withSubPack ([] (FixtureSubPack& s) { s.entryCount = 0; }); }, kDecodeFailed},
        {"entry count 4097", [] { return withSubPack ([] (FixtureSubPack& s) { s.entryCount = 4097; }); },
         kDecodeFailed},
        {"entry count above the records", [] { return withSubPack ([] (FixtureSubPack& s) { s.entryCount = 3; }); },
         kDecodeFailed},
        {"entry count below the records", [] { return withSubPack ([] (FixtureSubPack& s) { s.entryCount = 1; }); },
         kDecodeFailed},
        {"entry name with slash",
         [] { return withSubPack ([] (FixtureSubPack& s) { s.entries[0].name = "x/a.ogg"; }); }, kDecodeFailed},
        {"entry name with backslash",
         [] { return withSubPack ([] (FixtureSubPack& s) { s.entries[0].name = "x\\a.ogg"; }); }, kDecodeFailed},
        {"entry name dot", [] { return withSubPack ([] (FixtureSubPack& s) { s.entries[0].name = "."; }); },
         kDecodeFailed},
        {"entry name dot dot", [] { return withSubPack ([] (FixtureSubPack& s) { s.entries[0].name = ".."; }); },
         kDecodeFailed},
        {"empty entry name", [] { return withSubPack ([] (FixtureSubPack& s) { s.entries[0].name = ""; }); },
         kDecodeFailed},
        {"entry name of 256 bytes",
         [] { return withSubPack ([] (FixtureSubPack& s) { s.entries[0].name = std::string (256, 'a'); }); },
         kDecodeFailed},
        {"NUL in entry name",
         [] { return withSubPack ([] (FixtureSubPack& s) { s.entries[0].name = std::string ("a\0b", 3); }); },
         kDecodeFailed},
        {"empty entry", [] { return withSubPack ([] (FixtureSubPack& s) { s.entries[0].bytes.clear (); }); },
         kDecodeFailed},
        {"entry of 1,048,577 bytes",
         [] { return withSubPack ([] (FixtureSubPack& s) { s.entries[0].bytes.assign (1048577, 0); }); },
         kDecodeFailed},
        {"entry size past the payload", [] { return withPayload ([] (Bytes& p) { setU32 (p, p.size () - 7, 8); }); },
         kDecodeFailed},
        {"bytes after the last entry", [] { return withPayload ([] (Bytes& p) { p.push_back (0); }); }, kDecodeFailed},
        {"two clips under one name",
         [] {
             // Same name and same length as the b.bin already there, but the last byte is 4
             // instead of 3, so it is not clear which clip the name means.
             return withSubPack ([] (FixtureSubPack& s) { s.entries.push_back ({"b.bin", {1, 2, 4}}); });
         },
         kDecodeFailed},
        {"Ogg duplicate differing in audio",
         []
         {
             return withSubPack (
                 [] (FixtureSubPack& s)
                 {
                     // The last byte of the stream is packet data, not page header, so this copy
                     // differs in sound and not just in the fields that the clip comparison
                     // ignores.
                     auto copy = toneClip ();
                     copy.back () ^= 1;
                     s.entries.push_back ({"a.ogg", copy});
                 });
         },
         kDecodeFailed},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new reader for each case keeps an error or sub-pack from one case out of the next.
        SpeechPackReader reader;
        EXPECT_EQ (openMessage (c.make (), reader), c.expected);
    }
}

TEST (SpeechPackReader, OpensAWellFormedPackAndAnswersLookups)
{
    auto second = goodSubPack ("second voice, 二");
    // Both sub-packs have a b.bin, now with different bytes, so a lookup that ignored the sub-pack
    // name would return the wrong one.
    second.entries[1].bytes = {9};
    SpeechPackReader reader;
    ASSERT_EQ (openMessage (packOf ({goodSubPack (), second}), reader), "");

    EXPECT_TRUE (reader.hasSubPack ("voice"));
    EXPECT_TRUE (reader.hasSubPack (juce::String::fromUTF8 ("second voice, 二")));
    EXPECT_FALSE (reader.hasSubPack ("other"));
    ASSERT_TRUE (reader.getManifest ("voice").has_value ());
    EXPECT_EQ (reader.getManifest ("voice")->getProperty ("entries", {}).size (), 2);
    EXPECT_FALSE (reader.getManifest ("other").has_value ());
    // An optional compared with a value is equal only when it holds one, so a missing entry fails
    // here too.
    EXPECT_EQ (reader.findEntry ("voice", "a.ogg"), toneClip ());
    EXPECT_EQ (reader.findEntry (juce::String::fromUTF8 ("second voice, 二"), "b.bin"), Bytes{9});
    EXPECT_FALSE (reader.findEntry ("voice", "c.ogg").has_value ());
    EXPECT_FALSE (reader.findEntry ("other", "a.ogg").has_value ());
}

TEST (SpeechPackReader, AcceptsWhatTheRulesAllow)
{
    struct Case
    {
        const char* name;
        std::function<void (FixtureSubPack&)> change;
    };
    // These sit just inside limits broken above: 1 + 23 levels of nesting, and an entry of exactly
    // 1,048,576 bytes. The string case has unbalanced brackets and an escaped quote that must not
    // count as structure. The five-entry case shows that the manifest's number of entries need not
    // equal the number of records.
    const std::vector<Case> cases{
        {"manifest nested 24 deep",
         [] (FixtureSubPack& s) { s.manifest = "{\"entries\": [{}], \"x\": " + nested (23) + "}"; }},
        {"brackets and escaped quotes in strings",
         [] (FixtureSubPack& s) { s.manifest = "{\"entries\": [{}], \"x\": \"]]}}\\\"[[\"}"; }},
        {"manifest of 5 entries, 2 records", [] (FixtureSubPack& s) { s.manifest = manifestWithEntries (5); }},
        {"identical duplicate entry", [] (FixtureSubPack& s) { s.entries.push_back (s.entries[1]); }},
        {"Ogg duplicate with other serials and checksums",
         [] (FixtureSubPack& s) {
             // The tone is the same and the serial is 99 instead of 7, so the two clips differ as
             // bytes yet count as one.
             s.entries.push_back ({"a.ogg", oggOpusTone (4800, 99)});
         }},
        {"entry of 1,048,576 bytes", [] (FixtureSubPack& s) { s.entries[1].bytes.assign (1048576, 0); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SpeechPackReader reader;
        EXPECT_EQ (openMessage (withSubPack (c.change), reader), "");
        // This compares whole bytes, serial included, so after a duplicate it is the first copy,
        // with serial 7, that must be found.
        EXPECT_EQ (reader.findEntry ("voice", "a.ogg"), toneClip ());
    }
}

TEST (SpeechPackReader, DecompressedTotalIsCappedAcrossSubPacks)
{
    ScopedUiLanguage english (kEnglish);
    // Twelve entries at the largest accepted size make 12 MiB of zeros. Two such sub-packs
    // decompress to a little over 24 MiB and pass, while three exceed 36 MiB and fail, so the cap
    // lies between. Each alone is acceptable, and zeros compress so well that the file itself
    // stays small.
    auto big = [] (const std::string& name)
    {
        std::vector<FixtureEntry> entries;
        for (int i = 0; i < 12; ++i)
            entries.push_back ({"clip" + std::to_string (i), Bytes (1048576, 0)});
        return subPackWith (name, std::move (entries));
    };
    const auto a = recordData (big ("a")), b = recordData (big ("b")), c = recordData (big ("c"));

    SpeechPackReader reader;
    EXPECT_EQ (openMessage (containerOf ({{"a", a}, {"b", b}}), reader), "");
    EXPECT_EQ (openMessage (containerOf ({{"a", a}, {"b", b}, {"c", c}}), reader),
               "Speech pack decompressed data exceeds the supported limit.");
}

TEST (SpeechPackReader, FailedOpenEmptiesAReaderThatHeldAPack)
{
    ScopedUiLanguage english (kEnglish);
    SpeechPackReader reader;
    ASSERT_EQ (openMessage (packOf ({goodSubPack ()}), reader), "");
    ASSERT_TRUE (reader.hasSubPack ("voice"));

    auto broken = goodSubPack ("other");
    // The first sub-pack of this file is sound and the second claims 5 entries but has 2. Neither
    // the pack held before nor the sound first half may remain after the failure.
    broken.entryCount = 5;
    EXPECT_EQ (openMessage (packOf ({goodSubPack (), broken}), reader), "Speech pack decode failed: other");
    EXPECT_FALSE (reader.hasSubPack ("voice"));

    // The same reader must work again after failing, with its old error gone.
    EXPECT_EQ (openMessage (packOf ({goodSubPack ()}), reader), "");
    EXPECT_TRUE (reader.hasSubPack ("voice"));
}

TEST (SpeechPackReader, StrictUtf8)
{
    // F4 8F BF BF is U+10FFFF, the last code point, and F4 90 80 80 is the first value beyond it.
    // The other refusals are overlong forms, a surrogate, a sequence cut short, a lone
    // continuation byte and the five-byte form.
    const std::vector<std::pair<std::string, bool>> cases{
        {"plain", true},         {"\xe4\xba\x8c", true},          {"\xf4\x8f\xbf\xbf", true},  {"\xc0\x80", false},
        {"\xe0\x80\xaf", false}, {"\xed\xa0\x80", false},         {"\xf4\x90\x80\x80", false}, {"\xe4\xba", false},
        {"\x80", false},         {"\xf8\x88\x80\x80\x80", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ (isWellFormedUtf8 (reinterpret_cast<const std::uint8_t*> (text.data ()), text.size ()), valid);
}

TEST (SpeechPackReader, SameClipRules)
{
    const auto ogg = oggOpusTone (4800, 1);
    auto serialAndChecksum = oggOpusTone (4800, 2);
    // Bytes 22 to 25 of an Ogg page header are its checksum. The serial differs already, as this
    // clip was made with 2 and the other with 1.
    for (std::size_t i = 22; i < 26; ++i)
        serialAndChecksum[i] = 0xee;
    auto granule = ogg;
    // Byte 6 is the first of the granule position, which unlike serial and checksum does count as
    // a difference.
    granule[6] ^= 1;
    // Both clips lose their last byte, so they still differ in the serial alone, but the final
    // page is now shorter than its header says.
    auto truncatedA = ogg, truncatedB = oggOpusTone (4800, 2);
    truncatedA.pop_back ();
    truncatedB.pop_back ();

    EXPECT_TRUE (isSameSpeechClip (ogg, ogg));
    EXPECT_TRUE (isSameSpeechClip (ogg, serialAndChecksum));
    EXPECT_FALSE (isSameSpeechClip (ogg, granule));
    EXPECT_FALSE (isSameSpeechClip (truncatedA, truncatedB)); // the walk must end exactly at the end
    // Bytes that are not Ogg are the same clip just when they match exactly.
    EXPECT_TRUE (isSameSpeechClip (Bytes{1, 2}, Bytes{1, 2}));
    EXPECT_FALSE (isSameSpeechClip (Bytes{1, 2}, Bytes{1, 2, 3}));
}

TEST (SpeechPackReader, Crc32MatchesZlib)
{
    const std::string text = "123456789";
    // This is the well-known check value of CRC-32 for these nine digits, so it does not depend on
    // the pack code.
    EXPECT_EQ (speechPackCrc32 (reinterpret_cast<const std::uint8_t*> (text.data ()), text.size ()), 0xcbf43926u);
}
} // namespace
} // namespace quillbeat
