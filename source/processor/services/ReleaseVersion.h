#pragma once

#include <juce_core/juce_core.h>

// Version texts of the update feature ("v2.6", "2.6.0", "2.5.0-beta"): normalised and compared
// by major, minor and patch.
namespace quillbeat
{
// Trimmed, with every leading "v" or "V" (and the white space after it) removed.
juce::String normaliseVersion (const juce::String& version);

// Major, minor and patch from the first three "."-separated parts, each read as its leading
// integer (atoi-like, saturated to 32 bits); missing parts are 0. False only for an empty text.
bool parseVersionTriplet (const juce::String& version, int& major, int& minor, int& patch);

// 1 when a is newer than b, -1 when older, 0 when major, minor and patch are equal.
int compareVersions (const juce::String& a, const juce::String& b);
} // namespace quillbeat
