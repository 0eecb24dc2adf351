/*
 * Paints, styles, lays out and measures the pieces of a dialog, all from lengths in units that px
 * turns into whole pixels. The height functions add up the rounded lengths that the layout
 * functions later take away, so both sides must be called with the same scale and changed
 * together. For a plain message dialog this leaves the editor exactly the text height or 40 units,
 * whichever is larger. Nothing is stored between calls; the components and the palette belong to
 * the caller.
 */
#include "ui/look/DialogPieces.h"

#include "ui/look/DialogUnits.h"
#include "ui/look/UiFonts.h"

#include <algorithm>

namespace quillbeat
{
namespace
{
constexpr float kMargin = 20.0f;
constexpr float kTitleHeight = 24.0f;
constexpr float kTitleGap = 18.0f;
constexpr float kButtonHeight = 36.0f;
constexpr float kButtonGap = 12.0f;
constexpr float kBottomGap = 8.0f;
constexpr float kMinimumMessage = 40.0f;
// Details text is this share of the message font height; a view showing it needs the same size for
// detailsTextHeight to match.
constexpr float kDetailsShare = 0.92f;

int px (float units, float scale)
{
    return scaledPx (units, scale);
}

// Rounds the width and the margin separately, as the layout does. At scale 1.1 this is 431 - 2 *
// 22 = 387, where rounding the 352 units in one go would also give 387, but other scales can
// differ by a pixel or more.
int innerTextWidth (float scale)
{
    return px (kDialogWidthUnits, scale) - 2 * px (kMargin, scale);
}

int detailsTextHeight (float scale, const juce::String& details)
{
    return measureWrappedTextHeight (details, kDetailsShare * dialogMessageFontHeight (scale), innerTextWidth (scale));
}
} // namespace

void paintDialogFrame (juce::Graphics& g, juce::Rectangle<float> bounds, const ThemePalette& palette, float scale)
{
    const float r = 10.0f * scale;
    g.setColour (withAlphaByte (juce::Colours::black, 0x57));
    // Drawn before the body, so what shows is mainly the strip it reaches below the bounds, 3 x
    // scale high. The caller has to leave that room under the bounds for the shadow to appear.
    g.fillRoundedRectangle (bounds.translated (0.0f, 3.0f * scale), r + 2.0f);
    g.setColour (palette.surface);
    g.fillRoundedRectangle (bounds, r);
    g.setColour (withAlphaByte (palette.outline, 0xd9));
    // Insetting by half the line width keeps the whole stroke within the bounds.
    g.drawRoundedRectangle (bounds.reduced (0.5f), r, 1.0f);
}

void styleDialogButton (juce::TextButton& button, const ThemePalette& palette, bool primary)
{
    // Both branches set the same four colour ids, so a button can be restyled from one kind to the
    // other without keeping a colour of the old kind.
    if (primary)
    {
        button.setColour (juce::TextButton::buttonColourId, palette.primary);
        button.setColour (juce::TextButton::buttonOnColourId, lightenedBy (palette.primary, 0.9259259f));
        button.setColour (juce::TextButton::textColourOffId, withAlphaByte (juce::Colours::white, 0xf0));
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        return;
    }
    button.setColour (juce::TextButton::buttonColourId, palette.button);
    button.setColour (juce::TextButton::buttonOnColourId, palette.highlight);
    button.setColour (juce::TextButton::textColourOffId, palette.text);
    button.setColour (juce::TextButton::textColourOnId, palette.text);
}

int measureWrappedTextHeight (const juce::String& text, float fontHeight, int width)
{
    if (width < 1 || text.isEmpty ())
        return 0;
    juce::AttributedString string;
    string.setWordWrap (juce::AttributedString::byWord);
    string.setLineSpacing (2.0f);
    string.setJustification (juce::Justification::left);
    string.append (text, makeUiFont (fontHeight, kUiFontRegular));
    juce::TextLayout layout;
    // The height limit is far beyond any dialog, so only the width shapes the layout and long text
    // is measured in full.
    layout.createLayout (string, (float)width, 10000000.0f);
    const int lines = layout.getNumLines ();
    if (lines == 0)
        return 0;
    // The union runs from the top of the first line to the bottom of the last, whatever the height
    // of each line.
    auto extent = layout.getLine (0).getLineBoundsY ();
    for (int i = 1; i < lines; ++i)
        extent = extent.getUnionWith (layout.getLine (i).getLineBoundsY ());
    // Adds 2 px for each gap between lines, the same number as the line spacing set above: three
    // lines add 4, a single line adds nothing.
    return juce::roundToInt (extent.getLength ()) + 2 * (lines - 1);
}

float dialogMessageFontHeight (float scale)
{
    return std::max ((float)px (13.0f, scale) * 0.92f, 12.5f);
}

juce::Font dialogTitleFont (float scale)
{
    return makeUiFont ((float)px (24.0f, scale) * 0.92f, kUiFontSemiBold);
}

void paintDialogTitle (juce::Graphics& g, int contentWidth, const juce::String& title, const ThemePalette& palette,
                       float scale)
{
    const int m = px (kMargin, scale);
    g.setFont (dialogTitleFont (scale));
    g.setColour (palette.text);
    // Positions count from the origin of the graphics context, not from a bounds rectangle as in
    // the layout functions, so the context must start at the dialog's top left corner.
    g.drawFittedText (title, m, m, contentWidth - 2 * m, px (kTitleHeight, scale), juce::Justification::centredLeft, 1);
}

void styleDialogTextEditor (juce::TextEditor& editor, const ThemePalette& palette, float fontHeight)
{
    editor.setMultiLine (true, true);
    editor.setReadOnly (true);
    editor.setCaretVisible (false);
    // layoutDialogMessage switches the bars on again when they are needed, so style the editor
    // before laying it out; the other order would hide them.
    editor.setScrollbarsShown (false);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, palette.textSecondary);
    const auto font = makeUiFont (fontHeight, kUiFontRegular);
    editor.setFont (font);
    // setFont governs text inserted from now on; this call also converts the text the editor
    // already holds.
    editor.applyFontToAllText (font);
}

