/*
 * Paints toggle buttons with the look and feel and judges the faces by counting pixels near a
 * colour or by measuring where such pixels lie. The style identifiers set on a toggle select its
 * face, while one without any follows the current skin. StyledToggle builds and paints the button,
 * and near supplies the colour test for the probes. The last two tests call the icon and glow
 * drawing functions directly, without a button.
 */
#include "ui/look/QuillbeatLookAndFeel.h"
#include "ui/look/ToggleFaces.h"

#include "PaintProbe.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// Holds a toggle that is ready to paint. The constructor sets styles, text, size and state, with
// no notification sent; paint can be called again for another button state.
struct StyledToggle
{
    juce::ToggleButton toggle;

    StyledToggle (std::initializer_list<const juce::Identifier*> styleIds, const juce::String& text, int width,
                  int height, bool on)
    {
        for (const auto* id : styleIds)
            setComponentStyle (toggle, *id);
        toggle.setButtonText (text);
        toggle.setSize (width, height);
        toggle.setToggleState (on, juce::dontSendNotification);
    }

    juce::Image paint (QuillbeatLookAndFeel& lookAndFeel, juce::Button::ButtonState state = juce::Button::buttonNormal)
    {
        toggle.setState (state);
        // The background is transparent, so the alpha of a pixel tells the face from untouched
        // ground.
        return paintComponent (toggle, lookAndFeel, juce::Colours::transparentBlack);
    }
};

// Pixels with an alpha of 200 or less never match, which leaves out soft edges and glows. The rest
// are compared as if opaque, so a slight transparency does not count as a colour difference.
std::function<bool (juce::Colour)> near (juce::Colour colour, int tolerance)
{
    return [colour, tolerance] (juce::Colour c)
    {
        return c.getAlpha () > 200 &&
               channelDistance (c.withAlpha ((juce::uint8)255), colour.withAlpha ((juce::uint8)255)) <= tolerance;
    };
}

} // namespace

TEST (ToggleFaces, CheckboxTickWhenOnAndNeverItsText)
{
    QuillbeatLookAndFeel lookAndFeel;
    const auto& palette = lookAndFeel.getPalette ();
    StyledToggle on ({&styles::qbCheckboxToggle}, "Mute this cue", 24, 24, true);
    StyledToggle silent ({&styles::qbCheckboxToggle}, {}, 24, 24, true);
    StyledToggle off ({&styles::qbCheckboxToggle}, "Mute this cue", 24, 24, false);
    const auto ticked = on.paint (lookAndFeel);
    EXPECT_GT (countPixels (ticked, ticked.getBounds (), near (palette.accent, 10)), 15);
    // The same box with and without text must match pixel for pixel, which catches text in any
    // colour.
    EXPECT_EQ (differingPixels (ticked, silent.paint (lookAndFeel)), 0) << "the text is never drawn";
    const auto clear = off.paint (lookAndFeel);
    // The tolerance is wider here, 60 instead of 10, to make the check stricter: not even a rough
    // accent may appear in a box that is off.
    EXPECT_EQ (countPixels (clear, clear.getBounds (), near (palette.accent, 60)), 0);
}

TEST (ToggleFaces, MixedCheckboxDrawsAShortBarInsteadOfTheTick)
{
    // The boxes a mixed one stands for disagree: an accent bar across the middle, whatever the toggle state;
    // without the style the same toggles draw as before.
    QuillbeatLookAndFeel lookAndFeel;
    const auto& palette = lookAndFeel.getPalette ();
    const auto accent = near (palette.accent, 10);
    for (const bool on : {false, true})
    {
        StyledToggle mixed ({&styles::qbCheckboxToggle, &styles::qbMixed}, {}, 24, 24, on);
        const auto image = mixed.paint (lookAndFeel);
        // The bounds of the accent pixels tell the shapes apart: a bar is wide and at most 3 px
        // high, a tick is taller than 5. The centre of the 24 px box is 12.
        const auto bar = boundsOf (image, accent);
        ASSERT_FALSE (bar.isEmpty ()) << on;
        EXPECT_LE (bar.getHeight (), 3) << "a bar, not a tick";
        EXPECT_GE (bar.getWidth (), 6);
        EXPECT_NEAR (bar.getCentreY (), 12, 1);
        EXPECT_NEAR (bar.getCentreX (), 12, 1);

        StyledToggle plain ({&styles::qbCheckboxToggle}, {}, 24, 24, on);
        const auto ticked = plain.paint (lookAndFeel);
        EXPECT_EQ (countPixels (ticked, ticked.getBounds (), accent) > 0, on) << on;
        if (on)
        {
            EXPECT_GT (boundsOf (ticked, accent).getHeight (), 5) << "the tick stays for a box that is not mixed";
        }
    }
}

