/*
 * Turns a project's settings, cue overrides and recorded timeline into a single line of JSON and
 * back. Reading narrows step by step: size, UTF-8, strict parse, object at the root, then
 * readRoot, which checks the recording's bounds before building a timeline. Single settings are
 * read leniently, with a fallback for each, and then clamped against that timeline, so the
 * recording has to be read before them. A refusal returns an error text; ok is set only at the end
 * of readRoot.
 */
#include "processor/ProjectStateJson.h"

#include "common/JsonReading.h"
#include "common/JsonWriter.h"
#include "common/StrictJson.h"
#include "processor/automation/JsonObject.h"
#include "timeline/TimelineServices.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace quillbeat
{
namespace
{
// The settings document takes no bar number above this.
constexpr std::int32_t kMaxProjectBar = 9999;
constexpr std::int32_t kFemaleVoice = 1;
constexpr std::int32_t kEnglish = 1;
// Voices are saved as index + 2 so that the old male/female values 0 and 1 stay readable.
constexpr std::int32_t kSavedVoiceOffset = 2;
constexpr std::int32_t kKnownVoices = 4;

bool isPresent (const juce::var& value)
{
    // A property that is missing from the object comes back from JUCE as a void var.
    return !value.isVoid () && !value.isUndefined () && !value.isMethod ();
}

// The framework's integer reading, with numbers beyond 32 bits held at the nearest end instead of
// wrapping; a value that reads as no number at all gives the fallback.
std::int32_t readInt (const juce::var& value, std::int32_t fallback)
{
    if (!isPresent (value))
        return fallback;
    // A saved 3000000000 becomes 2147483647 here.
    if (const auto whole = jsonInt64 (value))
        return static_cast<std::int32_t> (std::clamp<std::int64_t> (*whole, INT32_MIN, INT32_MAX));
    // Reached only when jsonInt64 gave nothing, so just the sign decides which end is taken.
    if (const auto real = jsonDouble (value))
        return *real < 0.0 ? INT32_MIN : INT32_MAX;
    return fallback;
}

bool readBool (const juce::var& value, bool fallback)
{
    // The fallback is for a missing value only; a present value of another type is left to
    // jsonBool.
    return isPresent (value) ? jsonBool (value) : fallback;
}

std::int32_t clampRateStep (std::int32_t step)
{
    // The automatic step is a marker and not a rate, so it must pass unclamped.
    if (step == kAutomaticRateStep)
        return step;
    return std::clamp (step, kMinRateStep, kMaxRateStep);
}

std::int32_t savedVoice (std::int32_t index)
{
    // Indexes 0 to 3 are saved as 2 to 5, and any other index as 2. Only index 1 returns as itself
    // from the non-zero ones: it is saved as 3 and read as 1, while index 2 is saved as 4 and read
    // as 0.
    return index >= 0 && index < kKnownVoices ? index + kSavedVoiceOffset : kSavedVoiceOffset;
}

// 1 and 3 are the female voice (old and current form); the beta voices come back as the male one.
std::int32_t voiceFromSaved (std::int32_t saved)
{
    return saved == kFemaleVoice || saved == kFemaleVoice + kSavedVoiceOffset ? kFemaleVoice : 0;
}

juce::var writeRender (const GenerationSettings& s, bool fineTuneAutoOptimize)
{
    // The language override is written as true whatever the setting holds, so a reloaded project
    // keeps its saved language instead of following the UI language.
    const auto& bars = s.barCues;
    return makeJsonObject ({{"barReadingMode", s.barReadingMode},
                            {"announceBars", bars.announceBars},
                            {"useCardinalBarReading", bars.useCardinalBarReading},
                            {"useCustomStartBar", bars.useCustomStartBar},
                            {"customStartBar", bars.customStartBar},
                            {"useCustomEndBar", bars.useCustomEndBar},
                            {"customEndBar", bars.customEndBar},
                            {"announceTempoPreview", s.announceTempoPreview},
                            {"announceTimeSigPreview", s.announceTimeSigPreview},
                            {"announceRateStep", s.announceRateStep},
                            {"fineTuneAutoOptimize", fineTuneAutoOptimize},
                            {"speechVoicePack", savedVoice (s.speechVoicePack)},
                            {"announcementLanguageOverride", true},
                            {"announcementLanguage", s.announcementLanguage == kEnglish ? kEnglish : 0}});
}

GenerationSettings readRender (const juce::DynamicObject& render, std::int32_t uiLanguage)
{
    const auto get = [&render] (const char* key) { return render.getProperty (key); };
    GenerationSettings s = loadDefaultRenderSettings (uiLanguage);
    auto& bars = s.barCues;
    s.barReadingMode = readInt (get ("barReadingMode"), 0);
    bars.announceBars = readBool (get ("announceBars"), false);
    bars.useCardinalBarReading = readBool (get ("useCardinalBarReading"), false);
    bars.useCustomStartBar = readBool (get ("useCustomStartBar"), false);
    bars.customStartBar = readInt (get ("customStartBar"), 0);
    bars.useCustomEndBar = readBool (get ("useCustomEndBar"), false);
    bars.customEndBar = std::max (readInt (get ("customEndBar"), 1), 1);
    // The fallbacks here differ from the defaults: a render object without these two keys switches
    // the previews off, whereas a state with no render object leaves them on.
    s.announceTempoPreview = readBool (get ("announceTempoPreview"), false);
    s.announceTimeSigPreview = readBool (get ("announceTimeSigPreview"), false);
    s.announceRateStep = clampRateStep (readInt (get ("announceRateStep"), kAutomaticRateStep));
    s.speechVoicePack = voiceFromSaved (readInt (get ("speechVoicePack"), 0));

    const auto language = get ("announcementLanguage");
    // A state without the flag counts as overridden if it names a language.
    s.announcementLanguageOverride = readBool (get ("announcementLanguageOverride"), isPresent (language));
    // The saved language is used only with the override on; 1 stays 1 and other values become 0.
    // With the flag saved as false, the UI language wins even if a language is present.
    s.announcementLanguage = s.announcementLanguageOverride && isPresent (language)
                                 ? (readInt (language, 0) == kEnglish ? kEnglish : 0)
                                 : uiLanguage;
    return s;
}

std::int64_t arraySize (const juce::var& object, const char* key)
{
    // A missing key or a value that is not an array counts as 0 entries and so passes the size
    // limits.
    const auto* array = object.getProperty (key, {}).getArray ();
    return array == nullptr ? 0 : array->size ();
}

// The restored timeline's own bounds, checked before the reader builds anything from it: a value past
// them refuses the whole state rather than loading it without its timeline.
bool recordingWithinLimits (const juce::var& recording)
{
    if (recording.getDynamicObject () == nullptr)
        return true; // the reader restores nothing from it
    if (arraySize (recording, "tempoChanges") > kMaxRestoredChanges ||
        arraySize (recording, "timeSigChanges") > kMaxRestoredChanges ||
        arraySize (recording, "barSampleMap") > kMaxRestoredBars)
        return false;
    const auto rate = jsonDouble (recording.getProperty ("sampleRate", {}));
    const auto bars = jsonInt64 (recording.getProperty ("totalBars", {}));
    const auto samples = jsonInt64 (recording.getProperty ("totalSamples", {}));
    // All three numbers must be readable, so a recording object without totalBars is refused. Only
    // the upper ends are tested here.
    return rate && *rate <= kMaxRestoredSampleRate && bars && *bars <= kMaxRestoredBars && samples &&
           *samples <= kMaxRestoredSamples;
}

bool anyEdits (const std::vector<BarCueOverride>& overrides)
{
    // Entries that carry no edits do not count.
    return std::any_of (overrides.begin (), overrides.end (), [] (const BarCueOverride& o) { return o.hasEdits (); });
}

ProjectStateReading refused (const juce::String& why)
{
    ProjectStateReading reading;
    reading.error = why;
    return reading;
}

ProjectStateReading readRoot (const juce::DynamicObject& root, std::int32_t uiLanguage)
{
    const auto get = [&root] (const char* key) { return root.getProperty (key); };
    ProjectStateReading reading;
    auto& state = reading.state;

    const auto recording = get ("recording");
    if (!recordingWithinLimits (recording))
        return refused ("the recording is beyond the limits of a restored timeline");
    if (root.hasProperty ("recording"))
    {
        // A recording within the limits that the reader still finds invalid does not refuse the
        // state; loading goes on without a timeline.
        bool valid = false;
        auto timeline = readRecordedTimeline (recording, valid);
        if (valid)
            state.recording = std::move (timeline);
    }

    const auto* render = get ("render").getDynamicObject ();
    state.render = render != nullptr ? readRender (*render, uiLanguage) : loadDefaultRenderSettings (uiLanguage);
    // The timeline is passed in because its bar count limits a custom end bar.
    state.render = clampLoadedRenderSettings (state.render, state.recording ? &*state.recording : nullptr);

    // Overrides belong to the timeline they were made on: without one they are dropped.
    if (root.hasProperty ("cueOverrides") && state.recording)
        state.cueOverrides = readCueOverrides (get ("cueOverrides"));
    // Worked out afresh, not taken from the saved flag: it is on only with the automatic rate step
    // and no edited override.
    state.fineTuneAutoOptimize = state.render.announceRateStep == kAutomaticRateStep && !anyEdits (state.cueOverrides);

    // A missing or negative slot becomes 0, the value that writeProjectState leaves out.
    state.cueSlotId = std::max (readInt (get ("cueSlotId"), 0), 0);
    state.outputWav = isPresent (get ("outputWav")) ? get ("outputWav").toString () : juce::String ();
    state.outputMaxProjectBar = readInt (get ("outputMaxProjectBar"), 0);
    if (const auto owner = get (kCueSlotOwnerKey); owner.isString ())
        state.cueSlotOwner = owner.toString ();
    reading.ok = true;
    return reading;
}
} // namespace

GenerationSettings loadDefaultRenderSettings (std::int32_t uiLanguage)
{
    // Serves a state without a render object and is also the starting point of readRender. The
    // language follows the UI because the override is off.
    GenerationSettings s;
    s.barReadingMode = 0;
    s.barCues = BarCueSettings{};
    s.barCues.useCardinalBarReading = false;
    s.announceTempoPreview = true;
    s.announceTimeSigPreview = true;
    s.speechVoicePack = 0;
    s.announcementLanguageOverride = false;
    s.announcementLanguage = uiLanguage;
    s.announceRateStep = kAutomaticRateStep;
    return s;
}

GenerationSettings clampLoadedRenderSettings (GenerationSettings s, const ProjectTimeline* timeline)
{
    auto& b = s.barCues;
    b.customStartBar = std::clamp (b.customStartBar, 0, kMaxProjectBar);
    const bool hasTimeline = timeline != nullptr && isTimelineValid (*timeline);
    // With a custom end bar and a valid timeline of 120 bars the limit is 120, and without a
    // timeline it is 1. With the custom end bar off, the stored number may go up to 9999.
    const auto endLimit =
        b.useCustomEndBar ? (hasTimeline ? std::min (timeline->totalBars, kMaxProjectBar) : 1) : kMaxProjectBar;
    b.customEndBar = std::clamp (b.customEndBar, 1, endLimit);
    // With a limit of 120, start 50 and end 20 become 50 and 50; start 200 and end 20 become 120
    // and 120. The end must be set first, since the start is then lowered to it.
    if (b.useCustomStartBar && b.useCustomEndBar && b.customEndBar < b.customStartBar)
    {
        // Raised to the start as the setters do; where the end may not go that far the start comes down.
        b.customEndBar = std::min (b.customStartBar, endLimit);
        b.customStartBar = std::min (b.customStartBar, b.customEndBar);
    }
    s.announceRateStep = clampRateStep (s.announceRateStep);
    return s;
}

juce::String writeProjectState (const SavedProjectState& state)
{
    JsonMembers members{{"render", writeRender (state.render, state.fineTuneAutoOptimize)}};
    // Empty or zero parts are left out, and the reader restores the same empty values from their
    // absence.
    if (!state.cueOverrides.empty ())
        members.emplace_back ("cueOverrides", writeCueOverrides (state.cueOverrides));
    // An invalid timeline is not saved. The overrides are dropped on the next load in that case,
    // as they need a recording.
    if (state.recording && isTimelineValid (*state.recording))
        members.emplace_back ("recording", writeRecordedTimeline (*state.recording));
    if (state.cueSlotId > 0)
        members.emplace_back ("cueSlotId", state.cueSlotId);
    if (state.outputWav.isNotEmpty ())
    {
        // The highest bar is saved only along with its output path; without a path it reads back
        // as 0.
        members.emplace_back ("outputWav", state.outputWav);
        members.emplace_back ("outputMaxProjectBar", state.outputMaxProjectBar);
    }
    // The owner only matters with a slot or an output to take back.
    if (state.cueSlotOwner.isNotEmpty () && (state.cueSlotId > 0 || state.outputWav.isNotEmpty ()))
        members.emplace_back (kCueSlotOwnerKey, state.cueSlotOwner);
    return toSingleLineJson (makeJsonObject (members));
}

ProjectStateReading readProjectState (const void* data, std::size_t size, std::int32_t uiLanguage)
{
    // Checked before any byte is looked at, so an oversized state costs no scan or parse.
    if (size > kMaxProjectStateBytes)
        return refused ("the state is larger than 64 MiB");
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    static constexpr std::uint8_t kUtf8Mark[] = {0xef, 0xbb, 0xbf};
    // A leading UTF-8 byte order mark is skipped because it is not part of the JSON text. The size
    // test comes first so that memcmp does not read past shorter data.
    if (size >= sizeof (kUtf8Mark) && std::memcmp (bytes, kUtf8Mark, sizeof (kUtf8Mark)) == 0)
    {
        bytes += sizeof (kUtf8Mark);
        size -= sizeof (kUtf8Mark);
    }
    if (!isWellFormedUtf8 (bytes, size))
        return refused ("the state is not UTF-8");
    // The strict reader: the framework's parser recurses without a bound and takes names it cannot hold.
    juce::var parsed;
    if (!parseStrictJson (reinterpret_cast<const char*> (bytes), size, parsed))
        return refused ("the state is not one JSON value of at most 64 levels");
    const auto* root = parsed.getDynamicObject ();
    // Valid JSON such as an array or a bare number ends here.
    if (root == nullptr)
        return refused ("the state is not a JSON object");
    return readRoot (*root, uiLanguage);
}

} // namespace quillbeat
