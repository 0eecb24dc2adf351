/*
 * Checks an untyped JSON settings patch and writes its values into typed settings.
 * applySettingsPatch walks the members and applyMember sends each by name to a reader for its
 * type; nested objects and arrays get their own walk, which fills a local value and assigns it
 * once everything in it has passed. The first bad member ends the walk, and PatchErrors carries
 * the error target and revision down to the place that reports it. Settings absent from the patch
 * keep their values. What passes here can still be refused by checkSupported, whose limits are
 * narrower.
 */
#include "processor/automation/SettingsPatch.h"

#include <limits>
#include <set>

namespace quillbeat
{

namespace
{
constexpr int kMaxSettingLength = 128;
constexpr int kMaxCueEditIdLength = 256;
constexpr int kMaxCueEdits = 10000;
// Nineteen digits and a sign, the length of -9223372036854775808, the longest int64 in decimal.
constexpr int kMaxSampleStringBytes = 20;
constexpr std::int64_t kMaxProjectBar = 9999;
// These strings are built during static initialization, so the functions below must not be called
// from another file's static initializers.
const juce::String kSettingsPath = "$.settings";
const juce::String kInvalid = "invalid_setting";
const juce::String kUnknown = "unknown_setting";

// The error target and revision every failure of one patch carries.
struct PatchErrors
{
    // Refers to the caller's object, so the const methods can still fill it, and a PatchErrors
    // must not outlive the call it was made for.
    ErrorInfo& error;
    std::int64_t observedRevision;

