/*
 * Pins the JSON form of the settings and the digest made from it. The expected hashes come from
 * sha256sumOf run on a file with the same bytes, so the code isn't checked against itself. Other
 * tests send the JSON form back through applySettingsPatch and change one field at a time, to show
 * that nothing is lost on the way and that each change reaches the digest.
 */
#include "processor/automation/AutomationSettings.h"
#include "processor/automation/JsonDigest.h"
#include "processor/automation/SettingsPatch.h"

#include "common/JsonWriter.h"
#include "processor/automation/Sha256Sum.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// The default settings with a default desktop section, as a new document holds them.
const char* const kDefaultLine =
    R"({"announceBars": true, "voicePackId": "builtin.male", "voicePackVersion": "2", "language": "zh", )"
    R"("readingMode": "concise", "cardinal": true, "rateStep": -1, "numbering": "original", "startNumber": 1, )"
    R"("renderRange": null, "outputSampleRate": 48000, "bitDepth": 16, "channels": 1, "announceTempo": false, )"
    R"("announceTimeSignature": false, "cueEdits": [], "desktop": {"startEnabled": false, "startBar": 1, )"
    R"("endEnabled": false, "endBar": 1}})";

// A plain AutomationSettings has no desktop section, while a new document does, so it is added
// here.
AutomationSettings withDesktop ()
{
    AutomationSettings settings;
    settings.desktop = DesktopSettings{};
    return settings;
}

juce::File tempFile (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

// Gives the fields values other than their defaults, so that one forgotten in writing or in
// reading back shows up as a difference after the round trip.
AutomationSettings everythingChanged ()
{
    AutomationSettings s;
    s.announceBars = false;
    s.voicePackId = "builtin.female";
    s.voicePackVersion = "3";
    s.language = 1;
    s.readingMode = 1;
    s.cardinal = false;
    s.rateStep = 4;
    s.numbering = "renumber";
    s.startNumber = 17;
    // The lowest and highest 64-bit values. The lowest is written as a subtraction because
    // 9223372036854775808 doesn't fit the signed type before the minus is applied.
    s.renderRange = SampleRange{-9223372036854775807LL - 1, 9223372036854775807LL};
    s.outputSampleRate = 44100;
    s.bitDepth = 24;
    s.channels = 2;
    s.announceTempo = true;
    s.announceTimeSignature = true;
    // One edit with every member set, one with the optional ones absent and one in between. The
    // last two share a bar and differ in kind, so neither may replace the other.
    s.cueEdits = {
        {juce::String::fromUTF8 ("第十二小节"), "bar", juce::String::fromUTF8 ("起点·甲"), "end-1", 3, true},
        {"bar-7", "meter", {}, {}, std::nullopt, false},
        {"bar-7", "tempo", "p", {}, -1, false},
    };
    s.desktop = DesktopSettings{true, true, 0, 9999};
    return s;
}
} // namespace

TEST (AutomationSettings, DefaultLineAndItsDigestMatchSha256sum)
{
    const auto line = toSingleLineJson (settingsToVar (withDesktop ()));
    EXPECT_EQ (line, kDefaultLine);

    // Writes the expected text and not the computed line, so the digest is tied to the exact bytes
    // of kDefaultLine.
    const auto file = writeUtf8File (tempFile ("default-settings-line.json"), kDefaultLine);
    const auto reference = sha256sumOf (file);
    // A SHA-256 in hex has 64 digits; anything else means that there is no reference to compare
    // with.
    ASSERT_EQ (reference.length (), 64);
    EXPECT_EQ (settingsDigest (withDesktop ()), reference);
}

TEST (AutomationSettings, Sha256OfTextMatchesSha256sum)
{
    // The repeated text is 130 bytes long and so runs past two 64-byte blocks. The last text has
    // more bytes than characters, which would expose a hash taken over characters.
    const struct
    {
        const char* name;
        juce::String text;
    } cases[] = {
        {"empty", ""},
        {"one byte", "a"},
        {"two blocks", juce::String::repeatedString ("0123456789", 13)},
        {"multi-byte UTF-8", juce::String::fromUTF8 ("小节 – 拍")},
    };
    for (const auto& c : cases)
    {
        const auto file = writeUtf8File (tempFile ("sha-text.bin"), c.text);
        EXPECT_EQ (sha256HexOfText (c.text), sha256sumOf (file)) << c.name;
    }
}

// The limit counts places after the point, not significant digits: -0.000123456789012 has 15
// places but 12 significant digits, while 140.33333333333334 has 14 places and stays as it is. A
// value too small for 15 places becomes 0.0, and 1e+21 keeps its exponent.
TEST (AutomationSettings, HashedJsonCarriesAtMost15DecimalPlaces)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {120.0, "120.0"},
        {0.1 + 0.2, "0.3"},               // shortest form 0.30000000000000004
        {7.0 / 3.0, "2.333333333333333"}, // shortest form 2.3333333333333335
        {1.0 / 3.0, "0.333333333333333"},
        {-0.000123456789012345678, "-0.000123456789012"},
        {140.0 + 1.0 / 3.0, "140.33333333333334"}, // 14 places already
        {1.0e-16, "0.0"},
        {1.0e21, "1e+21"},
    };
    for (const auto& c : cases)
    {
        // Puts the number in a list inside an object, so the rounding has to reach nested values.
        juce::Array<juce::var> nested{juce::var (c.value)};
        // The var made from this pointer below takes shared ownership and frees the object.
        auto* object = new juce::DynamicObject ();
        object->setProperty ("list", nested);
        const auto expected = juce::String ("{\"list\": [") + c.text + "]}";
        EXPECT_EQ (hashedJsonText (juce::var (object)), expected) << c.text;
    }
    // Integers and strings pass unchanged.
    EXPECT_EQ (hashedJsonText (juce::var ((juce::int64)9007199254740991LL)), "9007199254740991");
    EXPECT_EQ (hashedJsonText ("0.30000000000000004"), "\"0.30000000000000004\"");
}

