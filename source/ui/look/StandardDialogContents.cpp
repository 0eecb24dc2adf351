/*
 * Builds, paints and lays out the dialog contents. Each constructor stores the texts, styles and
 * adds the child widgets, and routes the buttons to the caller's callback; paint draws the frame
 * and title, and resized places the children from the current bounds. In the contents with two
 * buttons, a cancel through reportCancel reaches the same callback as the buttons, with false. The
 * warning content does its own vertical layout and also resizes its window when the details are
 * opened or closed.
 */
#include "ui/look/StandardDialogContents.h"

#include "ui/look/ComponentStyles.h"
#include "ui/look/DialogPieces.h"
#include "ui/look/DialogUnits.h"

#include <algorithm>

namespace quillbeat
{
namespace
{
constexpr float kMargin = 20.0f;
constexpr float kOptionRow = 34.0f;

int px (float units, float scale)
{
    return scaledPx (units, scale);
}

// Styling comes before the text because a juce::TextEditor gives inserted text the font and colour
// in force at that moment. The false argument keeps setText from notifying listeners. The editor
// stays owned by the caller; the component only refers to it.
void addMessageEditor (juce::Component& content, juce::TextEditor& editor, const ThemePalette& palette, float scale,
                       const juce::String& message)
{
    styleDialogTextEditor (editor, palette, dialogMessageFontHeight (scale));
    editor.setText (message, false);
    content.addAndMakeVisible (editor);
}

// Callers pass primary as true for the accepting button and false for cancel.
void addButton (juce::Component& content, juce::TextButton& button, const juce::String& text,
                const ThemePalette& palette, bool primary)
{
    button.setButtonText (text);
    styleDialogButton (button, palette, primary);
    content.addAndMakeVisible (button);
}
} // namespace

// --- MessageContent

MessageContent::MessageContent (const ThemePalette& p, float s, const juce::String& titleText,
                                const juce::String& messageText, const juce::String& buttonLabel,
                                std::function<void ()> closeCallback)
    : palette (p), scale (s), title (titleText), message (messageText), buttonText (buttonLabel),
      onClose (std::move (closeCallback))
{
    // The title is painted; this gives it to accessibility clients (and tests) as text.
    setTitle (titleText);
    addMessageEditor (*this, messageEditor, palette, scale, message);
    addButton (*this, button, buttonText, palette, true);
    // onClose may be empty, so it is tested when the answer is delivered, not when the button is
    // wired.
    button.onClick = [this]
    {
        answer (
            [this]
            {
                if (onClose)
                    onClose ();
            });
    };
}

void MessageContent::paint (juce::Graphics& g)
{
    paintDialogFrame (g, getLocalBounds ().toFloat (), palette, scale);
    paintDialogTitle (g, getWidth (), title, palette, scale);
}

void MessageContent::resized ()
{
    // The message string is passed along with its editor, and must be the text that the
    // constructor put there.
    layoutDialogMessage (messageEditor, getLocalBounds (), scale, message);
    layoutDialogButton (getLocalBounds (), scale, button);
}

// --- ConfirmContent

ConfirmContent::ConfirmContent (const ThemePalette& p, float s, const juce::String& titleText,
                                const juce::String& messageText, const juce::String& confirmLabel,
                                const juce::String& cancelLabel, std::function<void (bool)> resultCallback)
    : palette (p), scale (s), title (titleText), message (messageText), confirmText (confirmLabel),
      cancelText (cancelLabel), onResult (std::move (resultCallback))
{
    setTitle (titleText);
    addMessageEditor (*this, messageEditor, palette, scale, message);
    addButton (*this, cancelButton, cancelText, palette, false);
    addButton (*this, confirmButton, confirmText, palette, true);
    // The cancel button goes first and the accepting one second, in the same order as in
    // layoutDialogButtonPair.
    answerWithButtons (cancelButton, confirmButton,
                       [this] (bool confirmed)
                       {
                           if (onResult)
                               onResult (confirmed);
                       });
}

// Reports the same value as a declined confirmation, so the caller cannot tell the two apart.
void ConfirmContent::reportCancel ()
{
    if (onResult)
        onResult (false);
}

void ConfirmContent::paint (juce::Graphics& g)
{
    paintDialogFrame (g, getLocalBounds ().toFloat (), palette, scale);
    paintDialogTitle (g, getWidth (), title, palette, scale);
}

void ConfirmContent::resized ()
{
    layoutDialogMessage (messageEditor, getLocalBounds (), scale, message);
    layoutDialogButtonPair (getLocalBounds (), scale, cancelButton, confirmButton);
}

// --- ConfirmWithOptionContent

ConfirmWithOptionContent::ConfirmWithOptionContent (const ThemePalette& p, float s, const juce::String& titleText,
                                                    const juce::String& messageText, const juce::String& confirmLabel,
                                                    const juce::String& cancelLabel, const juce::String& optionLabel,
                                                    std::function<void (bool, bool)> resultCallback)
    : palette (p), scale (s), title (titleText), message (messageText), confirmText (confirmLabel),
      cancelText (cancelLabel), optionText (optionLabel), onResult (std::move (resultCallback))
{
    setTitle (titleText);
    addMessageEditor (*this, messageEditor, palette, scale, message);
    option.setButtonText (optionText);
    setComponentStyle (option, styles::qbCheckboxToggle);
    // The option starts unticked, and setting that sends no notification.
    option.setToggleState (false, juce::dontSendNotification);
    option.setColour (juce::ToggleButton::textColourId, palette.textSecondary);
    option.setColour (juce::ToggleButton::tickColourId, palette.accent);
    option.setColour (juce::ToggleButton::tickDisabledColourId, palette.textMuted);
    addAndMakeVisible (option);
    addButton (*this, cancelButton, cancelText, palette, false);
    addButton (*this, confirmButton, confirmText, palette, true);
    // The tick is read when the answer is delivered, not captured here, so the caller gets its
    // state at that moment. It is passed on for a refusal too.
    answerWithButtons (cancelButton, confirmButton,
                       [this] (bool confirmed)
                       {
                           if (onResult)
                               onResult (confirmed, option.getToggleState ());
                       });
}

void ConfirmWithOptionContent::reportCancel ()
{
    if (onResult)
        onResult (false, option.getToggleState ());
}

void ConfirmWithOptionContent::paint (juce::Graphics& g)
{
    paintDialogFrame (g, getLocalBounds ().toFloat (), palette, scale);
    paintDialogTitle (g, getWidth (), title, palette, scale);
}

void ConfirmWithOptionContent::resized ()
{
    const int m = px (kMargin, scale);
    const auto bounds = getLocalBounds ();
    // The message is laid out as if the dialog were one option row shorter, which frees a strip
    // above the buttons. The std::min keeps the trimmed height from going negative in a very small
    // dialog.
    layoutDialogMessage (messageEditor, bounds.withTrimmedBottom (std::min (px (kOptionRow, scale), getHeight ())),
                         scale, message);
    // Counts up from the bottom: margin 18, buttons 36, gap 8, option row 34, then half of the 10
    // units by which the row exceeds the 24-unit option. With one pixel per unit and a height of
    // 200, the row spans 104 to 138 and the option 109 to 133, centred in it. A change to the
    // button block has to be repeated here.
    const int optionY = getHeight () - px (18.0f, scale) - px (36.0f, scale) - px (8.0f, scale) -
                        px (kOptionRow, scale) + px (10.0f, scale) / 2;
    option.setBounds (m, optionY, std::max (getWidth () - 2 * m, 0), px (24.0f, scale));
    layoutDialogButtonPair (bounds, scale, cancelButton, confirmButton);
}

// --- AlertOkCancelContent

AlertOkCancelContent::AlertOkCancelContent (const ThemePalette& p, float s, const juce::String& titleText,
                                            const juce::String& messageText, const juce::String& detailsText,
                                            const juce::String& showLabel, const juce::String& hideLabel,
                                            const juce::String& okLabel, const juce::String& cancelLabel,
                                            std::function<void (bool)> resultCallback)
    : palette (p), scale (s), title (titleText), message (messageText), details (detailsText),
      showDetailsText (showLabel), hideDetailsText (hideLabel), okText (okLabel), cancelText (cancelLabel),
      onResult (std::move (resultCallback))
{
    setTitle (titleText);
    addMessageEditor (*this, messageEditor, palette, scale, message);
    // The text is already in the editor, and the colour id affects only text inserted later;
    // applyColourToAllText recolours what is there.
    messageEditor.setColour (juce::TextEditor::textColourId, palette.text);
    messageEditor.applyColourToAllText (palette.text);

    // resized measures the details with the same 0.92 factor. The two must agree, or the reserved
    // height no longer matches the text.
    styleDialogTextEditor (detailsEditor, palette, 0.92f * dialogMessageFontHeight (scale));
    detailsEditor.setText (details, false);
    // Added hidden, to match detailsShown, which starts as false.
    addChildComponent (detailsEditor);

    // A link: no fill, no outline, accent text.
    detailsToggle.setButtonText (showDetailsText);
    detailsToggle.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    detailsToggle.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    detailsToggle.setColour (juce::TextButton::textColourOffId, palette.accent);
    detailsToggle.setColour (juce::TextButton::textColourOnId, palette.accent);
    detailsToggle.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    detailsToggle.onClick = [this] { toggleDetails (); };
    addChildComponent (detailsToggle);
    // With no details there is nothing to open, so the link stays hidden and resized reserves no
    // room for it.
    detailsToggle.setVisible (details.isNotEmpty ());

    addButton (*this, cancelButton, cancelText, palette, false);
    addButton (*this, okButton, okText, palette, true);
    answerWithButtons (cancelButton, okButton,
                       [this] (bool ok)
                       {
                           if (onResult)
                               onResult (ok);
                       });
}

void AlertOkCancelContent::reportCancel ()
{
    if (onResult)
        onResult (false);
}

// Flips detailsShown first, because both the new window height and resized depend on it. Without a
// DialogWindow above this component, the details share the height it already has.
void AlertOkCancelContent::toggleDetails ()
{
    detailsShown = !detailsShown;
    detailsEditor.setVisible (detailsShown);
    detailsToggle.setButtonText (detailsShown ? hideDetailsText : showDetailsText);
    // The window grows or shrinks downwards; its top-left corner stays.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow> ())
        window->setBounds (window->getX (), window->getY (), px (kDialogWidthUnits, scale),
                           alertDialogHeight (scale, message, details, detailsShown));
    // JUCE calls resized only when a size changes, so this call covers a content with no window or
    // a window whose height stays the same. If the window did resize the content, the repeat gives
    // the same bounds.
    resized ();
}

void AlertOkCancelContent::paint (juce::Graphics& g)
{
    paintDialogFrame (g, getLocalBounds ().toFloat (), palette, scale);
    const int m = px (kMargin, scale);
    const int icon = px (28.0f, scale);
    drawWarningIcon (g, juce::Rectangle<int> (m, m, icon, icon).toFloat (), palette.error);
    g.setFont (dialogTitleFont (scale));
    g.setColour (palette.error);
    // The title starts 10 units after the icon and stops at the right margin. With one pixel per
    // unit and a width of 400, it starts at 20 + 28 + 10 = 58 and is 322 wide, ending at 380.
    const int titleX = m + icon + px (10.0f, scale);
    g.drawFittedText (title, titleX, m, getWidth () - 2 * m - px (10.0f, scale) - icon, alertHeaderHeight (scale),
                      juce::Justification::centredLeft, 1);
}

// Stacks header, message, link, details and buttons from top to bottom. Each height is capped by
// what is left, so a window that is too small gives zero heights instead of negative ones.
void AlertOkCancelContent::resized ()
{
    const int m = px (kMargin, scale);
    const int h = getHeight ();
    const int top = std::min (h, m + alertHeaderHeight (scale) + px (10.0f, scale));
    // The space kept for the buttons: bottom margin, button height and the gap above them.
    const int below = std::min (h - top, px (18.0f, scale) + px (36.0f, scale) + px (8.0f, scale));
    const int available = std::max (h - top - below, 0);
    const int w = std::max (getWidth () - 2 * m, 0);
    const float detailsFont = 0.92f * dialogMessageFontHeight (scale);

    int detailsBlock = 0;
    // Open details ask for their full wrapped height, at least 24 units, plus the gap above them.
    if (detailsShown && details.isNotEmpty ())
        detailsBlock =
            px (8.0f, scale) + std::max (measureWrappedTextHeight (details, detailsFont, w), px (24.0f, scale));
    // The details and link are reserved first and the message gets the remainder, down to zero
    // when the details are long. With one pixel per unit, 180 px available and details 60 px tall,
    // the reserve is 68 + 22 + 9 = 99 and the message gets 81.
    const int reserve = detailsBlock + (details.isNotEmpty () ? px (22.0f, scale) : 0) + px (18.0f, scale) / 2;
    const int messageHeight = available - std::min (available, reserve);
    messageEditor.setBounds (m, top, w, messageHeight);
    // Scrollbars appear only when the text is taller than its editor.
    messageEditor.setScrollbarsShown (messageHeight < messageTextHeight (scale, message));

    if (details.isNotEmpty ())
    {
        const int offset = std::min (available, messageHeight + px (18.0f, scale) / 2);
        const int toggleHeight = std::min (available - offset, px (22.0f, scale));
        detailsToggle.setBounds (m, top + offset, w, toggleHeight);
        if (detailsShown)
        {
            // Continuing that example, the link starts at offset 81 + 9 = 90 and is 22 tall, so
            // 180 - 90 - 22 = 68 remain: a gap of 8 and the 60 px the details asked for.
            const int rest = available - offset - toggleHeight;
            const int gap = std::min (rest, px (8.0f, scale));
            detailsEditor.setBounds (m, top + offset + toggleHeight + gap, w, rest - gap);
            detailsEditor.setScrollbarsShown (rest - gap < measureWrappedTextHeight (details, detailsFont, w));
        }
    }
    layoutDialogButtonPair (getLocalBounds (), scale, cancelButton, okButton);
}
} // namespace quillbeat
