#pragma once

#include "ui/look/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What every dialog content shares: its frame and title, the colours of its buttons and text editors
// (dialogs are top-level windows drawn by the framework's default look-and-feel, so every colour is
// set on the component), its fonts, the layout of message and buttons, and the dialog heights.
namespace quillbeat
{
// The common background: a soft shadow, the surface body and a 1 px frame, corner 10 x scale.
void paintDialogFrame (juce::Graphics& g, juce::Rectangle<float> bounds, const ThemePalette& palette, float scale);

// The confirming button in the primary colour (lighter when on), others in the button colour.
void styleDialogButton (juce::TextButton& button, const ThemePalette& palette, bool primary);

// Height in pixels of the text wrapped by word into the width at the font height; 0 for no text or
// a width below 1.
int measureWrappedTextHeight (const juce::String& text, float fontHeight, int width);

// max (round (13 s) x 0.92, 12.5) px, regular.
float dialogMessageFontHeight (float scale);
juce::Font dialogTitleFont (float scale);

// The title at the top left, fitted on one line, in the text colour.
void paintDialogTitle (juce::Graphics& g, int contentWidth, const juce::String& title, const ThemePalette& palette,
                       float scale);

// A read-only, wrapping text area without caret, scroll bars or outline, in textSecondary.
void styleDialogTextEditor (juce::TextEditor& editor, const ThemePalette& palette, float fontHeight);

// The message between title and buttons; scroll bars exactly when the text does not fit.
void layoutDialogMessage (juce::TextEditor& editor, juce::Rectangle<int> bounds, float scale,
                          const juce::String& message);
// One button across the width, 8 units above the bottom.
void layoutDialogButton (juce::Rectangle<int> bounds, float scale, juce::Button& button);
// Two buttons side by side, cancel on the left.
void layoutDialogButtonPair (juce::Rectangle<int> bounds, float scale, juce::Button& left, juce::Button& right);

// The wrapped height of a message at the dialog's inner width.
int messageTextHeight (float scale, const juce::String& message);

// A filled triangle with a white bar and dot.
void drawWarningIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

// Window heights in pixels: 124 + max (text, 40) at scale 1; 34 units more with an option; the alert
// 160 + max (text, 40), with its 22-unit toggle row always counted and the details block when shown.
int dialogHeightForMessage (float scale, const juce::String& message);
int confirmWithOptionDialogHeight (float scale, const juce::String& message);
int alertDialogHeight (float scale, const juce::String& message, const juce::String& details, bool detailsShown);

// The alert's header row: its warning icon is 28 units square.
int alertHeaderHeight (float scale);
// The details block the alert grows by when it shows its details (0 for empty details).
int alertDetailsBlockHeight (float scale, const juce::String& details);
} // namespace quillbeat
