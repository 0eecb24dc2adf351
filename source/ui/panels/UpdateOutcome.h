#pragma once

#include "processor/EditorSession.h"
#include "ui/look/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the user sees of a release check: the update dialog when a newer release exists, a message when
// the product is up to date or no release service answered, and what the dialog's buttons do. Every
// outcome is anchored on a component and dropped once that component is gone. Message thread only.
namespace quillbeat
{
// What a manual check carries to its outcome. Either callback may be empty.
struct UpdateCheckCaptures
{
    juce::Component::SafePointer<juce::Component> anchor;
    EditorSession* session = nullptr;
    ThemePalette palette;
    float scale = 1.0f;
    std::function<void (const UpdateInfo&)> onUpdateAvailable;
    std::function<void ()> onFinished;
};

// Asks every release endpoint; the answer is shown over the anchor (see showUpdateCheckOutcome).
void checkForUpdatesInteractive (juce::Component* anchor, EditorSession& session, const ThemePalette& palette,
                                 float scale, std::function<void (const UpdateInfo&)> onUpdateAvailable,
                                 std::function<void ()> onFinished);

// The check's callback for these captures: it posts the outcome to the message thread once more.
UpdateCallback postUpdateCheckOutcome (UpdateCheckCaptures captures);

// The update dialog (or onUpdateAvailable), "Software Update" or "Update Check Failed", then onFinished;
// nothing at all once the anchor is gone.
void showUpdateCheckOutcome (const UpdateCheckCaptures& captures, const UpdateCheckResult& result);

// Opens the update dialog over the anchor and returns at once.
void showUpdateAvailableDialog (juce::Component* anchor, const ThemePalette& palette, float scale,
                                EditorSession& session, const UpdateInfo& info);

// The trimmed download link when it passes the trusted-download test, else the product page.
juce::String downloadUrlOrProductPage (const UpdateInfo& info, const ServiceSettings& settings);

// Opens the download page with the desktop's handler; "Download Failed" over the anchor when none opens.
void openDownloadPage (const UpdateInfo& info, juce::Component* anchor, EditorSession& session,
                       const ThemePalette& palette, float scale);
} // namespace quillbeat
