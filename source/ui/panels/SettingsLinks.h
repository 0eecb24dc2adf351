#pragma once

#include "processor/services/ServiceSettings.h"

#include <juce_core/juce_core.h>

// The addresses the Settings page links to. The environment may replace the licence agreement's
// address, but only with a plain https address: a file, a custom handler or anything a browser would
// read otherwise opens the built-in page instead.
namespace quillbeat
{
inline constexpr const char* kLicenceAgreementUrlVariable = "QUILLBEAT_EULA_URL";

// "https://" (any case), then a host of letters, digits, hyphens and dots with an optional port of
// digits, then nothing or a path, query or fragment; no white space, control character or backslash.
bool isAbsoluteHttpsUrl (const juce::String& text);

// The trimmed override when it is an absolute https URL, else the built-in page.
juce::String licenceAgreementAddress (const ServiceSettings& settings, const juce::String& override);
// The same with the override read from QUILLBEAT_EULA_URL.
juce::String licenceAgreementAddress (const ServiceSettings& settings);
} // namespace quillbeat
