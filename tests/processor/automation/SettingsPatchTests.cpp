/*
 * Runs JSON patches through applySettingsPatch and sample strings through parseSampleString, and
 * checks both the values stored and the exact code, path and message of a refusal. Small builders
 * make the JSON values, either by parsing text or by assembling objects that would be unwieldy as
 * literals. One table covers refusals and another the accepted boundaries, each row with fresh
 * settings. The merge test instead keeps one settings object through a series of patches, so its
 * steps depend on their order.
 */
#include "processor/automation/SettingsPatch.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillbeat;

namespace
{
constexpr std::int64_t kObserved = 42;

// Parses through the overload that returns a Result, so a typing error in a test literal is
// reported as such and not mistaken for a refusal by the code under test. The failure is not
// fatal, and the caller still gets the parsed variable.
juce::var json (const char* text)
{
    juce::var parsed;
    const auto result = juce::JSON::parse (juce::String::fromUTF8 (text), parsed);
    if (result.failed ())
        ADD_FAILURE () << "bad test JSON: " << text;
    return parsed;
}

juce::var member (const char* name, const juce::var& value)
{
    // The var returned below takes a counted reference to this object, which is freed with the
    // last var that holds it, so there is no delete here.
    auto* object = new juce::DynamicObject ();
    object->setProperty (name, value);
    return juce::var (object);
}

// The IDs run from "0" to count - 1 and are all different, so a large array can't be refused as a
// duplicate before its size is judged.
juce::var cueEdits (int count)
{
    juce::Array<juce::var> edits;
    for (int i = 0; i < count; ++i)
        edits.add (member ("barId", juce::String (i)));
    return member ("cueEdits", edits);
}

// One refused patch and the error it must produce. The patch is a var and not JSON text, so rows
// can also hold a bare string or values assembled in code.
struct Refusal
{
    const char* name;
    juce::var patch;
    const char* code;
    const char* path;
    const char* message;
};

void expectRefusals (const std::vector<Refusal>& cases)
{
    for (const auto& c : cases)
    {
        // Settings and error are new for each row, because a refused patch may leave earlier
        // members applied and would otherwise colour the next case.
        AutomationSettings settings;
        ErrorInfo error;
        EXPECT_FALSE (applySettingsPatch (settings, c.patch, error, kObserved)) << c.name;
        EXPECT_EQ (error.code, c.code) << c.name;
        EXPECT_EQ (error.path, c.path) << c.name;
        EXPECT_EQ (error.message, c.message) << c.name;
        EXPECT_FALSE (error.retryable) << c.name;
        EXPECT_EQ (error.observedDocumentRevision, kObserved) << c.name;
    }
}
} // namespace

