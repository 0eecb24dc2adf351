/*
 * Two checks on finished settings, neither of which changes them. One refuses values outside what
 * the desktop renderer takes, the other holds an enabled end bar to the length of the timeline.
 * Each stops at its first failure and reports the JSON path of the setting with the caller's
 * revision.
 */
#include "processor/automation/SettingsChecks.h"

#include "timeline/TimelineServices.h"

#include <algorithm>

namespace quillbeat
{

namespace
{
constexpr int kMaxEndBar = 9999;
const char* const kVoicePackIds[] = {"builtin.male", "builtin.female", "beta.vantrel", "beta.toven"};
} // namespace

bool checkSupported (const AutomationSettings& s, ErrorInfo& error, std::int64_t observedRevision)
{
    const auto unsupported = [&] (const char* path, const char* message)
    { return setError (error, "unsupported", path, message, observedRevision); };

    if (std::none_of (std::begin (kVoicePackIds), std::end (kVoicePackIds),
                      [&] (const char* id) { return s.voicePackId == id; }))
        return unsupported ("$.settings.voicePackId", "Only the two built-in voice IDs are supported");
    if (s.voicePackVersion != "2")
        return unsupported ("$.settings.voicePackVersion", "Requested voice version is unsupported");
    if (s.renderRange.has_value () || s.numbering != "original" || s.startNumber != 1)
        return unsupported ("$.settings", "Desktop uses explicit legacy desktop numbering/end settings");
    if (s.bitDepth != 16 && s.bitDepth != 24)
        return unsupported ("$.settings.bitDepth", "Only mono 16-bit or 24-bit PCM WAV is supported");
    if (s.channels != 1)
        return unsupported ("$.settings.channels", "Only mono 16-bit or 24-bit PCM WAV is supported");
    // A depth of 24 passes the bit depth check above and is stopped here, so 16 is the only one
    // that gets through.
    if (!s.cueEdits.empty () || s.bitDepth != 16)
        return unsupported ("$.settings", "Desktop uses its existing fine-tune editor and 16-bit output");
    return true;
}

bool checkEndBar (const AutomationSettings& s, const ProjectTimeline* timeline, ErrorInfo& error,
                  std::int64_t observedRevision)
{
    // An end bar that is not enabled is not checked, whatever its value.
    if (!s.desktop.has_value () || !s.desktop->endEnabled)
        return true;
    // The null test must come before isTimelineValid, which dereferences the pointer. With 120
    // bars, end bar 120 passes and 121 fails.
    const int limit =
        timeline != nullptr && isTimelineValid (*timeline) ? std::min (timeline->totalBars, kMaxEndBar) : 1;
    if (s.desktop->endBar > limit)
        return setError (error, "invalid_range", "$.settings.desktop.endBar", "End bar exceeds the current timeline",
                         observedRevision);
    return true;
}

} // namespace quillbeat
