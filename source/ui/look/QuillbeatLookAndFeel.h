#pragma once

#include "ui/look/ComponentStyles.h"
#include "ui/look/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The one look-and-feel of an editor window: it paints buttons, toggles, menus, combo boxes, labels,
// steppers and tooltips in the current skin, choosing faces by the components' style properties.
// It keeps no per-component state and holds no typefaces: every text uses makeUiFont.
namespace quillbeat
{
// "⏸", the play button's text while playing, and the two bars the plain face draws for it.
const juce::String& pauseSignText ();
std::array<juce::Rectangle<float>, 2> pauseSignBars (float fontHeight, int width, int height, int offsetY);

class QuillbeatLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    QuillbeatLookAndFeel ();

    // Takes the skin's palette and sets the framework colours of combo boxes, popup menus, labels and
    // slider text boxes. Repaints nothing itself.
    void applyTheme (int theme);

    // Never below 0.75 (a NaN gives 0.75). Repaints nothing itself.
    void setUiScale (float scale);

    const ThemePalette& getPalette () const { return palette; }
    float getUiScale () const { return uiScale; }

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isOver,
                               bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isOver, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isOver, bool isDown) override;

    // Popup menus
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont () override;

    // Combo boxes
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // Labels
    void drawLabel (juce::Graphics&, juce::Label&) override;

    // Sliders
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Button* createSliderButton (juce::Slider&, bool isIncrement) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // Tooltips
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // The value box of a stepper: its own background, the text shrunk until it fits.
    void drawIncDecValueLabel (juce::Graphics&, juce::Label&);

    // The value box's font height: 10 s, lowered in half pixels until the text fits the box less 2 px,
    // never below max (6 s, 5).
    static float incDecValueFontHeight (const juce::String& text, float width, float scale);

    // The tooltip text laid out at a UI scale: centred, wrapped by word, balanced line lengths.
    static juce::TextLayout layoutTooltipText (float scale, const juce::String& text, juce::Colour colour);

    // True for a button or label that belongs to a slider carrying qbSquareIncDec.
    static bool isPartOfSquareIncDec (const juce::Component& component);

private:
    void drawSwitch (juce::Graphics&, juce::ToggleButton&, bool on);
    void drawSwitchCaption (juce::Graphics&, juce::ToggleButton&, bool enabled, bool on);

    ThemePalette palette;
    float uiScale = 1.0f;
};
} // namespace quillbeat
