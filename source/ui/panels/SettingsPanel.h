#pragma once

#include "processor/EditorSession.h"
#include "ui/look/ThemePalette.h"
#include "ui/panels/CuePreviewTable.h"
#include "ui/panels/VoicePackCatalogModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

// The window's Settings page: in one scrolling column the voice table, the integer reading, the system
// facts with the update button, the Report Issue form and the Debug Log switch with its cue preview;
// under it a fixed footer with the licence link, the rights line and the maker's mark. It writes one
// setting itself (the integer reading) and hands everything else to the window through its callbacks.
// Message thread only. Each control carries its member's name as its component id.
namespace quillbeat
{
// The cue preview's columns: bar, recorded tempo and meter, cue text.
inline constexpr int kCuePreviewBarColumn = 1;
inline constexpr int kCuePreviewRecordedColumn = 2;
inline constexpr int kCuePreviewCueTextColumn = 3;

class SettingsPanel : public juce::Component, public juce::TableListBoxModel
{
public:
    using VoicePackCatalogModel = quillbeat::VoicePackCatalogModel;

    explicit SettingsPanel (EditorSession& session);
    ~SettingsPanel () override;

    // Set by the window. A voice picked or double-clicked in the voice table reaches these.
    std::function<void ()> onCheckForUpdates;
    std::function<void (const juce::String& description)> onSubmitFeedback;
    std::function<void (int voice)> onVoicePackSwitch, onVoicePackSelect;
    // The same as assigning the two members; the voice table forwards to them.
    void setOnVoicePackSwitch (std::function<void (int voice)> callback) { onVoicePackSwitch = std::move (callback); }
    void setOnVoicePackSelect (std::function<void (int voice)> callback) { onVoicePackSelect = std::move (callback); }

    // Reads the session again: every refresh tick while the page is shown, and when it is opened.
    void refreshStatus ();
    // Every text again, after the UI language changed.
    void updateTexts ();
    // Never below 0.75.
    void setUiScale (float scale);
    // A SkinTheme.
    void setTheme (int theme);
    void applyScaledFonts ();
    // On the page and every control on it, each only when it has another one.
    void applyLookAndFeelToChildren (juce::LookAndFeel* newLookAndFeel);
    // Highlights a voice (or none) and lists the voices again.
    void refreshVoicePackCatalog (std::optional<int> highlighted);
    // The Report Issue button: the description checked, the report's contents shown, then onSubmitFeedback.
    void submitFeedbackFromPanel ();

    // Places the scrolling column's controls in the area; returns the height used.
    int layoutContent (juce::Rectangle<int> area);

    const ThemePalette& getPalette () const { return palette; }
    float getUiScale () const { return uiScale; }
    VoicePackCatalogModel& getVoicePackCatalog () { return voicePackCatalog; }
    std::optional<int> getHighlightedPack () const { return highlightedPack; }
    juce::Rectangle<int> getLicenseLinkArea () const { return licenseLinkArea; }
    juce::Rectangle<int> getRightsLineArea () const { return rightsLineArea; }
    juce::Rectangle<int> getMarkArea () const { return markArea; }

    // Component
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized () override;

    // The cue preview's rows: bar, recorded tempo and meter, cue text.
    int getNumRows () override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;

private:
    int R (float length) const;
    void setVoicePackColumnWidths (int width);
    void setCuePreviewColumnWidths (int width);

    void onIntegerReadingChanged ();
    void onReportIssueToggled ();
    void onDebugLogToggled ();
    void onSoftwareUpdateClicked ();
    void onReportIssueClicked ();
    void onFeedbackConfirmed (bool confirmed, const juce::String& description);
    void updateReportIssueTitleAlpha ();
    void updateReportIssueVisibility ();
    void updateDebugLogLabelAlpha ();
    void updateDebugViewVisibility ();
    void syncIntegerReadingToggle ();
    void reloadVoiceCatalog (int currentVoice);

    EditorSession& session;
    juce::Label systemTitle, sampleRateLine, versionLine;
    juce::TextButton softwareUpdateButton;
    juce::Label voicePackTitle;
    juce::TableListBox voicePackTable;
    VoicePackCatalogModel voicePackCatalog;
    juce::Label voicePackHint;
    juce::ToggleButton integerReadingToggle;
    juce::Label integerReadingLabel;
    juce::ToggleButton reportIssueToggle;
    juce::Label reportIssueTitle, reportIssueHint;
    juce::TextEditor issueEditor;
    juce::TextButton reportIssueButton;
    juce::ToggleButton debugLogToggle;
    juce::Label debugLogLabel;
    CuePreviewTable cuePreviewTable;
    juce::Label noPreviewLabel;
    juce::Viewport viewport;
    juce::Component content;

    bool reportIssueExpanded = false, debugLogVisible = false;
    float uiScale = 1.0f;
    std::vector<BarPlanRow> previewRows;
    int knownPreviewRevision = -1;
    juce::Rectangle<int> markArea, licenseLinkArea, rightsLineArea;
    ThemePalette palette;
    std::optional<int> highlightedPack;
};
} // namespace quillbeat