// Uses the standard dialog width and the message font, so an editor must have both for the result
// to fit it.
int messageTextHeight (float scale, const juce::String& message)
{
    return measureWrappedTextHeight (message, dialogMessageFontHeight (scale), innerTextWidth (scale));
}

void layoutDialogMessage (juce::TextEditor& editor, juce::Rectangle<int> bounds, float scale,
                          const juce::String& message)
{
    const int m = px (kMargin, scale);
    const int h = bounds.getHeight ();
    // Both reserved strips are cut to the height that is left, so short bounds give an empty
    // editor and not a negative one. At scale 1 a height of 200 gives top 62, below 62 and an
    // editor of 76; a height of 50 gives top 50, below 0 and an editor of 0.
    const int top = std::min (h, px (kMargin, scale) + px (kTitleHeight, scale) + px (kTitleGap, scale));
    const int below = std::min (h - top, px (kTitleGap, scale) + px (kButtonHeight, scale) + px (kBottomGap, scale));
    const int height = std::max (h - top - below, 0);
    editor.setBounds (bounds.getX () + m, bounds.getY () + top, std::max (bounds.getWidth () - 2 * m, 0), height);
    // The text is measured at the dialog's fixed inner width, 352 px at scale 1, and not at the
    // width of these bounds, so the answer is right for bounds as wide as a dialog. An exact fit
    // shows no bars.
    editor.setScrollbarsShown (height < messageTextHeight (scale, message));
}

void layoutDialogButton (juce::Rectangle<int> bounds, float scale, juce::Button& button)
{
    const int m = px (kMargin, scale);
    const int bottom = bounds.getHeight () - std::min (bounds.getHeight (), px (kBottomGap, scale));
    // When the space above the bottom gap is too small, the button shrinks to it. At scale 1
    // bounds 200 high put it at 156 to 192; bounds 30 high leave it 22 px, starting at the top.
    const int h = std::min (px (kButtonHeight, scale), bottom);
    button.setBounds (bounds.getX () + m, bounds.getY () + bottom - h, std::max (bounds.getWidth () - 2 * m, 0),
                      std::max (h, 0));
}

