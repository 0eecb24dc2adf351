// The busy overlay in a real window: its veil takes every click, its spinner turns, its setters repaint
// only on a change.
#include "ui/panels/GeneratingOverlay.h"

#include "gui/GuiTestSupport.h"
#include "ui/support/RepaintCounter.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// The pixel tests below set no palette on their overlay, so their expected colours rest on the
// airport skin being the overlay's default. A new default skin would need a new palette here.
const auto kAirport = makeThemePalette (kSkinAirport);

// A page with a button, and the overlay over all of it.
struct Page final : juce::Component
{
    // The overlay gets the page's full 400 by 300 area and joins after the button, so the button's
    // rectangle, x 40 to 160 and y 40 to 80, lies wholly under it. Both have their bounds before
    // the window shows.
    Page ()
    {
        button.setBounds (40, 40, 120, 40);
        button.onClick = [this] { ++clicks; };
        addAndMakeVisible (button);
        overlay.setBounds (0, 0, 400, 300);
        addAndMakeVisible (overlay);
        addToDesktop (0);
        setBounds (200, 200, 400, 300);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    juce::TextButton button{"Generate"};
    GeneratingOverlay overlay;
    int clicks = 0;
};

// Paints the overlay alone into an image, with no page behind it. The alpha read from a pixel is
// therefore the overlay's own, which is what lets the tests tell bare veil from spinner or text.
juce::Image snapshot (GeneratingOverlay& overlay)
{
    return overlay.createComponentSnapshot (overlay.getLocalBounds ());
}

// Tells message text from what else the overlay draws. An alpha above 200 rules out the bare veil,
// which has 0xbd, or 189; red must be within 40 of the muted text colour; and blue above red rules
// out the warm accent of the spinner.
bool isMuted (juce::Colour c)
{
    return c.getAlpha () > 200 && std::abs (c.getRed () - kAirport.textMuted.getRed ()) < 40 &&
           c.getBlue () > c.getRed ();
}
} // namespace

TEST (GeneratingOverlayGui, VeilOnlyWithoutSpinnerBounds)
{
    GeneratingOverlay overlay;
    overlay.setSize (300, 200);
    overlay.setMessage ("Analysing cues");
    const auto image = snapshot (overlay);
    const auto veil = withAlphaByte (kAirport.well, 0xbd);
    for (const auto& p : {juce::Point<int> (0, 0), juce::Point<int> (150, 100), juce::Point<int> (299, 199)})
    {
        // The image holds premultiplied colour, so reading a half-transparent pixel back rounds it
        // a little; hence the tolerance of 1 for alpha and 2 for blue instead of equality.
        const auto pixel = image.getPixelAt (p.x, p.y);
        EXPECT_NEAR (pixel.getAlpha (), 0xbd, 1);
        EXPECT_NEAR (pixel.getBlue (), veil.getBlue (), 2);
    }
    int other = 0;
    // Adds 1 for each pixel whose alpha is more than 1 away from the veil's. One sum over all
    // 60,000 pixels gives a single failure with a number, where a check per pixel could flood the
    // log.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            other += std::abs (image.getPixelAt (x, y).getAlpha () - 0xbd) > 1;
    EXPECT_EQ (other, 0) << "no spinner and no message without spinner bounds";
}

TEST (GeneratingOverlayGui, SpinnerInItsBoundsAndTheMessageBelow)
{
    GeneratingOverlay overlay;
    overlay.setSize (400, 300);
    overlay.setSpinnerBounds ({150, 80, 100, 100});
    overlay.setMessage ("Analysing cues");
    const auto band = overlay.messageBounds ();
    // The band spans the overlay's width and starts 10 below the spinner: 80 + 100 + 10 = 190,
    // with a height of 22.
    EXPECT_EQ (band, juce::Rectangle<int> (0, 190, 400, 22));
    const auto image = snapshot (overlay);
    int accent = 0, outside = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const bool isAccent = c.getRed () > 200 && c.getGreen () > 130 && c.getBlue () < 120;
            accent += isAccent;
            // Accent pixels may lie up to 10 beyond the spinner's bounds on each side, so x 140 to
            // 259 and y 70 to 189 are allowed; one pixel further out fails the test.
            outside += isAccent && !juce::Rectangle<int> (140, 70, 120, 120).contains (x, y);
        }
    EXPECT_GT (accent, 100);
    EXPECT_EQ (outside, 0);
    int text = 0;
    for (int y = band.getY (); y < band.getBottom (); ++y)
        for (int x = 0; x < 400; ++x)
            text += isMuted (image.getPixelAt (x, y));
    EXPECT_GT (text, 10);

    overlay.setUiScale (2.0f);
    // The gap and the height both follow the scale, the spinner's bounds do not: 180 + 2 * 10 =
    // 200, and 2 * 22 = 44.
    EXPECT_EQ (overlay.messageBounds (), juce::Rectangle<int> (0, 200, 400, 44));
    // A spinner reaching the bottom leaves a band of height 0: the message is not drawn.
    overlay.setSpinnerBounds ({150, 200, 100, 100});
    // The spinner now ends at 300, the overlay's own bottom edge, so no room is left below it, and
    // the height must come out as 0 and not negative.
    EXPECT_EQ (overlay.messageBounds ().getHeight (), 0);
}

