// The window's layout: one design for 540 x 620, scaled by the height. Lengths are rounded with halves
// away from zero; inside the control panel, whose units are 1/512 of its width and 1/98 of its height,
// with halves to even.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/UiTexts.h"
#include "ui/look/EngravedText.h"
#include "ui/look/UiFonts.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
// Places the window's controls from top to bottom and stores in layout the rectangles that have no
// component of their own. resized sets uiScale first, because the helpers read it, then cuts the
// display panel, control panel, action row and waveform off one shrinking rectangle, while the
// footer hangs from the bottom edge. Laying out the display panel also fits the readout's font
// size, which the generating overlay's spinner shares. The overlays come last, since the spinner
// takes its place from the finished readout.
constexpr float kReferenceHeight = 620.0f;
// Equals the scale at the minimum height, 465 / 620. It limits the look and feel and the two
// panels; the lengths in this layout use the scale without this floor.
constexpr float kMinimumScale = 0.75f;
constexpr float kReadoutKerning = 0.075f;
constexpr float kReadoutFontLow = 58.0f;
constexpr float kReadoutFontHigh = 96.0f;
// Ten halvings narrow the range of 38 between the two sizes to about 0.04.
constexpr int kReadoutFitSteps = 10;
constexpr float kPanelUnitsWide = 512.0f;
constexpr float kPanelUnitsHigh = 98.0f;

int halfEven (double value)
{
    // Rounds halves to even under the default floating-point rounding mode: 2.5 gives 2 and 3.5
    // gives 4, where lround would give 3 and 4.
    return (int)std::nearbyint (value);
}

juce::Font readoutFont (float height)
{
    return makeCjkFont (height).withExtraKerningFactor (kReadoutKerning);
}

juce::Rectangle<float> glyphBounds (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    // The baseline lies at 0, so the box's top is negative; callers use its width, height and
    // right edge, not its position.
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true);
}

// A control of the control panel centred in its column and in the row band.
struct PanelUnits
{
    juce::Rectangle<int> panel;
    // Pixels per unit. In a 540 x 620 window the panel is 492 x 98 pixels, so ux is about 0.961
    // and uy is 1.
    double ux, uy;

    int x (double units) const { return halfEven (units * ux); }
    int y (double units) const { return halfEven (units * uy); }

    juce::Rectangle<int> centred (double columnX, double columnWidth, double w, double h) const
    {
        // Each length is rounded to pixels before it is halved. With ux 0.961, the column at 16,
        // 68 wide, and a control 56 wide give 15 + 32 - 27 = 20 pixels from the panel's left edge.
        // The row band starts at unit 26 and is 64 high.
        return {panel.getX () + x (columnX) + x (columnWidth) / 2 - x (w) / 2,
                panel.getY () + y (26) + y (64) / 2 - y (h) / 2, x (w), y (h)};
    }

    juce::Rectangle<int> inCell (double columnX, double columnWidth, double cellW, double cellH, double w,
                                 double h) const
    {
        // Centres the cell in the column first and then the control in the cell, so the control
        // keeps to its cell's rounding. A cell as wide as its column starts exactly at the
        // column's edge.
        const int cellX = panel.getX () + x (columnX) + (x (columnWidth) - x (cellW)) / 2;
        const int cellY = panel.getY () + y (26) + (y (64) - y (cellH)) / 2;
        return {cellX + x (cellW) / 2 - x (w) / 2, cellY + y (cellH) / 2 - y (h) / 2, x (w), y (h)};
    }
};
} // namespace

