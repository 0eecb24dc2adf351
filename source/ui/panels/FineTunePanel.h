#pragma once

#include "ui/look/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's Fine-tune page: one lane per bar with its cue blocks, edited bar by bar.
namespace quillbeat
{
class EditorSession;

class FineTunePanel : public juce::Component
{
public:
    explicit FineTunePanel (EditorSession& session);

    // Never below 0.75; the rows, fonts and the page's own busy overlay follow.
    void setUiScale (float scale);
    void setTheme (int theme);
    void refreshFromProcessor ();
    void updateTexts ();
    void applyLookAndFeelToChildren (juce::LookAndFeel* lookAndFeel);
    void stopAudition ();

    void paint (juce::Graphics&) override;

private:
    EditorSession& session;
    ThemePalette palette;
    float uiScale = 1.0f;
};
} // namespace quillbeat
