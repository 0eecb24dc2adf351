// The drop overlay at the window's reference size in both skins: the veil, the card's corner and its
// outline, probed in the painted pixels.
#include "ui/panels/MidiDropOverlay.h"

#include "ui/look/PaintProbe.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// Lays a colour over an opaque one at an alpha from 0 to 255. The cast matters: it selects the
// byte version of withAlpha, where the float version expects 0 to 1.
juce::Colour over (juce::Colour below, juce::Colour colour, int alpha)
{
    return below.overlaidWith (colour.withAlpha ((juce::uint8)alpha));
}
} // namespace

TEST (MidiDropOverlay, VeilCardAndOutlineInBothSkins)
{
    const struct
    {
        const char* name;
        int theme;
        // Which accent outlines the card: true expects palette.accent, false palette.accentAlt.
        bool militaryOutline;
    } cases[] = {{"airport: the outline in the second accent", kSkinAirport, false},
                 {"military: the outline in the accent", kSkinMilitary, true}};
    for (const auto& c : cases)
    {
        const auto palette = makeThemePalette (c.theme);
        MidiDropOverlay overlay;
        overlay.setPalette (palette);
        overlay.setUiScale (1.0f);
        overlay.setBounds (0, 0, 540, 620);
        QuillbeatLookAndFeel lookAndFeel;
        const auto image = paintComponent (overlay, lookAndFeel, juce::Colours::black);

        // The expected colours are stacked in painting order: the veil over the black background,
        // the card over the veil, the outline over the card. A changed alpha in a lower layer
        // shifts the colours above it too.
        const auto veil = over (juce::Colours::black, palette.well, 0xd1);
        const auto card = over (veil, palette.surface, 0xeb);
        const auto outlineColour = c.militaryOutline ? palette.accent : palette.accentAlt;
        // The probes place the card's edge at 24. A pixel at x 10 is outside it, one at x 40
        // inside, and (25, 25) is within the square corner but must still show the veil, as the
        // corner is rounded.
        EXPECT_LE (channelDistance (pixelAt (image, 10, 300), veil), 2) << c.name << ": the veil beside the card";
        EXPECT_LE (channelDistance (pixelAt (image, 25, 25), veil), 2) << c.name << ": the rounded corner is cut";
        EXPECT_LE (channelDistance (pixelAt (image, 40, 300), card), 2) << c.name << ": the card inside";
        EXPECT_LE (channelDistance (pixelAt (image, 270, 590), card), 2) << c.name << ": the card's bottom";
        EXPECT_LE (channelDistance (pixelAt (image, 24, 300), over (card, outlineColour, 0x8c)), 3)
            << c.name << ": the outline over the card's edge";
        EXPECT_LE (channelDistance (pixelAt (image, 270, 24), over (card, outlineColour, 0x8c)), 3)
            << c.name << ": the top edge";
        // The texts sit in the card's middle, in the text colours.
        const auto texts =
            countPixels (image, {52, 48, 436, 524}, [&] (juce::Colour p) { return channelDistance (p, card) > 40; });
        EXPECT_GT (texts, 200) << c.name;
    }

    MidiDropOverlay small;
    small.setUiScale (0.5f);
    EXPECT_EQ (small.getUiScale (), 0.75f);
    // Two margins of 24, or of 18 at scale 0.75, take more than the 30 pixels there are, so no
    // card fits.
    small.setBounds (0, 0, 30, 30);
    QuillbeatLookAndFeel lookAndFeel;
    const auto image = paintComponent (small, lookAndFeel, juce::Colours::black);
    const auto veil = over (juce::Colours::black, makeThemePalette (kSkinAirport).well, 0xd1);
    EXPECT_LE (channelDistance (pixelAt (image, 15, 15), veil), 3) << "too small for a card: the veil alone";
}