void QuillbeatAudioProcessorEditor::resized ()
{
    backgroundStale = true;
    const int W = getWidth (), H = getHeight ();
    // The height alone sets the scale; extra width only widens the panels. A height of 775 gives
    // 1.25, so L (12) is 15.
    const float s = (float)H / kReferenceHeight;
    uiScale = s;
    const auto L = [s] (double n) { return (int)std::lround (n * (double)s); };
    lookAndFeel.setUiScale (std::max (s, kMinimumScale));

    layoutPanels (s);
    // Uses the readout size of the last fit; layoutReadoutArea sets the readout's font again if
    // the new fit differs.
    applyLabelFonts ();

    const int m = L (12);
    const int iw = std::max (0, W - 2 * m), ih = std::max (0, H - 2 * m);
    const int hh = L (44);
    const int headerTaken = std::min (ih, hh);
    const int bodyY = m + headerTaken, bodyHeight = ih - headerTaken;
    layoutHeader (m, iw);

    const int contentGap = std::min (bodyHeight, L (10));
    juce::Rectangle<int> remaining (m, bodyY + contentGap, iw, bodyHeight - contentGap);
    // Both pages take the whole area under the header, so they must be placed before the Work
    // page's rows are cut from remaining.
    settingsPanel.setBounds (m, remaining.getY (), iw, remaining.getHeight ());
    fineTunePanel.setBounds (m + L (10), remaining.getY (), std::max (0, iw - 2 * L (10)),
                             std::max (0, remaining.getHeight ()));

    layoutDisplayPanel (m + L (12), remaining.getY (), iw - 2 * L (12), L (190));
    // The cuts are clamped to what is left, so in a very low window remaining runs down to zero
    // height instead of going negative.
    remaining.removeFromTop (std::min (remaining.getHeight (), L (190)));

    remaining.removeFromTop (std::min (remaining.getHeight (), L (10)));
    layout.controlPanel = {m + L (12), remaining.getY (), iw - 2 * L (12), L (98)};
    remaining.removeFromTop (std::min (remaining.getHeight (), L (98)));
    layoutControlPanel ();

    remaining.removeFromTop (std::min (remaining.getHeight (), L (10)));
    // What the action row may take once the gap above the footer, the footer, the waveform, its
    // margins and the gap below the row are set aside. At 620 high that is 234 - 8 - 22 - 112 - 8
    // - 10 = 74.
    const int avail = remaining.getHeight () - L (8) - L (22) - L (112) - 2 * L (4) - L (10);
    layoutActionRow (remaining, m, iw, avail);

    remaining.removeFromTop (std::min (remaining.getHeight (), L (4)));
    const int wh = std::min (remaining.getHeight (), L (112));
    // The well reaches L (4) beyond the waveform on each side; its top edge uses the strip just
    // removed. At 620 high the well is 120 high around a waveform of 112.
    layout.waveformWell = {m + L (12), remaining.getY () - L (4), iw - 2 * L (12), wh + 2 * L (4)};
    waveformView.setBounds (layout.waveformWell.getX () + L (4), remaining.getY (),
                            std::max (0, layout.waveformWell.getWidth () - 2 * L (4)),
                            std::max (0, layout.waveformWell.getHeight () - 2 * L (4)));

    // Measured from the bottom margin and not from remaining. At 620 high it starts at 586, 8
    // below the well's end at 578.
    layout.footerArea = {m, m + ih - L (22), iw, L (22)};
    const auto notice = footerNotice ();
    layout.footerNoticeArea = layout.footerArea.isEmpty () || measureTextBlock (notice, s).isEmpty ()
                                  ? juce::Rectangle<int> ()
                                  : centredTextBlockBounds (layout.footerArea, notice, s);

    layoutOverlays ();
}

void QuillbeatAudioProcessorEditor::layoutPanels (float s)
{
    const float scale = std::max (s, kMinimumScale);
    settingsPanel.setUiScale (scale);
    fineTunePanel.setUiScale (scale);
}

void QuillbeatAudioProcessorEditor::layoutHeader (int m, int iw)
{
    const float s = uiScale;
    const auto L = [s] (double n) { return (int)std::lround (n * (double)s); };
    titleLabel.setBounds (m + L (14), m + L (6), L (100), L (26));
    productNameLabel.setBounds (m + L (14), m + L (32), L (100), L (12));

    // The strip is three tabs and four gaps wide, 3 * 66 + 4 * 4 = 214, and one tab with two gaps
    // high, 26 + 2 * 4 = 34. Changing a tab's size means changing these too.
    layout.tabArea = {m + (iw - L (214)) / 2, m + (L (44) - L (34)) / 2, L (214), L (34)};
    const int g = L (4), tabWidth = L (66), tabHeight = L (26);
    const int tabY = layout.tabArea.getY () + g;
    workTab.setBounds (layout.tabArea.getX () + g, tabY, tabWidth, tabHeight);
    fineTuneTab.setBounds (layout.tabArea.getX () + 2 * g + tabWidth, tabY, tabWidth, tabHeight);
    settingsTab.setBounds (layout.tabArea.getX () + 3 * g + 2 * tabWidth, tabY, tabWidth, tabHeight);

    const int side = L (28), y = m + L (6);
    // Placed from right to left, so the first button in the list stands outermost. In a 540 x 620
    // window their left edges are 486, 452, 418 and 384.
    int x = m + iw - side - L (14);
    for (auto* button :
         std::initializer_list<juce::Component*>{&mutePreviewButton, &playButton, &uiLanguageButton, &metronomeButton})
    {
        button->setBounds (x, y, side, side);
        x -= L (6) + side;
    }
}