TEST (SettingsPatch, RefusesMembersWithTheirPathAndMessage)
{
    const auto longId = juce::String::repeatedString ("v", 129);
    // Each of the 257 characters takes three bytes in UTF-8, 771 in all, so the text has to go
    // through fromUTF8 to be repeated as whole characters.
    const auto longEditId = juce::String::repeatedString (juce::String::fromUTF8 ("节"), 257);
    // Some rows depend on more than the obvious. 5.0 is refused although it is whole, because it
    // parses as a double. 4294967297 is 2^32 + 1 and would become a valid 1 if cut to 32 bits
    // before the range check. In the range row with "step", the numeric startSample and the absent
    // endSample are faults too, but the unknown field is reported first. The duplicate row works
    // because a missing kind means "bar", which gives both edits the same barId and kind. Errors
    // inside cueEdits carry no array index in their path.
    expectRefusals ({
        {"array patch", json ("[]"), "invalid_setting", "$.settings", "Settings patch must be an object"},
        {"string patch", "announceBars", "invalid_setting", "$.settings", "Settings patch must be an object"},
        {"bool as number", json (R"({"announceBars": 1})"), "invalid_setting", "$.settings.announceBars",
         "Expected boolean"},
        {"cardinal as string", json (R"({"cardinal": "true"})"), "invalid_setting", "$.settings.cardinal",
         "Expected boolean"},
        {"rateStep with a fraction", json (R"({"rateStep": 5.0})"), "invalid_setting", "$.settings.rateStep",
         "Expected integer in supported range"},
        {"rateStep above", json (R"({"rateStep": 6})"), "invalid_setting", "$.settings.rateStep",
         "Expected integer in supported range"},
        {"rateStep below", json (R"({"rateStep": -2})"), "invalid_setting", "$.settings.rateStep",
         "Expected integer in supported range"},
        {"rateStep as string", json (R"({"rateStep": "1"})"), "invalid_setting", "$.settings.rateStep",
         "Expected integer in supported range"},
        {"rateStep as bool", json (R"({"rateStep": true})"), "invalid_setting", "$.settings.rateStep",
         "Expected integer in supported range"},
        {"rate wraps when narrowed", json (R"({"outputSampleRate": 4294967297})"), "invalid_setting",
         "$.settings.outputSampleRate", "Expected integer in supported range"},
        {"outputSampleRate 384001", json (R"({"outputSampleRate": 384001})"), "invalid_setting",
         "$.settings.outputSampleRate", "Expected integer in supported range"},
        {"startNumber 0", json (R"({"startNumber": 0})"), "invalid_setting", "$.settings.startNumber",
         "Expected integer in supported range"},
        {"bitDepth 65", json (R"({"bitDepth": 65})"), "invalid_setting", "$.settings.bitDepth",
         "Expected integer in supported range"},
        {"channels 0", json (R"({"channels": 0})"), "invalid_setting", "$.settings.channels",
         "Expected integer in supported range"},
        {"voicePackId of 129", member ("voicePackId", longId), "invalid_setting", "$.settings.voicePackId",
         "Expected a bounded string"},
        {"voicePackVersion as number", json (R"({"voicePackVersion": 2})"), "invalid_setting",
         "$.settings.voicePackVersion", "Expected a bounded string"},
        {"language EN", json (R"({"language": "EN"})"), "invalid_setting", "$.settings.language",
         "Language must be zh or en"},
        {"language as number", json (R"({"language": 1})"), "invalid_setting", "$.settings.language",
         "Language must be zh or en"},
        {"readingMode", json (R"({"readingMode": "radio"})"), "invalid_setting", "$.settings.readingMode",
         "Reading mode must be concise or military"},
        {"numbering as number", json (R"({"numbering": 1})"), "invalid_setting", "$.settings.numbering",
         "Expected a bounded string"},
        {"numbering unknown", json (R"({"numbering": "Original"})"), "invalid_setting", "$.settings.numbering",
         "Numbering must be original or renumber"},
        {"unknown member", json (R"({"AnnounceBars": true})"), "unknown_setting", "$.settings.AnnounceBars",
         "Unknown setting"},
        {"renderRange as string", json (R"({"renderRange": "0-10"})"), "invalid_setting", "$.settings.renderRange",
         "Expected range object or null"},
        {"renderRange third member first", json (R"({"renderRange": {"startSample": 5, "step": "1"}})"),
         "unknown_setting", "$.settings.renderRange.step", "Unknown range field"},
        {"renderRange without end", json (R"({"renderRange": {"startSample": "0"}})"), "invalid_setting",
         "$.settings.renderRange.endSample", "Samples must be decimal integer strings"},
        {"renderRange numeric start", json (R"({"renderRange": {"startSample": 0, "endSample": "1"}})"),
         "invalid_setting", "$.settings.renderRange.startSample", "Samples must be decimal integer strings"},
        {"cueEdits as object", json (R"({"cueEdits": {}})"), "invalid_setting", "$.settings.cueEdits",
         "Expected a bounded cue edit array"},
        {"10001 cue edits", cueEdits (10001), "invalid_setting", "$.settings.cueEdits",
         "Expected a bounded cue edit array"},
        {"cue edit not an object", json (R"({"cueEdits": ["1"]})"), "invalid_setting", "$.settings.cueEdits",
         "Cue edit must be an object"},
        {"cue edit without barId", json (R"({"cueEdits": [{"kind": "tempo"}]})"), "invalid_setting",
         "$.settings.cueEdits", "Cue edit requires barId and a supported kind"},
        {"cue edit with unknown kind", json (R"({"cueEdits": [{"barId": "1", "kind": "beat"}]})"), "invalid_setting",
         "$.settings.cueEdits", "Cue edit requires barId and a supported kind"},
        {"duplicate cue edit", json (R"({"cueEdits": [{"barId": "1"}, {"barId": "1", "kind": "bar"}]})"),
         "invalid_setting", "$.settings.cueEdits", "Duplicate cue edit"},
        {"cue edit unknown field", json (R"({"cueEdits": [{"barId": "1", "text": "x"}]})"), "unknown_setting",
         "$.settings.cueEdits.text", "Unknown cue edit field"},
        {"cue edit empty barId", json (R"({"cueEdits": [{"barId": ""}]})"), "invalid_setting",
         "$.settings.cueEdits.barId", "Expected nonempty bounded ID"},
        {"cue edit id of 257", member ("cueEdits", juce::Array<juce::var>{member ("pointId", longEditId)}),
         "invalid_setting", "$.settings.cueEdits.pointId", "Expected nonempty bounded ID"},
        {"cue edit rate step 6", json (R"({"cueEdits": [{"barId": "1", "rateStep": 6}]})"), "invalid_setting",
         "$.settings.cueEdits.rateStep", "Expected rate step -1 through 5"},
        {"cue edit mute as number", json (R"({"cueEdits": [{"barId": "1", "mute": 0}]})"), "invalid_setting",
         "$.settings.cueEdits.mute", "Expected boolean"},
        {"desktop as array", json (R"({"desktop": []})"), "invalid_setting", "$.settings.desktop",
         "Expected desktop settings object"},
        {"desktop end bar 0", json (R"({"desktop": {"endBar": 0}})"), "invalid_setting", "$.settings.desktop.endBar",
         "Expected a supported project bar"},
        {"desktop start bar 10000", json (R"({"desktop": {"startBar": 10000}})"), "invalid_setting",
         "$.settings.desktop.startBar", "Expected a supported project bar"},
        {"desktop flag as number", json (R"({"desktop": {"endEnabled": 1}})"), "invalid_setting",
         "$.settings.desktop.endEnabled", "Expected boolean"},
        {"desktop unknown", json (R"({"desktop": {"loop": true}})"), "unknown_setting", "$.settings.desktop.loop",
         "Unknown desktop setting"},
        {"desktop end below start",
         json (R"({"desktop": {"startEnabled": true, "endEnabled": true, "startBar": 9, "endBar": 8}})"),
         "invalid_setting", "$.settings.desktop", "End bar precedes custom start"},
    });
}