TEST (ToggleFaces, UnstyledTogglesFollowTheSkin)
{
    // The military skin's lever switch leaves the left 38 % to the lever; the airport lamp switch
    // lets the caption start at the left edge.
    const auto textColour = [] (const QuillbeatLookAndFeel& l) { return l.getPalette ().textSecondary; };
    for (const int theme : {kSkinAirport, kSkinMilitary})
    {
        QuillbeatLookAndFeel lookAndFeel;
        lookAndFeel.applyTheme (theme);
        // Wide letters in a long caption make sure that its ink begins right where the text area
        // does.
        StyledToggle toggle ({}, "WWWW WWWW WWWW WWWW", 120, 40, false);
        const auto image = toggle.paint (lookAndFeel);
        const auto caption = boundsOf (image, near (textColour (lookAndFeel), 30));
        ASSERT_FALSE (caption.isEmpty ()) << theme;
        if (theme == kSkinMilitary)
        {
            // 0.38 * 119 = 45.2, so the caption may start at x 45 at the earliest in this 120 px
            // wide toggle.
            EXPECT_GE (caption.getX (), juce::roundToInt (0.38f * 119.0f));
        }
        else
        {
            EXPECT_LE (caption.getX (), 3);
        }
        // Only the military lever has its fixed green lamp.
        const bool leverLamp = countPixels (image, image.getBounds (), near (juce::Colour (0xff263326), 2)) > 3;
        // The toggle is off, so the lamp looked for is the dark green one, not the lit one.
        EXPECT_EQ (leverLamp, theme == kSkinMilitary) << theme;
    }
}

TEST (ToggleFaces, HorizontalSwitchInTheMilitarySkinShowsItsOrangeLamp)
{
    QuillbeatLookAndFeel lookAndFeel;
    lookAndFeel.applyTheme (kSkinMilitary);
    StyledToggle toggle ({&styles::qbHorizontalSwitch}, {}, 63, 30, true);
    const auto image = toggle.paint (lookAndFeel);
    // The 62 x 28 face sits centred in the 63 x 30 button, which leaves 0.5 px at the sides and 1
    // px above and below. The rectangle has to match that layout, or the probe misses the lamp.
    const auto lamp = lampSwitchLamp ({0.5f, 1.0f, 62.0f, 28.0f}, true);
    const auto centre = image.getPixelAt ((int)lamp.getCentreX (), (int)lamp.getCentreY ());
    EXPECT_GT (centre.getRed (), 230);
    EXPECT_GT (centre.getGreen (), 0x8f);
    EXPECT_LT (centre.getBlue (), 0x80) << "ff8f00 brightened at its centre";
    // The face is 62 wide, so its middle is near x 31.
    EXPECT_GT (lamp.getX (), 31.0f) << "on is the right end";
}

TEST (ToggleFaces, UprightAirportSwitchLampIsAtTheTopWhenOn)
{
    QuillbeatLookAndFeel lookAndFeel;
    const auto lampColour = lookAndFeel.getPalette ().accentAlt;
    const auto lampPixels = [&] (const juce::Image& image)
    { return boundsOf (image, near (lampColour.brighter (0.2f), 50)); };
    // Both styles are needed for this face; with qbVerticalSwitch alone the lever is drawn, as the
    // next test shows.
    StyledToggle on ({&styles::qbVerticalSwitch, &styles::qbVerticalAirportSwitch}, {}, 40, 90, true);
    StyledToggle off ({&styles::qbVerticalSwitch, &styles::qbVerticalAirportSwitch}, {}, 40, 90, false);
    const auto lit = lampPixels (on.paint (lookAndFeel));
    ASSERT_FALSE (lit.isEmpty ());
    // Above the middle of the 90 px high button.
    EXPECT_LT (lit.getCentreY (), 45);
    // Laid out as if 88 x 39 and turned: the face is 62 e by 28 e with e = min (39 / 28, 88 / 62).
    const float e = std::min (39.0f / 28.0f, 88.0f / 62.0f);
    // Here 39 / 28 = 1.393 is smaller than 88 / 62 = 1.419, so the width decides: the face is
    // about 86.4 px high and 39 px wide.
    const auto face = boundsOf (off.paint (lookAndFeel), hasInk);
    EXPECT_NEAR (face.getHeight (), 62.0f * e, 2.0f);
    EXPECT_NEAR (face.getWidth (), 28.0f * e, 2.0f);
}

TEST (ToggleFaces, VerticalSwitchAloneIsTheLever)
{
    QuillbeatLookAndFeel lookAndFeel;
    StyledToggle on ({&styles::qbVerticalSwitch}, {}, 40, 70, true);
    StyledToggle off ({&styles::qbVerticalSwitch}, {}, 40, 70, false);
    // The airport accent is amber, so this green cannot come from the palette: the lever brings
    // its own lamp colours.
    EXPECT_GT (countPixels (on.paint (lookAndFeel), {0, 0, 40, 70}, near (juce::Colour (0xff6bff6b), 4)), 5)
        << "the lever's lamp is the same green in the airport skin";
    EXPECT_GT (countPixels (off.paint (lookAndFeel), {0, 0, 40, 70}, near (juce::Colour (0xff263326), 2)), 5);
}

