/*
 * Builds, lays out and draws the body of the update dialog: a painted frame and title, a read-only
 * notes box that takes the height left over, and three equal buttons along the bottom. The
 * constructor copies what it is given and sets up the child components. A button click goes
 * through finish, which wraps the callback in a lambda and leaves it to the inherited answer to
 * run it. Painting and layout share one scale, while the notes text keeps a fixed size.
 */
#include "ui/panels/UpdateAvailableContent.h"

#include "common/UiTexts.h"
#include "ui/look/DialogPieces.h"
#include "ui/look/DialogUnits.h"
#include "ui/look/UiFonts.h"

#include <algorithm>

namespace quillbeat
{
namespace
{
constexpr float kMargin = 20.0f;
constexpr float kTitleGap = 18.0f;
constexpr float kTitleHeight = 24.0f;
constexpr float kButtonHeight = 36.0f;
constexpr float kButtonGap = 8.0f;
constexpr float kBottomGap = 8.0f;
constexpr float kNotesIndentLeft = 10.0f;
constexpr float kNotesIndentTop = 8.0f;
constexpr int kNotesOutlineAlpha = 0x8c;

void styleSecondaryButton (juce::TextButton& button, const ThemePalette& palette)
{
    button.setColour (juce::TextButton::buttonColourId, palette.button);
    button.setColour (juce::TextButton::buttonOnColourId, palette.highlight);
    button.setColour (juce::TextButton::textColourOffId, palette.text);
    button.setColour (juce::TextButton::textColourOnId, palette.text);
}
} // namespace

UpdateAvailableContent::UpdateAvailableContent (const ThemePalette& p, float scale, const juce::String& text,
                                                std::function<void (int)> resultCallback)
    : palette (p), uiScale (scale), message (text), onResult (std::move (resultCallback))
{
    notesEditor.setMultiLine (true, true);
    notesEditor.setReadOnly (true);
    notesEditor.setScrollbarsShown (true);
    notesEditor.setCaretVisible (false);
    notesEditor.setColour (juce::TextEditor::backgroundColourId, palette.well);
    // The editor applies this colour to text as it is inserted, so it has to be set before
    // setText.
    notesEditor.setColour (juce::TextEditor::textColourId, palette.textSecondary);
    notesEditor.setColour (juce::TextEditor::outlineColourId, withAlphaByte (palette.outline, kNotesOutlineAlpha));
    notesEditor.setFont (makeUiFont (kNotesFontHeight, kUiFontRegular));
    notesEditor.setText (message, false);
    notesEditor.applyFontToAllText (makeUiFont (kNotesFontHeight, kUiFontRegular));
    // Plain pixels, not scaled, in keeping with the fixed font size of the notes.
    notesEditor.setIndents ((int)kNotesIndentLeft, (int)kNotesIndentTop);
    addAndMakeVisible (notesEditor);

    skipButton.setButtonText (textSkipThisVersion ());
    laterButton.setButtonText (textLater ());
    downloadButton.setButtonText (textDownloadNow ());
    skipButton.onClick = [this] { finish (kUpdateChoiceSkipVersion); };
    laterButton.onClick = [this] { finish (kUpdateChoiceLater); };
    downloadButton.onClick = [this] { finish (kUpdateChoiceDownloadNow); };
    styleSecondaryButton (skipButton, palette);
    styleSecondaryButton (laterButton, palette);
    styleDialogButton (downloadButton, palette, true);
    addAndMakeVisible (skipButton);
    addAndMakeVisible (laterButton);
    addAndMakeVisible (downloadButton);
}

UpdateAvailableContent::~UpdateAvailableContent () = default;

void UpdateAvailableContent::finish (int choice)
{
    answer (
        [this, choice]
        {
            // Calling an empty std::function throws, so without a callback the choice is dropped
            // here.
            if (onResult)
                onResult (choice);
        });
}

void UpdateAvailableContent::paint (juce::Graphics& g)
{
    paintDialogFrame (g, getLocalBounds ().toFloat (), palette, uiScale);
    paintDialogTitle (g, getWidth (), textUpdateAvailable (), palette, uiScale);
}

void UpdateAvailableContent::resized ()
{
    const auto u = [this] (float units) { return scaledPx (units, uiScale); };
    const int W = getWidth (), H = getHeight ();
    const int m = u (kMargin);
    // With a height of 400 and one pixel to a unit, the notes start at 20 + 18 + 24 = 62, another
    // 18 + 36 + 8 = 62 is kept below them, and they get 276. The limits stop the notes height from
    // going negative in a small window.
    const int textTop = std::min (H, m + u (kTitleGap) + u (kTitleHeight));
    const int spaceBelow = std::min (H - textTop, u (kTitleGap) + u (kButtonHeight) + u (kBottomGap));
    const int innerWidth = std::max (W - 2 * m, 0);
    notesEditor.setBounds (m, textTop, innerWidth, std::max (H - textTop - spaceBelow, 0));

    int top = H - std::min (H, u (kBottomGap));
    top -= std::min (top, u (kButtonHeight));
    const int gap = u (kButtonGap);
    // A width of 320 leaves 280 inside the margins, so each button is (280 - 16) / 3 = 88 wide; a
    // remainder of the division stays free at the right.
    const int bw = std::max ((innerWidth - 2 * gap) / 3, 0);
    skipButton.setBounds (m, top, bw, u (kButtonHeight));
    laterButton.setBounds (m + bw + gap, top, bw, u (kButtonHeight));
    downloadButton.setBounds (m + 2 * gap + 2 * bw, top, bw, u (kButtonHeight));
}
} // namespace quillbeat