// Counterpart of the refusal table: the limits themselves must pass, such as rate step 5 where 6
// is refused, or 384000 where 384001 is. The empty patch must leave the settings equal to the
// defaults.
TEST (SettingsPatch, AcceptsTheBoundariesOfEveryRange)
{
    const struct
    {
        const char* patch;
        // Runs even when the patch was refused, since the expectations in the loop are not fatal.
        // A predicate that indexes cueEdits therefore tests the size first.
        std::function<bool (const AutomationSettings&)> holds;
    } cases[] = {
        {R"({})", [] (const AutomationSettings& s) { return s == AutomationSettings{}; }},
        {R"({"rateStep": -1})", [] (const AutomationSettings& s) { return s.rateStep == -1; }},
        {R"({"rateStep": 5})", [] (const AutomationSettings& s) { return s.rateStep == 5; }},
        {R"({"outputSampleRate": 384000})", [] (const AutomationSettings& s) { return s.outputSampleRate == 384000; }},
        {R"({"startNumber": 1000000})", [] (const AutomationSettings& s) { return s.startNumber == 1000000; }},
        {R"({"bitDepth": 64, "channels": 64})",
         [] (const AutomationSettings& s) { return s.bitDepth == 64 && s.channels == 64; }},
        {R"({"language": "en", "readingMode": "military"})",
         [] (const AutomationSettings& s) { return s.language == 1 && s.readingMode == 1; }},
        {R"({"numbering": "renumber"})", [] (const AutomationSettings& s) { return s.numbering == "renumber"; }},
        {R"({"voicePackId": ""})", [] (const AutomationSettings& s) { return s.voicePackId.isEmpty (); }},
        {R"({"cueEdits": [{"barId": "3"}]})",
         [] (const AutomationSettings& s) { return s.cueEdits.size () == 1 && s.cueEdits[0].kind == "bar"; }},
        {R"({"cueEdits": [{"barId": "3"}, {"barId": "3", "kind": "tempo"}, {"barId": "3", "kind": "meter"}]})",
         [] (const AutomationSettings& s) { return s.cueEdits.size () == 3; }},
        {R"({"desktop": {"startEnabled": true, "startBar": 0}})",
         [] (const AutomationSettings& s) {
             // The fields are start flag, end flag, start bar and end bar. Start bar 0 is allowed
             // while end bar 0 is refused, and the untouched end bar keeps its default of 1.
             return s.desktop == DesktopSettings{true, false, 0, 1};
         }},
        {R"({"desktop": {"endBar": 9999}})",
         [] (const AutomationSettings& s) {
             return s.desktop == DesktopSettings{false, false, 1, 9999};
         }},
        {R"({"desktop": {"startEnabled": true, "endEnabled": true, "startBar": 8, "endBar": 8}})",
         [] (const AutomationSettings& s) {
             // Start and end may be the same bar; only an end below the start is refused, as with
             // 9 and 8 in the refusal table.
             return s.desktop == DesktopSettings{true, true, 8, 8};
         }},
        {R"({"renderRange": {"endSample": "10", "startSample": "-5"}})",
         [] (const AutomationSettings& s) {
             // The members arrive end first and must still land in the right fields. A negative
             // start sample is accepted.
             return s.renderRange == SampleRange{-5, 10};
         }},
    };
    for (const auto& c : cases)
    {
        AutomationSettings settings;
        ErrorInfo error;
        EXPECT_TRUE (applySettingsPatch (settings, json (c.patch), error, kObserved)) << c.patch << error.message;
        EXPECT_TRUE (c.holds (settings)) << c.patch;
        // Success must leave the error clear, so a caller never finds a stale message beside a
        // true result.
        EXPECT_TRUE (error.isClear ()) << c.patch;
    }
}

