/*
 * Turns small JSON patches into settings through applySettingsPatch, then hands those settings to
 * checkSupported and checkEndBar and compares the verdict and the error they fill in. A value must
 * therefore pass the patch's own range rules before either check sees it, and a patch refused on
 * the way is reported as a failure in its own right. The end bar tests also supply a timeline,
 * which may be null, default-constructed, built by a fixture or filled by hand.
 */
#include "processor/automation/SettingsChecks.h"
#include "processor/automation/SettingsPatch.h"

#include "support/SongFixtures.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
constexpr std::int64_t kObserved = 5;

// Starts from default settings, so a case differs from the defaults only by its patch. ADD_FAILURE
// is not fatal: after a refused patch the caller still receives whatever was applied and goes on
// to its check.
AutomationSettings patched (const char* patch)
{
    AutomationSettings settings;
    ErrorInfo error;
    if (!applySettingsPatch (settings, juce::JSON::parse (patch), error, kObserved))
        ADD_FAILURE () << patch << ": " << error.message;
    return settings;
}
} // namespace

TEST (SettingsChecks, RefusesWhatTheDesktopRendererCannotProduceInOrder)
{
    // Rows with two faults pin the order of the checks, since only the first is reported: voice
    // ID, voice version, the numbering and range group, bit depth, then channels. Bit depth 24
    // gets past the PCM rule, which admits 16 and 24, and is refused only by the later 16-bit
    // output rule, hence its path of "$.settings".
    const struct
    {
        const char* patch;
        const char* path; // empty: supported
        const char* message;
    } cases[] = {
        {R"({})", "", ""},
        {R"({"voicePackId": "builtin.female"})", "", ""},
        {R"({"voicePackId": "beta.vantrel"})", "", ""},
        {R"({"voicePackId": "beta.toven"})", "", ""},
        {R"({"outputSampleRate": 1, "rateStep": 5, "language": "en"})", "", ""},
        {R"({"voicePackId": "builtin.robot"})", "$.settings.voicePackId",
         "Only the two built-in voice IDs are supported"},
        {R"({"voicePackId": "Builtin.male"})", "$.settings.voicePackId",
         "Only the two built-in voice IDs are supported"},
        {R"({"voicePackId": "builtin.robot", "voicePackVersion": "1"})", "$.settings.voicePackId",
         "Only the two built-in voice IDs are supported"},
        {R"({"voicePackVersion": "1", "numbering": "renumber"})", "$.settings.voicePackVersion",
         "Requested voice version is unsupported"},
        {R"({"numbering": "renumber"})", "$.settings", "Desktop uses explicit legacy desktop numbering/end settings"},
        {R"({"startNumber": 2})", "$.settings", "Desktop uses explicit legacy desktop numbering/end settings"},
        {R"({"renderRange": {"startSample": "0", "endSample": "1"}, "bitDepth": 8})", "$.settings",
         "Desktop uses explicit legacy desktop numbering/end settings"},
        {R"({"bitDepth": 8})", "$.settings.bitDepth", "Only mono 16-bit or 24-bit PCM WAV is supported"},
        {R"({"bitDepth": 8, "channels": 2})", "$.settings.bitDepth", "Only mono 16-bit or 24-bit PCM WAV is supported"},
        {R"({"channels": 2})", "$.settings.channels", "Only mono 16-bit or 24-bit PCM WAV is supported"},
        {R"({"bitDepth": 24})", "$.settings", "Desktop uses its existing fine-tune editor and 16-bit output"},
        {R"({"cueEdits": [{"barId": "4"}]})", "$.settings",
         "Desktop uses its existing fine-tune editor and 16-bit output"},
    };
    for (const auto& c : cases)
    {
        ErrorInfo error;
        const bool supported = checkSupported (patched (c.patch), error, kObserved);
        // An empty path has the terminator as its first character, so the right side is true
        // exactly for the supported rows.
        EXPECT_EQ (supported, *c.path == 0) << c.patch;
        if (supported)
            continue;
        EXPECT_EQ (error.code, "unsupported") << c.patch;
        EXPECT_EQ (error.path, c.path) << c.patch;
        EXPECT_EQ (error.message, c.message) << c.patch;
        EXPECT_FALSE (error.retryable);
        EXPECT_EQ (error.observedDocumentRevision, kObserved);
    }
}

TEST (SettingsChecks, EndBarMustLieInsideTheTimeline)
{
    const auto song = makeSong ("checks-32-bars", {{1, 4, 4, 120.0}}, 32, 48000.0);
    // The rows for bars 32 and 33 sit on either side of this count, so the test stops here if the
    // fixture yields another length.
    ASSERT_EQ (song.totalBars, 32);
    const ProjectTimeline invalid;

    const struct
    {
        const char* name;
        const char* patch;
        // Null stands for no timeline. The limit then falls to bar 1, so end 1 passes and end 2
        // does not; the default-constructed timeline refuses end 2 as well.
        const ProjectTimeline* timeline;
        bool passes;
    } cases[] = {
        {"no desktop section", R"({})", nullptr, true},
        {"end disabled, any bar", R"({"desktop": {"endBar": 9999}})", nullptr, true},
        {"end 32 of 32", R"({"desktop": {"endEnabled": true, "endBar": 32}})", &song, true},
        {"end 33 of 32", R"({"desktop": {"endEnabled": true, "endBar": 33}})", &song, false},
        {"no timeline, end 1", R"({"desktop": {"endEnabled": true, "endBar": 1}})", nullptr, true},
        {"no timeline, end 2", R"({"desktop": {"endEnabled": true, "endBar": 2}})", nullptr, false},
        {"invalid timeline, end 2", R"({"desktop": {"endEnabled": true, "endBar": 2}})", &invalid, false},
        {"start beyond timeline", R"({"desktop": {"startEnabled": true, "startBar": 50}})", &song, true},
    };
    for (const auto& c : cases)
    {
        ErrorInfo error;
        EXPECT_EQ (checkEndBar (patched (c.patch), c.timeline, error, kObserved), c.passes) << c.name;
        if (c.passes)
            continue;
        EXPECT_EQ (error.code, "invalid_range") << c.name;
        EXPECT_EQ (error.path, "$.settings.desktop.endBar") << c.name;
        EXPECT_EQ (error.message, "End bar exceeds the current timeline") << c.name;
        EXPECT_FALSE (error.retryable);
    }
}

TEST (SettingsChecks, EndBarLimitIsCappedAtTheLargestProjectBar)
{
    // The timeline has 20000 bars, yet 9999 passes and 10000 fails, so the cap decides and not the
    // bar count. The pass also shows that these three fields are enough for the timeline to count,
    // because an invalid one already refuses end 2.
    ProjectTimeline huge;
    huge.sampleRate = 48000.0;
    huge.totalSamples = 1;
    huge.totalBars = 20000;
    auto settings = patched (R"({"desktop": {"endEnabled": true, "endBar": 9999}})");
    ErrorInfo error;
    EXPECT_TRUE (checkEndBar (settings, &huge, error, kObserved));
    // A bar beyond the patch's range can only come from a record built in code.
    settings.desktop->endBar = 10000;
    EXPECT_FALSE (checkEndBar (settings, &huge, error, kObserved));
}
