#pragma once

#include "ui/look/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The editor's Settings page: voices, the integer reading, the system facts, the update check, the
// issue report and the cue preview. It reads the session through its status poll and hands the update
// check, the report and the voice choices to the editor.
namespace quillbeat
{
class EditorSession;

class SettingsPanel : public juce::Component
{
public:
    explicit SettingsPanel (EditorSession& session);

    std::function<void ()> onCheckForUpdates;
    std::function<void (const juce::String&)> onSubmitFeedback;
    std::function<void (int voice)> onVoicePackSwitch;
    std::function<void (int voice)> onVoicePackSelect;

    // Also hand the callback on to the voice table.
    void setOnVoicePackSwitch (std::function<void (int)> callback);
    void setOnVoicePackSelect (std::function<void (int)> callback);

    // The scale (never below 0.75) of the page, its tables' rows and its fonts; lays out again.
    void setUiScale (float scale);
    void setTheme (int theme);
    // Re-reads the session; the editor calls it on every refresh while the page shows.
    void refreshStatus ();
    void updateTexts ();
    void applyLookAndFeelToChildren (juce::LookAndFeel* lookAndFeel);
    // Highlights the voice's row in the table, or none.
    void refreshVoicePackCatalog (std::optional<int> voice);

    float getUiScale () const { return uiScale; }
    const ThemePalette& getPalette () const { return palette; }
    std::optional<int> getHighlightedPack () const { return highlightedPack; }

    void paint (juce::Graphics&) override;

private:
    EditorSession& session;
    float uiScale = 1.0f;
    ThemePalette palette;
    std::optional<int> highlightedPack;
};
} // namespace quillbeat