TEST (GeneratingOverlayGui, ScaleSizeAndState)
{
    GeneratingOverlay overlay;
    EXPECT_FLOAT_EQ (overlay.getUiScale (), 1.0f);
    EXPECT_FLOAT_EQ (overlay.getSpinnerSize (), 58.0f);
    EXPECT_FALSE (overlay.isActive ());
    EXPECT_TRUE (overlay.getSpinnerBounds ().isEmpty ());
    overlay.setUiScale (0.5f);
    // A scale below the lower limit is raised to 0.75, and the NaN that follows must not get into
    // the stored value.
    EXPECT_FLOAT_EQ (overlay.getUiScale (), 0.75f);
    overlay.setUiScale (std::nanf (""));
    EXPECT_FLOAT_EQ (overlay.getUiScale (), 0.75f);
    EXPECT_TRUE (overlay.isAlwaysOnTop ());
    // Both start as false, so the check passes only if the call below sets them to true.
    bool self = false, children = false;
    overlay.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children);
}

// Counted where the overlay asks for a repaint itself: a paint the window system asks for is not one.
TEST (GeneratingOverlayGui, SettersRepaintOnlyOnAChange)
{
    GeneratingOverlay overlay;
    overlay.setBounds (0, 0, 400, 300);
    overlay.setVisible (true);
    overlay.setSpinnerBounds ({150, 80, 100, 100});
    overlay.setMessage ("Working");
    auto& counter = countRepaints (overlay);

    // The cases run in order on one overlay, and each starts from what the one before left. The
    // NaN size follows 40 and must count as a change. The last case passes the default scale of
    // 1.0 and still expects a repaint, so a repeated scale is not held to silence as a repeated
    // message is.
    const struct
    {
        const char* name;
        std::function<void ()> set;
        bool repaints;
    } cases[] = {
        {"the same message", [&] { overlay.setMessage ("Working"); }, false},
        {"the same size", [&] { overlay.setSpinnerSize (58.0f); }, false},
        {"the same bounds",
         [&] {
             overlay.setSpinnerBounds ({150, 80, 100, 100});
         },
         false},
        {"activity alone", [&] { overlay.setActive (false); }, false},
        {"a new message", [&] { overlay.setMessage ("Importing"); }, true},
        {"a new size", [&] { overlay.setSpinnerSize (40.0f); }, true},
        {"a NaN size", [&] { overlay.setSpinnerSize (std::nanf ("")); }, true},
        {"new bounds",
         [&] {
             overlay.setSpinnerBounds ({100, 80, 100, 100});
         },
         true},
        {"an angle", [&] { overlay.setSpinnerAngle (0.0f); }, true},
        {"a frame", [&] { overlay.advanceFrame (); }, true},
        {"a palette", [&] { overlay.setPalette (makeThemePalette (kSkinMilitary)); }, true},
        {"a scale", [&] { overlay.setUiScale (1.0f); }, true},
    };
    for (const auto& c : cases)
    {
        const int before = counter.count;
        c.set ();
        // The difference must be exactly 1, so a setter that asks for two repaints for one change
        // fails as well.
        EXPECT_EQ (counter.count - before, c.repaints ? 1 : 0) << c.name;
    }
}

// The frames are counted, not timed: the test waits for the timer's first frame, then turns them itself.
TEST (GeneratingOverlayGui, TheSpinnerTurnsWhileActive)
{
    Page page;
    auto& overlay = page.overlay;
    overlay.setSpinnerAngle (0.5f);
    EXPECT_FALSE (overlay.isAnimating ());
    overlay.setActive (true);
    EXPECT_TRUE (overlay.isActive ());
    EXPECT_TRUE (overlay.isAnimating ());
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return overlay.getFramesTurned () >= 1; })) << "the 33 ms timer runs";

    overlay.setActive (false);
    EXPECT_FALSE (overlay.isAnimating ());
    // The timer has turned at least one frame by now, yet the loop expects the count to be 1 after
    // its first step. Stopping or setting the angle must therefore start the count again.
    overlay.setSpinnerAngle (0.5f);
    for (int frame = 1; frame <= 3; ++frame)
    {
        overlay.advanceFrame ();
        EXPECT_EQ (overlay.getFramesTurned (), frame);
        EXPECT_FLOAT_EQ (overlay.getSpinnerAngle (), 0.5f + (float)frame * GeneratingOverlay::kRadiansPerFrame);
    }
    // Three periods of the 33 ms timer fit into 100 ms, so a timer still running would push the
    // count past 3.
    runMessages (100);
    EXPECT_EQ (overlay.getFramesTurned (), 3) << "a stopped spinner stays where it is";
}

TEST (GeneratingOverlayGui, TakesEveryClick)
{
    Page page;
    runMessages (50);
    click (page.button);
    EXPECT_EQ (page.clicks, 0) << "the overlay is over the button";
    // The counter-check: the same click gets through once the overlay is hidden, so the 0 above
    // came from the overlay and not from a click that missed the button.
    page.overlay.setVisible (false);
    click (page.button);
    EXPECT_EQ (page.clicks, 1);

    // Siblings added later still lie under it.
    page.overlay.setVisible (true);
    juce::TextButton later ("Later");
    int laterClicks = 0;
    later.onClick = [&laterClicks] { ++laterClicks; };
    later.setBounds (200, 200, 100, 40);
    page.addAndMakeVisible (later);
    // A child added last would normally lie in front. The overlay is always on top, so it keeps
    // the last index, here 2 of the three children.
    EXPECT_EQ (page.getIndexOfChildComponent (&page.overlay), page.getNumChildComponents () - 1);
    click (later);
    EXPECT_EQ (laterClicks, 0);
}
