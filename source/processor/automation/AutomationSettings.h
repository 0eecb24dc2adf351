#pragma once

// The settings a versioned document holds, their JSON form (which is itself a valid patch) and their
// digest, the fingerprint that tells a real change from a write of the same values.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillbeat
{

struct SampleRange
{
    std::int64_t startSample = 0;
    std::int64_t endSample = 0;

    bool operator== (const SampleRange&) const = default;
};

struct CueEdit
{
    juce::String barId;
    juce::String kind = "bar"; // "bar", "tempo" or "meter"
    juce::String pointId;      // empty = none
    juce::String endPointId;   // empty = none
    std::optional<int> rateStep;
    bool mute = false;

    bool operator== (const CueEdit&) const = default;
};

// The custom start and end bar of the desktop editor.
struct DesktopSettings
{
    bool startEnabled = false;
    bool endEnabled = false;
    int startBar = 1;
    int endBar = 1;

    bool operator== (const DesktopSettings&) const = default;
};

struct AutomationSettings
{
    bool announceBars = true;
    juce::String voicePackId = "builtin.male";
    juce::String voicePackVersion = "2";
    int language = 0;    // 0 Chinese, any other value English
    int readingMode = 0; // 0 concise, any other value military
    bool cardinal = true;
    int rateStep = -1;
    juce::String numbering = "original";
    int startNumber = 1;
    std::optional<SampleRange> renderRange;
    int outputSampleRate = 48000;
    int bitDepth = 16;
    int channels = 1;
    bool announceTempo = false;
    bool announceTimeSignature = false;
    std::vector<CueEdit> cueEdits;
    std::optional<DesktopSettings> desktop;

    bool operator== (const AutomationSettings&) const = default;
};

// Samples are decimal strings: a JSON number cannot carry every int64 exactly.
juce::var renderRangeToVar (const SampleRange& range);

// Keys in a fixed order; the digest hashes exactly this object's single-line text.
juce::var settingsToVar (const AutomationSettings& settings);

// 64 lowercase hexadecimal digits.
juce::String settingsDigest (const AutomationSettings& settings);

} // namespace quillbeat
