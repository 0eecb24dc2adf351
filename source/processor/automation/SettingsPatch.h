#pragma once

// The settings patch: a JSON object whose members each replace one setting, validated member by member.
// The first invalid member ends the patch with its error; members applied before it stay applied, so
// callers patch a working copy and throw it away on failure.

#include "processor/automation/AutomationSettings.h"
#include "processor/automation/ErrorInfo.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace quillbeat
{

bool applySettingsPatch (AutomationSettings& settings, const juce::var& patch, ErrorInfo& error,
                         std::int64_t observedRevision);

// The member validators: each stores the value into its target, or fills the error at the path.
bool expectBool (const juce::var& value, bool& target, const juce::String& path, ErrorInfo& error,
                 std::int64_t observedRevision);
// A JSON integer (never a fraction, a bool or a numeric string), range-checked before it is narrowed.
bool expectIntInRange (const juce::var& value, int& target, std::int64_t minimum, std::int64_t maximum,
                       const juce::String& path, ErrorInfo& error, std::int64_t observedRevision);
// A string of at most 128 code points.
bool expectString (const juce::var& value, juce::String& target, const juce::String& path, ErrorInfo& error,
                   std::int64_t observedRevision);

// One sample position as a canonical decimal string ("0", "-12"; never "-0", "007" or "+1").
bool parseSampleString (const juce::var& value, std::int64_t& target, const juce::String& path, ErrorInfo& error,
                        std::int64_t observedRevision);

} // namespace quillbeat
