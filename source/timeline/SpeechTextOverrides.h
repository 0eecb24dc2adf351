#pragma once

// Turns the words a user typed for a bar's number cue into the speech atom ids that voice them.

#include "timeline/CueEvent.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillbeat
{

struct AtomOverrideResult
{
    std::vector<juce::String> atomIds; // meaningful only when accepted
    bool accepted = false;             // valid, and sounds different from the planned reading
};

// n is the bar's spoken number. Refusals set message to the "Unrecognized cue text" UI text; a text that is
// empty or says what the bar says anyway is not accepted and leaves message empty. Numbers too large to
// be a bar number (more than nine digits) are refused.
AtomOverrideResult overrideTextToAtoms (const juce::String& text, int32_t n, BarReadingMode readingMode,
                                        AnnouncementLanguage language, bool cardinal, juce::String& message);

// '0' to '9' for the Chinese digits 零 to 九 and the ASCII digits; nothing for any other character.
std::optional<juce::juce_wchar> parseDigitCharacter (const juce::String& character);

} // namespace quillbeat