    bool fail (const juce::String& code, const juce::String& path, const juce::String& message) const
    {
        // Readers hand this result on as their own failure, so they depend on setError returning
        // false.
        return setError (error, code, path, message, observedRevision);
    }
    bool invalid (const juce::String& path, const juce::String& message) const
    {
        return fail (kInvalid, path, message);
    }
};

// Only integer values are taken: 5.0, "5" and true fail the type test. out is already overwritten
// when the range test fails, so callers pass a local and copy it on success.
bool readInteger (const juce::var& value, std::int64_t minimum, std::int64_t maximum, std::int64_t& out)
{
    if (!value.isInt () && !value.isInt64 ())
        return false;
    out = static_cast<juce::int64> (value);
    return out >= minimum && out <= maximum;
}

// The limit counts characters, not bytes, and an empty string passes. A string that is too long
// still lands in out, so callers read into a temporary.
bool readBoundedString (const juce::var& value, int maxLength, juce::String& out)
{
    if (!value.isString ())
        return false;
    out = value.toString ();
    return out.length () <= maxLength;
}

// Stores the position of the match, so with "zh" and "en" the text "en" gives 1. It reports no
// error itself; the caller adds one.
bool applyChoice (const juce::var& value, const char* first, const char* second, int& target)
{
    if (!value.isString ())
        return false;
    const auto text = value.toString ();
    if (text != first && text != second)
        return false;
    target = text == first ? 0 : 1;
    return true;
}

bool applyNumbering (const juce::var& value, juce::String& target, const juce::String& path, const PatchErrors& e)
{
    // Read into a local so that a bounded string that is neither choice never reaches target.
    juce::String text;
    if (!expectString (value, text, path, e.error, e.observedRevision))
        return false;
    if (text != "original" && text != "renumber")
        return e.invalid (path, "Numbering must be original or renumber");
    target = text;
    return true;
}

bool applyRenderRange (const juce::var& value, std::optional<SampleRange>& target, const PatchErrors& e)
{
    const juce::String path = kSettingsPath + ".renderRange";
    // JSON null arrives as a void var and clears the range, unlike a patch without renderRange,
    // which keeps the old one.
    if (value.isVoid ())
    {
        target.reset ();
        return true;
    }
    auto* object = value.getDynamicObject ();
    if (object == nullptr)
        return e.invalid (path, "Expected range object or null");

    // Names are checked before either value is read, so a misspelt endSample is reported as
    // unknown and not as a bad sample.
    for (const auto& member : object->getProperties ())
    {
        const auto name = member.name.toString ();
        if (name != "startSample" && name != "endSample")
            return e.fail (kUnknown, path + "." + name, "Unknown range field");
    }
    SampleRange range;
    // A missing field reads as a void var, which parseSampleString refuses as not a string, so
    // both ends are required.
    if (!parseSampleString (object->getProperty ("startSample"), range.startSample, path + ".startSample", e.error,
                            e.observedRevision) ||
        !parseSampleString (object->getProperty ("endSample"), range.endSample, path + ".endSample", e.error,
                            e.observedRevision))
        return false;
    target = range;
    return true;
}

bool applyCueEditMember (CueEdit& edit, const juce::String& name, const juce::var& value, const juce::String& path,
                         const PatchErrors& e)
{
    const auto memberPath = path + "." + name;
    if (name == "barId" || name == "kind" || name == "pointId" || name == "endPointId")
    {
        juce::String text;
        // kind shares the ID rule here; its permitted words are tested in applyCueEdits once the
        // whole edit is read.
        if (!readBoundedString (value, kMaxCueEditIdLength, text) || text.isEmpty ())
            return e.invalid (memberPath, "Expected nonempty bounded ID");
        auto& target = name == "barId"     ? edit.barId
                       : name == "kind"    ? edit.kind
                       : name == "pointId" ? edit.pointId
                                           : edit.endPointId;
        target = text;
        return true;
    }
    if (name == "rateStep")
    {
        std::int64_t step = 0;
        if (!readInteger (value, -1, 5, step))
            return e.invalid (memberPath, "Expected rate step -1 through 5");
        edit.rateStep = static_cast<int> (step);
        return true;
    }
    if (name == "mute")
    {
        if (!value.isBool ())
            return e.invalid (memberPath, "Expected boolean");
        edit.mute = static_cast<bool> (value);
        return true;
    }
    return e.fail (kUnknown, memberPath, "Unknown cue edit field");
}

bool applyCueEdits (const juce::var& value, std::vector<CueEdit>& target, const PatchErrors& e)
{
    const juce::String path = kSettingsPath + ".cueEdits";
    const auto* elements = value.getArray ();
    // getArray gives null for anything but an array. The cap is tested before the reserve below,
    // which keeps that allocation bounded.
    if (elements == nullptr || elements->size () > kMaxCueEdits)
        return e.invalid (path, "Expected a bounded cue edit array");

    // The new list is built aside and replaces the old one whole: a bad element leaves target
    // untouched, and an empty array clears all edits.
    std::vector<CueEdit> edits;
    edits.reserve (static_cast<size_t> (elements->size ()));
    std::set<juce::String> seen;
    for (const auto& element : *elements)
    {
        auto* object = element.getDynamicObject ();
        if (object == nullptr)
            return e.invalid (path, "Cue edit must be an object");
        CueEdit edit;
        for (const auto& member : object->getProperties ())
            if (!applyCueEditMember (edit, member.name.toString (), member.value, path, e))
                return false;
        // Must follow the member loop, since barId and kind can come in any order.
        if (edit.barId.isEmpty () || (edit.kind != "bar" && edit.kind != "tempo" && edit.kind != "meter"))
            return e.invalid (path, "Cue edit requires barId and a supported kind");
        // A bar can have one edit of each kind: m1 with tempo and m1 with meter both pass, a
        // second m1 with tempo is refused. kind is known to hold no newline by now, so two
        // different pairs cannot share a key.
        if (!seen.insert (edit.barId + "\n" + edit.kind).second)
            return e.invalid (path, "Duplicate cue edit");
        edits.push_back (std::move (edit));
    }
    target = std::move (edits);
    return true;
}

bool applyDesktopMember (DesktopSettings& desktop, const juce::String& name, const juce::var& value,
                         const juce::String& path, const PatchErrors& e)
{
    const auto memberPath = path + "." + name;
    if (name == "startEnabled" || name == "endEnabled")
    {
        if (!value.isBool ())
            return e.invalid (memberPath, "Expected boolean");
        (name == "startEnabled" ? desktop.startEnabled : desktop.endEnabled) = static_cast<bool> (value);
        return true;
    }
    if (name == "startBar" || name == "endBar")
    {
        std::int64_t bar = 0;
        // A start bar can be 0, an end bar begins at 1. Whether the end lies inside the timeline
        // is left to checkEndBar.
        if (!readInteger (value, name == "startBar" ? 0 : 1, kMaxProjectBar, bar))
            return e.invalid (memberPath, "Expected a supported project bar");
        (name == "startBar" ? desktop.startBar : desktop.endBar) = static_cast<int> (bar);
        return true;
    }
    return e.fail (kUnknown, memberPath, "Unknown desktop setting");
}

bool applyDesktop (const juce::var& value, std::optional<DesktopSettings>& target, const PatchErrors& e)
{
    const juce::String path = kSettingsPath + ".desktop";
    auto* object = value.getDynamicObject ();
    if (object == nullptr)
        return e.invalid (path, "Expected desktop settings object");

    // Starts from the settings already present, so a patch with only endBar keeps the other
    // fields. A failure below leaves target as it was.
    auto desktop = target.value_or (DesktopSettings{});
    for (const auto& member : object->getProperties ())
        if (!applyDesktopMember (desktop, member.name.toString (), member.value, path, e))
            return false;
    // Compared on the finished result, so moving bars 5 to 10 up to 20 to 30 works whichever
    // member comes first. Equal bars pass.
    if (desktop.startEnabled && desktop.endEnabled && desktop.startBar > desktop.endBar)
        return e.invalid (path, "End bar precedes custom start");
    target = desktop;
    return true;
}

bool applyMember (AutomationSettings& s, const juce::String& name, const juce::var& value, const PatchErrors& e)
{
    const auto path = kSettingsPath + "." + name;
    auto& error = e.error;
    const auto revision = e.observedRevision;

    if (name == "announceBars")
        return expectBool (value, s.announceBars, path, error, revision);
    if (name == "cardinal")
        return expectBool (value, s.cardinal, path, error, revision);
    if (name == "announceTempo")
        return expectBool (value, s.announceTempo, path, error, revision);
    if (name == "announceTimeSignature")
        return expectBool (value, s.announceTimeSignature, path, error, revision);
    if (name == "rateStep")
        return expectIntInRange (value, s.rateStep, -1, 5, path, error, revision);
    if (name == "startNumber")
        return expectIntInRange (value, s.startNumber, 1, 1000000, path, error, revision);
    if (name == "outputSampleRate")
        return expectIntInRange (value, s.outputSampleRate, 1, 384000, path, error, revision);
    // Wider than the desktop renderer takes: a depth of 32 is stored here and refused later by
    // checkSupported.
    if (name == "bitDepth")
        return expectIntInRange (value, s.bitDepth, 1, 64, path, error, revision);
    if (name == "channels")
        return expectIntInRange (value, s.channels, 1, 64, path, error, revision);
    if (name == "voicePackId")
        return expectString (value, s.voicePackId, path, error, revision);
    if (name == "voicePackVersion")
        return expectString (value, s.voicePackVersion, path, error, revision);
    // The right side of || runs only when applyChoice fails; it fills in the error and passes on
    // the false.
    if (name == "language")
        return applyChoice (value, "zh", "en", s.language) || e.invalid (path, "Language must be zh or en");
    if (name == "readingMode")
        return applyChoice (value, "concise", "military", s.readingMode) ||
               e.invalid (path, "Reading mode must be concise or military");
    if (name == "numbering")
        return applyNumbering (value, s.numbering, path, e);
    if (name == "renderRange")
        return applyRenderRange (value, s.renderRange, e);
    if (name == "cueEdits")
        return applyCueEdits (value, s.cueEdits, e);
    if (name == "desktop")
        return applyDesktop (value, s.desktop, e);
    // An unmatched name fails the patch instead of being skipped, so a misspelt setting does not
    // go unnoticed.
    return e.fail (kUnknown, path, "Unknown setting");
}
} // namespace

// Members are written straight into settings in patch order. If the third one fails, the first two
// are already changed, so a caller that needs all or nothing must pass a copy. An empty object
// succeeds and changes nothing.
bool applySettingsPatch (AutomationSettings& settings, const juce::var& patch, ErrorInfo& error,
                         std::int64_t observedRevision)
{
    const PatchErrors errors{error, observedRevision};
    auto* object = patch.getDynamicObject ();
    if (object == nullptr)
        return errors.invalid (kSettingsPath, "Settings patch must be an object");

    for (const auto& member : object->getProperties ())
        if (!applyMember (settings, member.name.toString (), member.value, errors))
            return false;
    return true;
}

bool expectBool (const juce::var& value, bool& target, const juce::String& path, ErrorInfo& error,
                 std::int64_t observedRevision)
{
    if (!value.isBool ())
        return setError (error, kInvalid, path, "Expected boolean", observedRevision);
    target = static_cast<bool> (value);
    return true;
}

// The bounds must themselves fit in an int, because the value is narrowed after the check. target
// changes only on success.
bool expectIntInRange (const juce::var& value, int& target, std::int64_t minimum, std::int64_t maximum,
                       const juce::String& path, ErrorInfo& error, std::int64_t observedRevision)
{
    std::int64_t number = 0;
    if (!readInteger (value, minimum, maximum, number))
        return setError (error, kInvalid, path, "Expected integer in supported range", observedRevision);
    target = static_cast<int> (number);
    return true;
}

bool expectString (const juce::var& value, juce::String& target, const juce::String& path, ErrorInfo& error,
                   std::int64_t observedRevision)
{
    juce::String text;
    if (!readBoundedString (value, kMaxSettingLength, text))
        return setError (error, kInvalid, path, "Expected a bounded string", observedRevision);
    target = text;
    return true;
}

// Takes only the canonical spelling of an int64: "0", "-5" and "48000" pass, "+5", "-0" and "007"
// do not. target is written only after the last check.
bool parseSampleString (const juce::var& value, std::int64_t& target, const juce::String& path, ErrorInfo& error,
                        std::int64_t observedRevision)
{
    const PatchErrors e{error, observedRevision};
    if (!value.isString ())
        return e.invalid (path, "Samples must be decimal integer strings");

    const auto text = value.toString ();
    const auto* p = text.toRawUTF8 ();
    const auto bytes = text.getNumBytesAsUTF8 ();
    // Twenty digits without a sign also fit this bound; the overflow test below catches them.
    if (bytes < 1 || bytes > static_cast<size_t> (kMaxSampleStringBytes))
        return e.invalid (path, "Invalid int64 sample");

    const bool negative = p[0] == '-';
    const char* digits = negative ? p + 1 : p;
    // The first test stops a lone minus sign, the second leading zeros and "-0".
    if (*digits == 0 || (*digits == '0' && text != "0"))
        return e.invalid (path, "Sample must have canonical decimal spelling");
    for (const char* c = digits; *c != 0; ++c)
        if (*c < '0' || *c > '9')
            return e.invalid (path, "Invalid decimal sample");

    // The negative side reaches one further than the positive one.
    const std::uint64_t limit =
        static_cast<std::uint64_t> (std::numeric_limits<std::int64_t>::max ()) + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    for (const char* c = digits; *c != 0; ++c)
    {
        const auto digit = static_cast<std::uint64_t> (*c - '0');
        // Tested before multiplying, so magnitude never passes limit. For a positive number at
        // 922337203685477580, digit 7 gives a bound of 922337203685477580 and passes, while digit
        // 8 gives 922337203685477579 and fails; with a minus sign 8 still passes.
        if (magnitude > (limit - digit) / 10)
            return e.invalid (path, "Sample overflows int64");
        magnitude = magnitude * 10 + digit;
    }
    // Negated while unsigned, because the magnitude of the lowest int64, 9223372036854775808, does
    // not fit in a signed one.
    target = negative ? static_cast<std::int64_t> (0 - magnitude) : static_cast<std::int64_t> (magnitude);
    return true;
}

} // namespace quillbeat
