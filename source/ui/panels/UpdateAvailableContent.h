#pragma once

#include "ui/look/PluginDraggableDialogContent.h"
#include "ui/look/ThemePalette.h"

#include <functional>

// The update dialog's content: the title "Update Available", the versions and release notes, and the
// buttons "Skip This Version", "Later" and "Download Now" in one row. A button reports its choice once;
// a dialog dismissed with Escape reports nothing.
namespace quillbeat
{
enum UpdateDialogChoice : int
{
    kUpdateChoiceSkipVersion = 0,
    kUpdateChoiceDownloadNow = 1,
    kUpdateChoiceLater = 2,
};

class UpdateAvailableContent final : public PluginDraggableDialogContent
{
public:
    UpdateAvailableContent (const ThemePalette& palette, float scale, const juce::String& message,
                            std::function<void (int choice)> onResult);
    ~UpdateAvailableContent () override;

    // Reports the choice once, unless the dialog was silenced.
    void finish (int choice);

    void paint (juce::Graphics&) override;
    void resized () override;

    juce::TextEditor& getNotesEditor () { return notesEditor; }
    juce::TextButton& getSkipButton () { return skipButton; }
    juce::TextButton& getLaterButton () { return laterButton; }
    juce::TextButton& getDownloadButton () { return downloadButton; }

    // The release notes keep their size whatever the scale.
    static constexpr float kNotesFontHeight = 12.5f;

private:
    ThemePalette palette;
    float uiScale;
    juce::String message;
    std::function<void (int)> onResult;
    juce::TextEditor notesEditor;
    juce::TextButton skipButton, laterButton, downloadButton;
};
} // namespace quillbeat
