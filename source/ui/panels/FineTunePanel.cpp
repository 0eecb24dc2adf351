#include "ui/panels/FineTunePanel.h"

#include "processor/EditorSession.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
FineTunePanel::FineTunePanel (EditorSession& owner) : session (owner), palette (makeThemePalette (kSkinAirport))
{
    setWantsKeyboardFocus (true);
}

void FineTunePanel::setUiScale (float scale)
{
    uiScale = std::isnan (scale) ? 0.75f : std::max (scale, 0.75f);
}

void FineTunePanel::setTheme (int theme)
{
    palette = makeThemePalette (theme);
    repaint ();
}

void FineTunePanel::refreshFromProcessor () {}

void FineTunePanel::updateTexts () {}

void FineTunePanel::applyLookAndFeelToChildren (juce::LookAndFeel* newLookAndFeel)
{
    setLookAndFeel (newLookAndFeel);
    for (auto* child : getChildren ())
        child->setLookAndFeel (newLookAndFeel);
}

void FineTunePanel::stopAudition ()
{
    session.stopAudition ();
}

void FineTunePanel::paint (juce::Graphics& g)
{
    g.fillAll (palette.well);
}
} // namespace quillbeat