void QuillbeatAudioProcessorEditor::layoutDisplayPanel (int x, int y, int width, int height)
{
    const float s = uiScale;
    const auto L = [s] (double n) { return (int)std::lround (n * (double)s); };
    layout.displayPanel = {x, y, width, height};

    const int ix = x + L (12), iy = y + L (12);
    const int innerWidth = std::max (0, width - 2 * L (12)), innerHeight = std::max (0, height - 2 * L (12));
    const int rh = std::min (innerHeight, L (14));
    // The military lamp fills a wide field, the other is a small square centred in the row. The
    // voice indicator leaves room for the wide one under either skin, so it does not move with the
    // skin.
    if (isMilitarySkin (skinTheme))
        layout.statusLampArea = {ix, iy, L (54), rh};
    else
        layout.statusLampArea = {ix, iy + rh / 2 - L (10) / 2, L (10), L (10)};
    voiceIndicator.setBounds (ix + L (54) + L (6), iy, std::max (L (72), innerWidth / 3), rh);
    languageIndicator.setBounds (voiceIndicator.getRight () + L (6), iy, L (56), rh);
    creditLabel.setBounds (ix, iy, innerWidth, rh);

    const int ax = x + L (6), ay = y + L (6);
    const int aw = std::max (0, width - 2 * L (6)), ah = std::max (0, height - 2 * L (6));
    const int by = ay + ah - L (23) - L (4);
    // Splits the bottom strip of 23 into 12 for the transport line and the 11 above it for the cue
    // kinds. Taking the second as the difference leaves no gap or overlap after rounding.
    const int h12 = std::min (L (23), L (12));
    transportLine.setBounds (ax, by + L (23) - h12, aw, h12);
    cueKindsLine.setBounds (ax, by, aw, L (23) - h12);
    readoutAreaHeight = (by - L (4)) - ay;
    projectBarLine.setBounds (ax, ay + L (14), aw, L (14));
    statusLine.setBounds (ax, ay + L (28), aw, L (14));

    int top = statusLine.getBottom ();
    if (projectBarLine.isVisible () && projectBarLine.getBottom () > top)
        top = projectBarLine.getBottom ();
    // Kept as a member so that layoutReadoutArea can work without laying out the whole panel. At
    // 620 high the readout and the ladder share the span from 114 to 219.
    readoutArea = {ax, ay, aw, ah, top, by - L (4)};
    layoutReadoutArea ();
}

void QuillbeatAudioProcessorEditor::layoutReadoutArea ()
{
    // The area is all zeros until the display panel has been laid out; the ladder and the readout
    // then stay as they are.
    if (readoutArea.bottom - readoutArea.top <= 0)
        return;
    const float s = uiScale;
    const auto L = [s] (double n) { return (int)std::lround (n * (double)s); };
    const int d = L (14), e = L (28), lw = L (112), g = L (4);
    const int span = readoutArea.bottom - readoutArea.top;
    // The ladder takes at most half the span, so it cannot crowd out the readout: a span of 105
    // allows 52, and the cap makes it 28.
    const int lh = std::min (std::max (1, span / 2), e);
    const int ladderX = readoutArea.x + halfEven ((double)readoutArea.width / 2.0 - (double)lw / 2.0);
    rateLadder.setBounds (ladderX, readoutArea.bottom - lh - g, lw, lh);
    rateLadder.setPalette (palette);
    updateRateLadder ();

    // The height left for the digits after a margin at both ends, the ladder and its gaps: 105 -
    // 28 - 28 - 4 - 2 = 43 at 620 high.
    const int th = std::max (1, std::max (1, span - 2 * d) - lh - g - L (2));
    const int tw = std::max (1, readoutArea.width);
    // A fixed three-digit sample decides the size instead of the text on show, so the digits do
    // not change size from bar to bar.
    const auto sample = textBarNumber ("888");
    if (sample != readoutFit.sample || tw != readoutFit.width || th != readoutFit.height || s != readoutFit.scale)
    {
        float lo = kReadoutFontLow, hi = kReadoutFontHigh;
        for (int step = 0; step < kReadoutFitSteps; ++step)
        {
            const float mid = (lo + hi) / 2.0f;
            const auto box = glyphBounds (readoutFont (mid * s), sample);
            // Bisection: 77 is tried first, then 86.5 if it fits or 67.5 if not. lo moves only to
            // sizes that fit, so the result is a tested size or the lower limit of 58, which is
            // kept even when it does not fit.
            if (box.getWidth () <= (float)tw && box.getHeight () <= (float)th)
                lo = mid;
            else
                hi = mid;
        }
        readoutFontSize = lo;
        // The empty text and zero height force the measurement below, even where applyLabelFonts
        // has already given the label this very font.
        readoutFit = {sample, tw, th, s, {}, 0};
        ++readoutFitCount;
    }

    const auto font = readoutFont (readoutFontSize * s);
    const auto text = bigReadout.getText ();
    if (readoutFit.text != text || bigReadout.getFont () != font || readoutFit.textHeight < 1)
    {
        bigReadout.setFont (font);
        readoutFit.text = text;
        // An empty readout is measured with the sample, so the label keeps the height of a number.
        readoutFit.textHeight =
            std::max (1, (int)std::ceil (glyphBounds (font, text.isEmpty () ? sample : text).getHeight ()));
    }
    const int height = readoutFit.textHeight;
    // Text taller than th makes the offset negative, so it overhangs its band about equally above
    // and below.
    bigReadout.setBounds (readoutArea.x, readoutArea.top + d + (th - height) / 2, tw, height);

    if (readoutFontSize != generatingOverlay.getSpinnerSize ())
        generatingOverlay.setSpinnerSize (readoutFontSize);
}

