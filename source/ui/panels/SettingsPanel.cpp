#include "ui/panels/SettingsPanel.h"

#include "processor/EditorSession.h"
#include "ui/look/SkinPanels.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
SettingsPanel::SettingsPanel (EditorSession& owner) : session (owner), palette (makeThemePalette (kSkinAirport)) {}

void SettingsPanel::setOnVoicePackSwitch (std::function<void (int)> callback)
{
    onVoicePackSwitch = std::move (callback);
}

void SettingsPanel::setOnVoicePackSelect (std::function<void (int)> callback)
{
    onVoicePackSelect = std::move (callback);
}

void SettingsPanel::setUiScale (float scale)
{
    uiScale = std::isnan (scale) ? 0.75f : std::max (scale, 0.75f);
    if (getWidth () > 0)
        resized ();
}

void SettingsPanel::setTheme (int theme)
{
    palette = makeThemePalette (theme);
    repaint ();
}

void SettingsPanel::refreshStatus ()
{
    juce::ignoreUnused (session);
}

void SettingsPanel::updateTexts () {}

void SettingsPanel::applyLookAndFeelToChildren (juce::LookAndFeel* newLookAndFeel)
{
    setLookAndFeel (newLookAndFeel);
    for (auto* child : getChildren ())
        child->setLookAndFeel (newLookAndFeel);
}

void SettingsPanel::refreshVoicePackCatalog (std::optional<int> voice)
{
    highlightedPack = voice;
}

void SettingsPanel::paint (juce::Graphics& g)
{
    drawMetalPanel (g, getLocalBounds (), palette);
}
} // namespace quillbeat
