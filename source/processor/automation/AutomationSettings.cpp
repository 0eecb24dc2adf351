/*
 * Writes automation settings as JSON and derives their digest from that same JSON. Because
 * settingsDigest hashes what settingsToVar builds, a change to a member's name or form there can
 * change the digest of settings that are otherwise equal.
 */
#include "processor/automation/AutomationSettings.h"

#include "processor/automation/JsonDigest.h"
#include "processor/automation/JsonObject.h"

namespace quillbeat
{

namespace
{
juce::var cueEditToVar (const CueEdit& edit)
{
    JsonMembers members{{"barId", edit.barId}, {"kind", edit.kind}, {"mute", edit.mute}};
    // Unset optional members are left out rather than written as empty or null.
    if (edit.pointId.isNotEmpty ())
        members.emplace_back ("pointId", edit.pointId);
    if (edit.endPointId.isNotEmpty ())
        members.emplace_back ("endPointId", edit.endPointId);
    if (edit.rateStep.has_value ())
        members.emplace_back ("rateStep", *edit.rateStep);
    return makeJsonObject (members);
}

juce::var desktopToVar (const DesktopSettings& desktop)
{
    return makeJsonObject ({{"startEnabled", desktop.startEnabled},
                            {"startBar", desktop.startBar},
                            {"endEnabled", desktop.endEnabled},
                            {"endBar", desktop.endBar}});
}
} // namespace

juce::var renderRangeToVar (const SampleRange& range)
{
    // Sample positions are written as decimal text, since a reader that keeps JSON numbers as
    // doubles loses exactness above 9007199254740992.
    return makeJsonObject (
        {{"startSample", juce::String (range.startSample)}, {"endSample", juce::String (range.endSample)}});
}

juce::var settingsToVar (const AutomationSettings& s)
{
    juce::Array<juce::var> edits;
    for (const auto& edit : s.cueEdits)
        edits.add (cueEditToVar (edit));

    // Language and reading mode are stored as numbers: 0 gives "zh" and "concise", anything else
    // "en" and "military". A missing render range is still written, as null.
    JsonMembers members{
        {"announceBars", s.announceBars},
        {"voicePackId", s.voicePackId},
        {"voicePackVersion", s.voicePackVersion},
        {"language", s.language == 0 ? "zh" : "en"},
        {"readingMode", s.readingMode == 0 ? "concise" : "military"},
        {"cardinal", s.cardinal},
        {"rateStep", s.rateStep},
        {"numbering", s.numbering},
        {"startNumber", s.startNumber},
        {"renderRange", s.renderRange.has_value () ? renderRangeToVar (*s.renderRange) : juce::var ()},
        {"outputSampleRate", s.outputSampleRate},
        {"bitDepth", s.bitDepth},
        {"channels", s.channels},
        {"announceTempo", s.announceTempo},
        {"announceTimeSignature", s.announceTimeSignature},
        {"cueEdits", juce::var (edits)},
    };
    // Unlike renderRange, desktop is omitted altogether when unset, so its absence and its
    // presence give different objects to the digest.
    if (s.desktop.has_value ())
        members.emplace_back ("desktop", desktopToVar (*s.desktop));
    return makeJsonObject (members);
}

juce::String settingsDigest (const AutomationSettings& settings)
{
    return computeSettingsDigest (settingsToVar (settings));
}

} // namespace quillbeat