void QuillbeatAudioProcessorEditor::layoutControlPanel ()
{
    const auto& panel = layout.controlPanel;
    const PanelUnits u{panel, panel.getWidth () / kPanelUnitsWide, panel.getHeight () / kPanelUnitsHigh};
    const bool military = isMilitarySkin (skinTheme);

    // The columns start at 16, 92, 276, 352 and 428 units, with 8 between neighbours and 16 at
    // both ends: 428 + 68 + 16 = 512. A wider column has to take its units from another.
    clearButton.setBounds (u.centred (16, 68, 56, 36));
    readingModeBox.setBounds (u.centred (92, 176, 128, 28));
    // The military skin's switches stand upright in narrow cells, the others lie flat across the
    // full column.
    const double cellW = military ? 36 : 68, cellH = military ? 63 : 36;
    const double toggleW = military ? 30 : 62, toggleH = military ? 57 : 28;
    announceBarsToggle.setBounds (u.inCell (276, 68, cellW, cellH, toggleW, toggleH));
    announceTimeSigToggle.setBounds (u.inCell (352, 68, cellW, cellH, toggleW, toggleH));
    announceTempoToggle.setBounds (u.inCell (428, 68, cellW, cellH, toggleW, toggleH));

    const std::pair<juce::Label*, juce::Component*> captions[] = {
        {&clearCaption, &clearButton},         {&readingCaption, &readingModeBox},
        {&barCaption, &announceBarsToggle},    {&timeSigCaption, &announceTimeSigToggle},
        {&tempoCaption, &announceTempoToggle},
    };
    for (const auto& [caption, control] : captions)
    {
        // Captions are centred on their controls' bounds, so the controls must be placed first.
        // They are at least 52 units wide and may reach beyond a narrow switch.
        const int width = std::max (u.x (52), control->getWidth ());
        caption->setBounds (control->getBounds ().getCentreX () - width / 2, panel.getY () + u.y (8), width, u.y (14));
    }
}

int QuillbeatAudioProcessorEditor::stepperRowWidth () const
{
    const float s = uiScale;
    const auto L = [s] (double n) { return (int)std::lround (n * (double)s); };
    const bool english = isEnglishUi ();
    const int prefixWidth =
        english
            ? (int)std::lround (glyphBounds (makeUiFont (11.76f * s, kUiFontRegular), textBarPrefix ()).getRight () + s)
            : L (14);
    // Prefix, gap, stepper, gap and suffix: 14 + 1 + 38 + 2 + 26 = 81 at scale 1 when the
    // interface is not English. layoutRangeCluster subtracts the same terms to get the prefix
    // width back, so both sums must change together.
    return prefixWidth + L (1) + L (38) + L (2) + L (26);
}