TEST (AutomationSettings, JsonFormRoundTripsAsPatchInUtf8)
{
    const auto original = everythingChanged ();
    const auto line = toSingleLineJson (settingsToVar (original));

    // Non-ASCII is written as UTF-8, never as escapes.
    EXPECT_TRUE (line.contains (juce::String::fromUTF8 ("\"barId\": \"第十二小节\"")));
    EXPECT_FALSE (line.contains ("\\u"));
    EXPECT_TRUE (line.contains (R"("renderRange": {"startSample": "-9223372036854775808", )"
                                R"("endSample": "9223372036854775807"})"));
    // Optional members without a value are left out, not written as null.
    EXPECT_TRUE (line.contains (R"({"barId": "bar-7", "kind": "meter", "mute": false})"));
    EXPECT_TRUE (
        line.contains (R"({"barId": "bar-7", "kind": "tempo", "mute": false, "pointId": "p", "rateStep": -1})"));

    // Starts without a desktop section, so the patch has to create it and not just fill it in.
    AutomationSettings restored;
    ErrorInfo error;
    // This function accepts 24 bits and "renumber", which DocumentService refuses as unsupported;
    // the round trip therefore runs on the settings alone.
    ASSERT_TRUE (applySettingsPatch (restored, juce::JSON::parse (line), error, 1)) << error.message;
    EXPECT_EQ (restored, original);
    EXPECT_EQ (settingsDigest (restored), settingsDigest (original));
}

TEST (AutomationSettings, EverySingleChangeMovesTheDigest)
{
    const std::pair<const char*, std::function<void (AutomationSettings&)>> changes[] = {
        {"announceBars", [] (AutomationSettings& s) { s.announceBars = false; }},
        {"voicePackId", [] (AutomationSettings& s) { s.voicePackId = "builtin.female"; }},
        {"voicePackVersion", [] (AutomationSettings& s) { s.voicePackVersion = "1"; }},
        {"language", [] (AutomationSettings& s) { s.language = 1; }},
        {"readingMode", [] (AutomationSettings& s) { s.readingMode = 1; }},
        {"cardinal", [] (AutomationSettings& s) { s.cardinal = false; }},
        {"rateStep", [] (AutomationSettings& s) { s.rateStep = 0; }},
        {"numbering", [] (AutomationSettings& s) { s.numbering = "renumber"; }},
        {"startNumber", [] (AutomationSettings& s) { s.startNumber = 2; }},
        {"renderRange", [] (AutomationSettings& s) { s.renderRange = SampleRange{}; }},
        {"outputSampleRate", [] (AutomationSettings& s) { s.outputSampleRate = 44100; }},
        {"bitDepth", [] (AutomationSettings& s) { s.bitDepth = 24; }},
        {"channels", [] (AutomationSettings& s) { s.channels = 2; }},
        {"announceTempo", [] (AutomationSettings& s) { s.announceTempo = true; }},
        {"announceTimeSignature", [] (AutomationSettings& s) { s.announceTimeSignature = true; }},
        {"cueEdits", [] (AutomationSettings& s) { s.cueEdits.push_back ({"1"}); }},
        {"desktop removed", [] (AutomationSettings& s) { s.desktop.reset (); }},
        {"desktop.startEnabled", [] (AutomationSettings& s) { s.desktop->startEnabled = true; }},
        {"desktop.startBar", [] (AutomationSettings& s) { s.desktop->startBar = 2; }},
        {"desktop.endEnabled", [] (AutomationSettings& s) { s.desktop->endEnabled = true; }},
        {"desktop.endBar", [] (AutomationSettings& s) { s.desktop->endBar = 2; }},
    };
    // Collects the digests seen so far, beginning with the unchanged settings. An insert fails on
    // a repeat, so each change must differ from the others as well as from the default.
    std::set<juce::String> digests{settingsDigest (withDesktop ())};
    for (const auto& [name, change] : changes)
    {
        // A fresh copy each time, so a digest reflects one change and not the sum of those before
        // it.
        auto settings = withDesktop ();
        change (settings);
        EXPECT_TRUE (digests.insert (settingsDigest (settings)).second) << name;
    }

    // The JSON form, not the field, is hashed: every language but Chinese reads "en".
    auto english = withDesktop ();
    english.language = 1;
    auto other = withDesktop ();
    other.language = 7;
    EXPECT_EQ (settingsDigest (other), settingsDigest (english));
}
