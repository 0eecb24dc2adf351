// The window's hardware face behind its children, and the live elements over them: the status tag or
// lamp, the readout's glow, the golden divider and the footer notice.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "ui/editor/EditorReadouts.h"
#include "ui/look/PaintingKit.h"
#include "ui/look/SkinGlow.h"
#include "ui/look/SkinPanels.h"
#include "ui/look/SkinPlates.h"
#include "ui/look/UiFonts.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
// Painting runs in two passes around the child components: paint lays the cached face and the
// button halo under them, and paintOverChildren adds the live marks on top. Neither pass asks the
// session for anything. They read lastSnapshot, workflowState and blinkCounter as the last refresh
// left them, so what is drawn is only as fresh as that refresh. The cached face is rebuilt through
// paintBackground and paintWorkPage, while the two phase functions decide whether a blinking or
// beating element is lit at this moment.
constexpr int kBlinkPeriodTicks = 15;
// Out of 15 counts the first 8 are lit. At one count per 66 ms refresh that is about 0.53 s on and
// 0.46 s off.
constexpr int kBlinkOnTicks = 8;
constexpr double kBeatOnFraction = 0.42;
} // namespace

// A counter reset to 0 always falls in the lit part, so a newly entered blinking state shows at
// once.
bool QuillbeatAudioProcessorEditor::isBlinkPhaseOn () const
{
    return blinkCounter % kBlinkPeriodTicks < kBlinkOnTicks;
}

bool QuillbeatAudioProcessorEditor::beatPhaseOn () const
{
    const auto& transport = lastSnapshot.transport;
    if (transport.ppqValid)
    {
        // Floor rounds down for negative positions too, so a pre-roll at -0.25 gives 0.75 and is
        // dark, just as 3.75 would be.
        const double fraction = transport.ppqPosition - std::floor (transport.ppqPosition);
        return fraction < kBeatOnFraction;
    }
    if (transport.tempoValid && transport.tempo > 0.0)
    {
        // Without a position the beat runs on the system clock, in tempo but not aligned with the
        // host's beats. At 120 a beat lasts 500 ms and is lit for the first 210.
        const double beatMs = 60000.0 / transport.tempo;
        const double nowMs = juce::Time::getMillisecondCounterHiRes ();
        // The clock is first reduced to one minute. A whole-number tempo fits a whole number of
        // beats into it, so the phase does not jump at the wrap.
        return std::fmod (std::fmod (nowMs, 60000.0), beatMs) / beatMs < kBeatOnFraction;
    }
    // With neither position nor tempo there is nothing to pulse to, so the element stays lit.
    return true;
}

// What does not change between two layouts, skins or pages is painted once into an image: every refresh
// repaints the display, and this face lies under it.
// It is kept at the screen's own pixel scale, so a scaled window stays sharp.
void QuillbeatAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float scale = g.getInternalContext ().getPhysicalPixelScaleFactor ();
    // At least one pixel each way, since an image cannot be empty. An 800-unit width at scale 1.5
    // gives 1200 pixels.
    const int width = std::max (1, juce::roundToInt ((float)getWidth () * scale));
    const int height = std::max (1, juce::roundToInt ((float)getHeight () * scale));
    // Only a changed pixel size is noticed here. Whatever else feeds the face, such as the
    // palette, the layout, the page or the bounds of the children it draws around, must set
    // backgroundStale or the old image stays.
    if (backgroundStale || backgroundCache.getWidth () != width || backgroundCache.getHeight () != height)
    {
        backgroundCache = juce::Image (juce::Image::ARGB, width, height, true);
        juce::Graphics cache (backgroundCache);
        // The drawing code below works in the window's own units; this transform maps them to the
        // image's pixels, and the inverse scale at the draw maps them back.
        cache.addTransform (juce::AffineTransform::scale (scale));
        paintBackground (cache);
        backgroundStale = false;
    }
    g.drawImageTransformed (backgroundCache, juce::AffineTransform::scale (1.0f / scale));
    if (currentPage == workPage)
        paintGenerateButtonHalo (g);
}