TEST (ToggleFaces, DisabledSwitchFadesButItsCaptionDoesNot)
{
    QuillbeatLookAndFeel lookAndFeel;
    const auto& palette = lookAndFeel.getPalette ();
    // The caption has its own disabled colours. For a toggle that is on, the accent already
    // carries alpha 115; fading it again with the switch would leave about 52.
    const struct
    {
        bool on;
        juce::Colour caption;
    } cases[] = {{false, palette.textMuted}, {true, withAlphaByte (palette.accent, 115)}};
    // Finds the core of a stroke, where smoothing has not lowered the alpha. The first of equal
    // pixels wins, and a blank area returns a transparent colour.
    const auto mostOpaque = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        juce::Colour best;
        for (int y = area.getY (); y < area.getBottom (); ++y)
            for (int x = area.getX (); x < area.getRight (); ++x)
                if (image.getPixelAt (x, y).getAlpha () > best.getAlpha ())
                    best = image.getPixelAt (x, y);
        return best;
    };
    for (const auto& c : cases)
    {
        // A short caption at the left, the switch's 62 x 28 face in the middle.
        StyledToggle toggle ({&styles::qbHorizontalSwitch}, "WW", 200, 30, c.on);
        toggle.toggle.setEnabled (false);
        const auto image = toggle.paint (lookAndFeel);
        // The face spans x 69 to 131, so this area lies inside it and the caption's area at the
        // left stays clear of it. Opacity 0.45 gives 0.45 * 255 = 115, with 1 to spare.
        EXPECT_LE (mostOpaque (image, {80, 0, 40, 30}).getAlpha (), 116) << "the switch at opacity 0.45";
        const auto caption = mostOpaque (image, {0, 0, 30, 30});
        EXPECT_NEAR (caption.getAlpha (), c.caption.getAlpha (), 2) << c.on;
        EXPECT_LE (channelDistance (caption.withAlpha ((juce::uint8)255), c.caption.withAlpha ((juce::uint8)255)), 6)
            << c.on;
    }
}

TEST (ToggleFaces, IconButtonColours)
{
    const struct
    {
        const char* name;
        bool on, enabled;
        juce::Button::ButtonState state;
        // Names the palette field that the icon must use. Hovering must not brighten the accent
        // beyond a tolerance of 3, and being disabled outranks being on.
        juce::Colour ThemePalette::*colour;
    } cases[] = {
        {"on and enabled, hovered: the accent", true, true, juce::Button::buttonOver, &ThemePalette::accent},
        {"off, enabled", false, true, juce::Button::buttonNormal, &ThemePalette::textSecondary},
        {"on but disabled: muted", true, false, juce::Button::buttonNormal, &ThemePalette::textMuted},
    };
    for (const auto* style : {&styles::qbMetronomeButton, &styles::qbMuteButton})
        for (const auto& c : cases)
        {
            QuillbeatLookAndFeel lookAndFeel;
            StyledToggle button ({style}, "never drawn", 40, 40, c.on);
            button.toggle.setEnabled (c.enabled);
            const auto image = button.paint (lookAndFeel, c.state);
            EXPECT_GT (countPixels (image, image.getBounds (), near (lookAndFeel.getPalette ().*c.colour, 3)), 8)
                << style->toString () << ": " << c.name;
        }
}

TEST (ToggleFaces, MutedSpeakerShowsTheSlashAndNoWaves)
{
    const auto speaker = [] (bool muted)
    {
        return paintImage (56, 56,
                           [muted] (juce::Graphics& g) {
                               drawSpeakerIcon (g, {0, 0, 56, 56}, muted, juce::Colours::white);
                           });
    };
    // Both icons are probed at the same two points: each point is inked in one and nearly clear in
    // the other, so swapped drawings fail. The 56 px icon has 2 px per grid unit, which takes (15,
    // 14) to pixel (30, 28).
    const auto waves = speaker (false), muted = speaker (true);
    // Grid point (21.2, 14.9) is the large wave's far side; (15, 14) lies on the slash only.
    EXPECT_GT (waves.getPixelAt (42, 29).getAlpha (), 128);
    EXPECT_LT (muted.getPixelAt (42, 29).getAlpha (), 20);
    EXPECT_GT (muted.getPixelAt (30, 28).getAlpha (), 128);
    EXPECT_LT (waves.getPixelAt (30, 28).getAlpha (), 20);
}

TEST (ToggleFaces, LampGlowLayersGrowOutwards)
{
    const auto image = paintImage (40, 40,
                                   [] (juce::Graphics& g) {
                                       drawLampGlow (g, {16, 16, 8, 8}, juce::Colours::white, 4.0f);
                                   });
    const auto ink = boundsOf (image, hasInk);
    // The glow reaches three steps of 0.32 * 4 px beyond the lamp: 16 - 3.84 = 12.16.
    EXPECT_NEAR (ink.getX (), 16 - 3 * 0.32 * 4, 1.0);
    // Compares the lamp's centre with a point 2 px outside its left edge, where the glow must be
    // fainter.
    EXPECT_GT (image.getPixelAt (20, 20).getAlpha (), image.getPixelAt (14, 20).getAlpha ());
}
