#pragma once

#include "common/UiLanguage.h"

#include <juce_core/juce_core.h>

#include <atomic>

// The few settings that belong to the user rather than to a project, kept in one small JSON
// file shared by every plug-in instance and the standalone program of that user.
namespace quillbeat
{
class UserPrefs
{
public:
    // The process-wide preferences, created and loaded from the file on first use (thread-safe).
    static UserPrefs& instance ();

    // Sets the fields to their defaults and loads the file again.
    static UserPrefs& reset ();

    // Writes all four fields to the file; a failure is ignored.
    void save ();

    // Reads the file into the fields; a missing or unparsable file leaves them as they are.
    void load ();

    // Each setter stores and saves only when the value differs from the stored one.
    void setUiLanguage (UiLanguage language);
    void setFineTuneGridMode (int gridMode);
    void setPreviewMetronome (bool enabled);
    void suppressMidiImportWarning ();

    // Read from any thread without a lock; written on the message thread.
    std::atomic<bool> suppressMidiTimelineImportWarning{false};
    std::atomic<UiLanguage> uiLanguage{kUiLanguageSystem};
    std::atomic<int> fineTuneGridMode{0};
    std::atomic<bool> previewMetronome{false};

private:
    UserPrefs ();
    void setDefaults ();
};

// <application data>/Quillbeat: the folder of everything this user's Quillbeat keeps.
juce::File userProductFolder ();

// <application data>/Quillbeat/user-prefs.json
juce::File userPrefsPath ();
} // namespace quillbeat