void QuillbeatAudioProcessorEditor::layoutActionRow (juce::Rectangle<int>& remaining, int m, int iw, int avail)
{
    const float s = uiScale;
    const auto L = [s] (double n) { return (int)std::lround (n * (double)s); };
    const bool military = isMilitarySkin (skinTheme);
    // Keeps the switch's proportions at a height of 28: 28 / 62 * 34 gives 15 pixels, and 28 / 46
    // * 22 gives 13 for the military skin.
    const int switchWidth = halfEven ((double)L (28) / (military ? 46.0 : 62.0) * (military ? 22.0 : 34.0));

    // E is the row's height inside its padding of 16: with 74 available, min (58, max (62, 51)) =
    // 58. The 51 is what a caption above a stepper needs with its margins.
    const int E = std::min (std::max (1, avail - L (16)),
                            std::max (std::min (avail, L (62)), L (2) + L (3) + L (12) + L (28) + 2 * L (3)));
    const int a = std::min (E, std::min (avail, L (62)));
    layout.actionPanel = {m + L (12), remaining.getY (), iw - 2 * L (12), L (16) + E};

    const int cw = switchWidth + stepperRowWidth () + 2 * L (3);
    const int G = layout.actionPanel.getWidth () - 2 * L (10);
    const int x0 = layout.actionPanel.getX () + L (10);
    // K is the width left for the button once both clusters have their bare width. With a panel of
    // 492 and clusters of 102, G is 472 and K is 472 - 2 * 108 = 256.
    const int K = std::max (1, G - 2 * (cw + L (6)));
    const int bw = std::max (1, halfEven (0.9 * K));
    // The button takes nine tenths of K, and the rest is shared between the clusters: 230 for the
    // button and 102 + 13 = 115 for each cluster.
    const int clusterWidth = cw + (K - bw) / 2;

    const int y = remaining.getY () + L (8) + (E - a) / 2;
    layout.startClusterArea = juce::Rectangle<int> (x0, y, clusterWidth, a).toFloat ();
    layout.clusterDividerX1 = x0 + clusterWidth + L (3);
    const int bx = x0 + clusterWidth + L (6);
    // Works from the widened clusters, so an odd remainder leaves the button a pixel of spare
    // room. In the example the room is 472 - 2 * 121 = 230, and the end cluster finishes at the
    // panel's inner edge.
    const int buttonRoom = std::max (1, G - 2 * (clusterWidth + L (6)));
    const int endX = bx + buttonRoom + L (6);
    layout.endClusterArea = juce::Rectangle<int> (endX, y, clusterWidth, a).toFloat ();
    layout.clusterDividerX2 = endX - L (3);
    layout.clusterDividerTop = (float)y;
    layout.clusterDividerBottom = (float)(y + a);
    generateButton.setBounds (bx + (buttonRoom - bw) / 2, y, bw, a);

    layoutRangeCluster (layout.startClusterArea, true, switchWidth);
    layoutRangeCluster (layout.endClusterArea, false, switchWidth);

    remaining.removeFromTop (std::min (remaining.getHeight (), L (16) + E));
    remaining.removeFromTop (std::min (remaining.getHeight (), L (10)));
}

void QuillbeatAudioProcessorEditor::layoutRangeCluster (juce::Rectangle<float> area, bool startCluster, int switchWidth)
{
    const float s = uiScale;
    const auto L = [s] (double n) { return (int)std::lround (n * (double)s); };
    const auto r = area.toNearestInt ();
    const int p = L (3);
    const bool english = isEnglishUi ();
    const int rowWidth = stepperRowWidth ();
    const int prefixWidth = rowWidth - (L (1) + L (38) + L (2) + L (26));
    const int contentWidth = switchWidth + rowWidth;
    const int x = r.getX () + p + std::max (0, (r.getWidth () - 2 * p - contentWidth) / 2);

    auto& label = startCluster ? customStartLabel : customEndLabel;
    auto& toggle = startCluster ? customStartSwitch : customEndSwitch;
    auto& prefix = startCluster ? startBarPrefixLabel : endBarPrefixLabel;
    auto& stepper = startCluster ? startBarSlider : endBarSlider;
    auto& suffix = startCluster ? startBarSuffixLabel : endBarSuffixLabel;

    label.setBounds (x, r.getY () + L (2) + p, contentWidth, L (12));
    label.setJustificationType (juce::Justification::centred);
    const int rowY =
        label.getY () + L (3) + L (12) + std::max (0, (r.getHeight () - 2 * p - L (3) - L (2) - L (12) - L (28)) / 2);
    int rx = x;
    // The clusters mirror each other: the start switch stands left of its stepper and the end
    // switch right of it, both on the side away from the generate button.
    if (startCluster)
    {
        toggle.setBounds (x, rowY, switchWidth, L (28));
        rx = x + switchWidth;
    }
    else
    {
        toggle.setBounds (x + rowWidth, rowY, switchWidth, L (28));
    }

    prefix.setBounds (rx, rowY, prefixWidth, L (28));
    const auto prefixJustification = english ? juce::Justification::centredRight : juce::Justification::centredLeft;
    if (prefix.getJustificationType () != prefixJustification)
        prefix.setJustificationType (prefixJustification);
    stepper.setBounds (rx + prefixWidth + L (1), rowY, L (38), L (28));
    // In English the suffix gets no width, but its room still counts in the row, so the cluster's
    // arithmetic is the same for both languages.
    suffix.setBounds (stepper.getRight () + L (2), rowY, english ? 0 : L (26), L (28));
    // JUCE joins the edges of a slider's step buttons when it lays them out, so this has to follow
    // the stepper's setBounds.
    for (auto* child : stepper.getChildren ())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->getConnectedEdgeFlags () != 0)
                button->setConnectedEdges (0);
    const auto font = makeUiFont (11.76f * s, kUiFontRegular);
    for (auto* side : {&prefix, &suffix})
        if (side->getFont () != font)
            side->setFont (font);
}