// One settings object and one error pass through all the steps, and each step relies on what the
// previous one left. ASSERT is used where a failed patch would make the later expectations
// meaningless.
TEST (SettingsPatch, MergesIntoWhatIsThereAndStopsAtTheFirstBadMember)
{
    AutomationSettings settings;
    // Everything starts with non-default values, so a member that is reset, kept or replaced can
    // be told apart from one that was never set.
    settings.renderRange = SampleRange{1, 2};
    settings.desktop = DesktopSettings{true, true, 3, 40};
    settings.cueEdits = {{"1"}, {"2"}};
    ErrorInfo error;

    // Two kinds of member behave differently here. The desktop object is merged field by field, so
    // 40 becomes 50 while both flags and start bar 3 stay; null for renderRange removes the stored
    // range.
    ASSERT_TRUE (applySettingsPatch (settings, json (R"({"desktop": {"endBar": 50}, "renderRange": null})"), error, 1));
    EXPECT_EQ (settings.desktop, (DesktopSettings{true, true, 3, 50}));
    EXPECT_FALSE (settings.renderRange.has_value ());

    // The array replaces the stored list and is not appended to it, so an empty one clears the two
    // edits set above.
    ASSERT_TRUE (applySettingsPatch (settings, json (R"({"cueEdits": []})"), error, 1));
    EXPECT_TRUE (settings.cueEdits.empty ());

    // A patch is applied in member order; what came before the failure stays, so callers patch a copy.
    EXPECT_FALSE (applySettingsPatch (settings, json (R"({"rateStep": 3, "bitDepth": 0, "channels": 2})"), error, 1));
    EXPECT_EQ (error.path, "$.settings.bitDepth");
    // rateStep came before the bad bitDepth and is kept. channels came after it and was never
    // reached, so it still has its default of 1 and not the 2 from the patch.
    EXPECT_EQ (settings.rateStep, 3);
    EXPECT_EQ (settings.channels, 1);

    // A refused desktop section leaves the stored one as it was.
    EXPECT_FALSE (applySettingsPatch (settings, json (R"({"desktop": {"startBar": 60}})"), error, 1));
    // The patch names only startBar, so the order rule must have compared 60 with the stored end
    // bar 50, both flags being on. The merged section is stored only once it passes, which is why
    // start bar 3 survives.
    EXPECT_EQ (settings.desktop, (DesktopSettings{true, true, 3, 50}));
}

