#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Style ids: a component opts into a face by carrying a boolean property of that name, set to true by
// its creator and read by the look-and-feel at every paint.
namespace quillbeat::styles
{
inline const juce::Identifier qbTabButton{"qbTabButton"};
inline const juce::Identifier qbPrimaryButton{"qbPrimaryButton"};
inline const juce::Identifier qbSquareButton{"qbSquareButton"};
inline const juce::Identifier qbSettingsActionButton{"qbSettingsActionButton"};
inline const juce::Identifier qbAutoIconButton{"qbAutoIconButton"};
inline const juce::Identifier qbUiLanguageButton{"qbUiLanguageButton"};
inline const juce::Identifier qbMetronomeButton{"qbMetronomeButton"};
inline const juce::Identifier qbMuteButton{"qbMuteButton"};
inline const juce::Identifier qbCheckboxToggle{"qbCheckboxToggle"};
// With qbCheckboxToggle: the boxes it stands for disagree, drawn as a short bar instead of the tick.
inline const juce::Identifier qbMixed{"qbMixed"};
inline const juce::Identifier qbHorizontalSwitch{"qbHorizontalSwitch"};
inline const juce::Identifier qbVerticalSwitch{"qbVerticalSwitch"};
inline const juce::Identifier qbVerticalAirportSwitch{"qbVerticalAirportSwitch"};
inline const juce::Identifier qbReadingModeSelector{"qbReadingModeSelector"};
inline const juce::Identifier qbFineTuneGridCombo{"qbFineTuneGridCombo"};
inline const juce::Identifier qbSquareIncDec{"qbSquareIncDec"};
inline const juce::Identifier qbPlainLabel{"qbPlainLabel"};
} // namespace quillbeat::styles

namespace quillbeat
{
// True when the component's properties hold the id with a value that converts to true.
inline bool hasComponentStyle (const juce::Component& component, const juce::Identifier& style)
{
    const auto* value = component.getProperties ().getVarPointer (style);
    return value != nullptr && static_cast<bool> (*value);
}

inline void setComponentStyle (juce::Component& component, const juce::Identifier& style, bool on = true)
{
    component.getProperties ().set (style, on);
}
} // namespace quillbeat