void QuillbeatAudioProcessorEditor::layoutOverlays ()
{
    const auto all = getLocalBounds ();
    generatingOverlay.setBounds (all);
    // While busy, the spinner goes where busySpinnerArea puts it for the current page; otherwise
    // it covers the readout.
    generatingOverlay.setSpinnerBounds (busyOperation ? busySpinnerArea () : bigReadout.getBounds ());
    if (generatingOverlay.isVisible ())
        generatingOverlay.toFront (false);
    // Raised after the generating overlay, so it lies on top when both are visible. Passing false
    // leaves the keyboard focus where it is.
    midiDropOverlay.setBounds (all);
    if (midiDropOverlay.isVisible ())
        midiDropOverlay.toFront (false);
}

void QuillbeatAudioProcessorEditor::applyLabelFonts ()
{
    const float s = uiScale;
    const auto setFont = [] (juce::Label& label, const juce::Font& font)
    {
        if (label.getFont () != font)
            label.setFont (font);
    };
    setFont (titleLabel, makeUiFont (26.0f * s, kUiFontSemiBold));
    setFont (productNameLabel, makeUiFont (10.0f * s, kUiFontRegular));
    setFont (creditLabel, makeUiFont (8.0f * s, kUiFontRegular));
    setFont (statusLine, makeUiFont (11.0f * s, kUiFontRegular));
    setFont (transportLine, makeUiFont (10.0f * s, kUiFontRegular));
    setFont (cueKindsLine, makeUiFont (10.0f * s, kUiFontRegular));
    voiceIndicator.setFont (makeUiFont (9.0f * s, kUiFontRegular));
    languageIndicator.setFont (makeUiFont (9.0f * s, kUiFontRegular));
    setFont (projectBarLine, makeUiFont (10.0f * s, kUiFontRegular));
    setFont (bigReadout, readoutFont (readoutFontSize * s));
    for (auto* caption : {&clearCaption, &readingCaption, &barCaption, &timeSigCaption, &tempoCaption})
        setFont (*caption, makeUiFont (9.0f * s, kUiFontRegular));
    for (auto* label : {&customStartLabel, &customEndLabel})
        setFont (*label, makeUiFont (9.5f * s, kUiFontRegular));
    // The prefix must use the size stepperRowWidth measures it with, or its text would no longer
    // match the room reserved for it.
    for (auto* label : {&startBarPrefixLabel, &startBarSuffixLabel, &endBarPrefixLabel, &endBarSuffixLabel})
        setFont (*label, makeUiFont (11.76f * s, kUiFontRegular));
    for (auto* stepper : {&startBarSlider, &endBarSlider})
    {
        const int width = juce::roundToInt (24.0f * s), height = juce::roundToInt (14.0f * s);
        // Changing the text box style makes JUCE rebuild the slider's child components, so it is
        // done only for a new size. In resized this comes before layoutRangeCluster goes through
        // those children.
        if (stepper->getTextBoxWidth () != width || stepper->getTextBoxHeight () != height)
            stepper->setTextBoxStyle (juce::Slider::TextBoxLeft, false, width, height);
    }
}
} // namespace quillbeat