// Layers go from back to front, each over the one before, so the order matters. Pages other than
// the work page get only the common layers.
void QuillbeatAudioProcessorEditor::paintBackground (juce::Graphics& g)
{
    const float W = (float)getWidth (), H = (float)getHeight ();
    g.fillAll (palette.background);
    drawPanelBackdrop (g, {0.0f, 0.0f, W, H}, palette);
    drawMetalPanel (g, getLocalBounds (), palette);
    drawBezel (g, {0.0f, 0.0f, W, H}, palette);
    if (!layout.tabArea.isEmpty ())
        drawWellPlate (g, layout.tabArea.toFloat (), palette);
    if (currentPage == workPage)
        paintWorkPage (g);
}

void QuillbeatAudioProcessorEditor::paintWorkPage (juce::Graphics& g)
{
    const bool military = isMilitarySkin (palette.theme);
    if (!layout.displayPanel.isEmpty ())
        drawDisplayPanel (g, layout.displayPanel.toFloat (), palette);

    const auto& control = layout.controlPanel;
    if (control.getWidth () > 0 && control.getHeight () > 0)
    {
        drawPanelPlate (g, control.toFloat (), palette);
        drawHeaderModules (g, control.toFloat (), palette, clearButton.getBounds (), readingModeBox.getBounds ());
        // Offsets in the control panel are given for a size of 512 by 98 and stretched to the real
        // one, each axis on its own. A panel 768 wide puts the two dividers 132 and 408 from its
        // left edge.
        const float ey = (float)control.getHeight () / 98.0f, ex = (float)control.getWidth () / 512.0f;
        const int top = control.getY () + (int)std::nearbyint (8.0f * ey);
        const int bottom = control.getBottom () - (int)std::nearbyint (8.0f * ey);
        if (bottom > top)
            for (const float units : {88.0f, 272.0f})
            {
                const int x = control.getX () + (int)std::nearbyint (units * ex);
                // The military skin gets a single line in the outline colour. Other skins get a
                // dark line with a faint lighter one a pixel to its right, which reads as a
                // groove.
                g.setColour (military ? withAlphaByte (palette.outline, 0x59)
                                      : withAlphaByte (juce::Colours::black, 0x61));
                g.fillRect (x, top, 1, bottom - top);
                if (!military)
                {
                    g.setColour (juce::Colour (0x1f4a5664));
                    g.drawVerticalLine (x + 1, (float)top, (float)bottom);
                }
            }
    }

    const auto& action = layout.actionPanel;
    if (action.getWidth () > 0 && action.getHeight () > 0)
    {
        drawScaledModulePlate (g, action.toFloat (), palette, uiScale);
        drawModulePlate (g, action.toFloat (), palette, uiScale, layout.startClusterArea, layout.endClusterArea,
                         layout.clusterDividerX1, layout.clusterDividerX2, layout.clusterDividerTop,
                         layout.clusterDividerBottom);
    }

    if (!layout.waveformWell.isEmpty ())
        drawMetalWell (g, layout.waveformWell.toFloat (), palette);
}

// The Generate button's shadow and glow follow its state, so they are painted over the kept face. The
// shadow lies within the action panel, clear of the waveform's well.
void QuillbeatAudioProcessorEditor::paintGenerateButtonHalo (juce::Graphics& g)
{
    if (!generateButton.isVisible ())
        return;
    const auto button = generateButton.getBounds ().toFloat ();
    const bool buttonEnabled = generateButton.isEnabled ();
    const float corner = badgeCornerRadius (button, uiScale, isMilitarySkin (palette.theme));
    // The shadow goes when the button is held or disabled, so it looks pressed in. The glow is
    // still drawn in both cases and is told whether the button is enabled.
    if (buttonEnabled && !generateButton.isDown ())
        drawDoubleDropShadow (g, button, uiScale, true, corner);
    drawDisplayGlow (g, button, uiScale, true, buttonEnabled, corner, palette.theme);
}

void QuillbeatAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // These marks are painted above the children, so they would show through the drop overlay or
    // across a dialog if they were not held back here.
    if (currentPage != workPage || midiDropOverlay.isVisible () ||
        juce::ModalComponentManager::getInstance ()->getNumModalComponents () > 0)
        return;

    if (!layout.displayPanel.isEmpty ())
    {
        const int a = juce::roundToInt (6.0f * uiScale);
        // The inset is taken from both sides: at scale 1.5 it is 9, leaving 382 of a 400-wide
        // panel. A panel narrower than both insets gives zero instead of a negative width.
        const int innerWidth = std::max (0, layout.displayPanel.getWidth () - 2 * a);
        const int y = (int)((float)(layout.displayPanel.getY () + a) + (float)readoutAreaHeight);
        drawGoldenDivider (g, {layout.displayPanel.getX () + a, y, innerWidth, 1}, y, palette);
    }

    if (!layout.statusLampArea.isEmpty ())
        paintStatusLamp (g);

    // The glow takes its text and bounds from the label itself, so it follows what the label
    // shows. While busy, the spinner occupies that place.
    if (bigReadout.getText ().isNotEmpty () && bigReadout.isVisible () && !isBusyShown ())
        drawGlowLayers (g, bigReadout.getText (), bigReadout.getBounds (),
                        makeCjkFont (readoutFontSize * uiScale).withExtraKerningFactor (0.075f), palette.accent,
                        palette.accentGlow, juce::Justification::centred);

    if (!layout.footerNoticeArea.isEmpty ())
        drawEngravedText (g, layout.footerNoticeArea.toFloat (), footerNotice (), palette, uiScale);
}

void QuillbeatAudioProcessorEditor::paintStatusLamp (juce::Graphics& g)
{
    // The numbers are the session state cast to int by refreshWith. Being busy overrides the state
    // with 4, whatever the session itself reports.
    int state = workflowState;
    bool lit = true, halo = false;
    const bool playing = isTransportPlaying (lastSnapshot.transport);
    if (isBusyShown ())
    {
        state = 4;
        lit = halo = isBlinkPhaseOn ();
    }
    else if (state == 5 && playing)
    {
        // Here the beat drives the pulse instead of the blink counter. The lamp below does not use
        // lit, so in this state it stays on and only its halo beats; the military tag follows
        // both.
        lit = halo = beatPhaseOn ();
    }
    else if (isBlinkingState (state))
    {
        lit = halo = isBlinkPhaseOn ();
    }

    const auto area = layout.statusLampArea;
    if (isMilitarySkin (palette.theme))
    {
        drawGlowText (g, area, workflowStateTag (state, playing), palette.accent, lit, halo, uiScale);
        return;
    }

    juce::Colour colour = withAlphaByte (palette.textMuted, 0x8c);
    // The switch decides the lamp's own blinking, separately from the halo worked out above.
    // States without a case keep the muted colour and a steady lamp.
    bool lampLit = true;
    switch (state)
    {
    case 2:
        colour = palette.error;
        lampLit = isBlinkPhaseOn ();
        break;
    case 3:
        colour = withAlphaByte (palette.accentAlt, 0x6b);
        break;
    case 4:
        colour = juce::Colours::white;
        lampLit = isBlinkPhaseOn ();
        break;
    case 5:
        colour = palette.accentAlt;
        break;
    case 6:
        colour = juce::Colour (0xffffe082);
        lampLit = isBlinkPhaseOn ();
        break;
    default:
        break;
    }
    const juce::Point<float> centre ((float)(area.getX () + area.getWidth () / 2),
                                     (float)(area.getY () + area.getHeight () / 2));
    drawLed (g, centre, 4.0f * uiScale, colour, lampLit, halo);
}
} // namespace quillbeat