void layoutDialogButtonPair (juce::Rectangle<int> bounds, float scale, juce::Button& left, juce::Button& right)
{
    const int m = px (kMargin, scale);
    const int gap = px (kButtonGap, scale);
    const int h = px (kButtonHeight, scale);
    const int bottom = bounds.getHeight () - std::min (bounds.getHeight (), px (kBottomGap, scale));
    const int top = bounds.getY () + bottom - std::min (bottom, h);
    // The halves are equal because of the integer division, so an odd pixel stays unused at the
    // right. At scale 1 a 392 px dialog gives (392 - 40 - 12) / 2 = 170, with the buttons at x 20
    // and 202.
    const int width = std::max ((bounds.getWidth () - 2 * m - gap) / 2, 0);
    left.setBounds (bounds.getX () + m, top, width, h);
    right.setBounds (bounds.getX () + m + width + gap, top, width, h);
}

void drawWarningIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // The triangle keeps 6% of the area free on each side and 2% above and below, so the icon
    // scales with the area and need not be square.
    const float w = area.getWidth () * 0.88f;
    const float h = area.getHeight () * 0.96f;
    const float x = area.getX () + area.getWidth () * 0.06f;
    const float y = area.getY () + area.getHeight () * 0.02f;
    const float cx = x + w / 2.0f;
    juce::Path triangle;
    triangle.addTriangle (cx, y, x, y + h, x + w, y + h);
    g.setColour (colour);
    g.fillPath (triangle);

    // The bar thickness has a floor of 2 px to stay visible on small icons: a 28 px area gives w =
    // 24.64 and 0.08 * w = 1.97, so 2 is used.
    const float b = std::max (0.08f * w, 2.0f);
    g.setColour (juce::Colours::white);
    // The bar covers 28% to 60% of the triangle's height and the dot starts at 66%. The dot is 1.1
    // bars wide, hence the shift by 0.55 bars to centre it.
    g.fillRoundedRectangle (cx - b / 2.0f, y + 0.28f * h, b, 0.32f * h, 0.35f * b);
    g.fillEllipse (cx - 0.55f * b, y + 0.28f * h + 0.32f * h + 0.06f * h, 1.1f * b, 1.1f * b);
}

int dialogHeightForMessage (float scale, const juce::String& message)
{
    // The minimum message height keeps a short text from collapsing the dialog: one line at scale
    // 1 still gives 124 + 40 = 164.
    return px (kMargin, scale) + px (kTitleHeight, scale) + px (kTitleGap, scale) +
           std::max (messageTextHeight (scale, message), px (kMinimumMessage, scale)) + px (kTitleGap, scale) +
           px (kButtonHeight, scale) + px (kBottomGap, scale);
}

int confirmWithOptionDialogHeight (float scale, const juce::String& message)
{
    // layoutDialogMessage knows nothing of these 34 units. Shorten the bounds passed to it by the
    // option row, or the editor will take up that space too.
    return dialogHeightForMessage (scale, message) + px (34.0f, scale);
}

int alertHeaderHeight (float scale)
{
    // The row must hold both the icon and the title, so the taller of the two decides: 28 against
    // 24 at scale 1.
    return std::max (px (28.0f, scale), px (kTitleHeight, scale));
}

int alertDetailsBlockHeight (float scale, const juce::String& details)
{
    if (details.isEmpty ())
        return 0;
    // The bottom gap comes on top of the minimum: at scale 1, details 15 px high take 24 + 8 = 32.
    // Empty details return early and take no gap either.
    return std::max (detailsTextHeight (scale, details), px (24.0f, scale)) + px (kBottomGap, scale);
}

int alertDialogHeight (float scale, const juce::String& message, const juce::String& details, bool detailsShown)
{
    // At scale 1 the fixed parts are 8 + 36 + 18 + 28 + 22 + 18 + 10 + 20 = 160. They do not
    // depend on detailsShown, so toggling the details changes the height by exactly
    // alertDetailsBlockHeight.
    const int base = px (kBottomGap, scale) + px (kButtonHeight, scale) + px (kTitleGap, scale) +
                     alertHeaderHeight (scale) +
                     std::max (messageTextHeight (scale, message), px (kMinimumMessage, scale)) + px (22.0f, scale) +
                     px (18.0f, scale) + px (10.0f, scale) + px (kMargin, scale);
    return base + (detailsShown ? alertDetailsBlockHeight (scale, details) : 0);
}
} // namespace quillbeat
