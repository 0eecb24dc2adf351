#pragma once

#include "processor/services/ServiceSettings.h"

#include <juce_core/juce_core.h>

#include <optional>

// The release record that the release endpoints answer with, read into what the update dialog
// needs: the version, short plain notes and a download link the product can trust.
namespace quillbeat
{
struct UpdateInfo
{
    juce::String version;     // normalised; never empty in a parsed release
    juce::String notes;       // plain lines separated by "\n"; may be empty
    juce::String downloadUrl; // trusted Windows download, the product page, or empty
};

// Nothing unless the value is an object with a non-empty version.
std::optional<UpdateInfo> parseRelease (const juce::var& value, const ServiceSettings& settings = {});

// The Windows installer named by the record's Windows link, else by its general link; empty
// when neither is one.
juce::String pickWindowsDownloadUrl (const juce::var& record, const ServiceSettings& settings = {});

bool isWindowsInstallerUrl (const juce::String& url, const ServiceSettings& settings = {});

// "https://<makerDomain>/qb"
juce::String productPageUrl (const ServiceSettings& settings = {});

// The trimmed text of the name, or of the fallback name when that is empty. Strings, numbers
// and booleans have a text; objects, arrays and missing names read as empty.
juce::String readTrimmedProperty (const juce::var& record, const char* name, const char* fallbackName = nullptr);

// User notes when there are any, else the client section of "body" (or of "release_notes" when
// "body" is empty), as plain, truncated text.
juce::String extractReleaseNotes (const juce::var& record);
} // namespace quillbeat