// Each number has exactly one accepted spelling: no plus sign, spaces, leading zeros or negative
// zero. The messages also show which rule catches a text, and callers may see any of them at the
// path they pass in.
TEST (SettingsPatch, SampleStringsAreCanonicalInt64)
{
    // Both limits must be readable themselves, while the rows one step beyond them must be refused
    // as overflow and not wrap round.
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min ();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max ();
    const struct
    {
        // The length is limited to 20 characters, which the minimum with its minus sign just
        // fills. Twenty nines therefore reach the overflow check, while 21 characters are refused
        // earlier as an invalid int64 sample. The last two rows hold an integer and a void var,
        // which are refused for their type, even though the number 0 would be a valid sample as
        // text.
        juce::var value;
        std::int64_t expected; // read value, when message is empty
        const char* message;
    } cases[] = {
        {"0", 0, ""},
        {"7", 7, ""},
        {"-1", -1, ""},
        {"9223372036854775807", kMax, ""},
        {"-9223372036854775808", kMin, ""},
        {"-0", 0, "Sample must have canonical decimal spelling"},
        {"00", 0, "Sample must have canonical decimal spelling"},
        {"007", 0, "Sample must have canonical decimal spelling"},
        {"-", 0, "Sample must have canonical decimal spelling"},
        {"12a", 0, "Invalid decimal sample"},
        {"+1", 0, "Invalid decimal sample"},
        {" 1", 0, "Invalid decimal sample"},
        {"1.5", 0, "Invalid decimal sample"},
        {"9223372036854775808", 0, "Sample overflows int64"},
        {"-9223372036854775809", 0, "Sample overflows int64"},
        {"99999999999999999999", 0, "Sample overflows int64"},
        {"", 0, "Invalid int64 sample"},
        {"123456789012345678901", 0, "Invalid int64 sample"},
        {"-12345678901234567890", 0, "Invalid int64 sample"},
        {juce::String::fromUTF8 ("１２"), 0, "Invalid decimal sample"}, // full-width digits
        {0, 0, "Samples must be decimal integer strings"},
        {juce::var (), 0, "Samples must be decimal integer strings"},
    };
    for (const auto& c : cases)
    {
        // 99 is not an expected value in any row, so a parser that returns true without writing,
        // or writes before refusing, is noticed.
        std::int64_t sample = 99;
        ErrorInfo error;
        const bool ok = parseSampleString (c.value, sample, "$.at", error, kObserved);
        const juce::String message (c.message);
        // An empty message marks an accepted row, so the one column gives both the verdict and the
        // text to compare.
        EXPECT_EQ (ok, message.isEmpty ()) << c.value.toString ();
        if (ok)
        {
            EXPECT_EQ (sample, c.expected) << c.value.toString ();
            continue;
        }
        EXPECT_EQ (error.message, message) << c.value.toString ();
        EXPECT_EQ (error.code, "invalid_setting");
        EXPECT_EQ (error.path, "$.at");
        EXPECT_EQ (sample, 99) << "a refused sample leaves the target";
    }
}
