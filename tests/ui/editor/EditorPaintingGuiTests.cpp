// The window painted into images: both skins on every page, the status tag and lamp, the readout's glow.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/ScopedUiLanguage.h"
#include "ui/look/PaintProbe.h"
#include "ui/support/EditorProbe.h"
#include "ui/support/FakeEditorSession.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// A real editor over a scripted session and a silent processor, painted into an image without a
// screen. The session's fields are filled before the editor is built, so it opens in the Ready
// state with the wanted reading mode. A test then ticks it, since the ticks carry the snapshot
// into the controls, and reads pixels from the image. The editor is declared last and so destroyed
// before the things it refers to.
struct Window
{
    explicit Window (int readingMode)
    {
        session.snapshot.status.hasTimeline = true;
        session.snapshot.status.sessionState = SessionState::Ready;
        session.snapshot.status.settings.barReadingMode = readingMode;
        editor = std::make_unique<QuillbeatAudioProcessorEditor> (processor, session);
        editor->setClock (time.clock ());
    }

    juce::Image snapshot () { return editor->createComponentSnapshot (editor->getLocalBounds ()); }

    FakeEditorSession session;
    SilentProcessor processor;
    ManualClock time;
    std::unique_ptr<QuillbeatAudioProcessorEditor> editor;
};

// All three channels must be light and blue at least as strong as red, so a warm grey such as 190,
// 185, 180 is refused.
bool isSilver (juce::Colour c)
{
    return c.getRed () > 160 && c.getGreen () > 160 && c.getBlue () > 170 && c.getBlue () >= c.getRed ();
}

// Each channel is checked by itself, so a dark but strongly tinted pixel such as 20, 120, 20 does
// not count as dark.
bool isDark (juce::Colour c)
{
    return c.getRed () < 90 && c.getGreen () < 90 && c.getBlue () < 90;
}

// The brightest green of an area: the military tag's ink.
int brightestGreen (const juce::Image& image, juce::Rectangle<int> area)
{
    // Starts at 0, so an empty area gives 0 and fails the checks for a lit tag instead of passing
    // them.
    int best = 0;
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            best = std::max (best, (int)image.getPixelAt (x, y).getGreen ());
    return best;
}
} // namespace

TEST (EditorPainting, BothSkinsOnEveryPage)
{
    ScopedUiLanguage english (kEnglish);
    for (const int mode : {0, 1})
        for (const int page : {0, 1, 2})
        {
            // A fresh window for each pair of mode and page, so no page is painted with anything
            // left over from the one before.
            Window window (mode);
            window.editor->timerCallback ();
            window.editor->showPage (page);
            const auto image = window.snapshot ();
            const auto name = juce::String (mode == 1 ? "military" : "airport") + " page " + juce::String (page);
            keepForInspection (image, "editor-" + name.replace (" ", "-"));
            const auto bezel = image.getPixelAt (5, 310);
            if (mode == 0)
            {
                EXPECT_TRUE (isSilver (bezel)) << name << ": " << bezel.toDisplayString (true);
            }
            else
            {
                // The grille: dark metal with its dots, two shades within a few pixels.
                int lighter = 0, darker = 0;
                // Eight pixels in a row, x 2 to 9. The reference pixel at x 5 is among them and
                // counts as neither lighter nor darker than itself.
                for (int x = 2; x < 10; ++x)
                {
                    const auto c = image.getPixelAt (x, 310);
                    EXPECT_TRUE (isDark (c)) << name << " at x " << x << ": " << c.toDisplayString (true);
                    lighter += c.getBrightness () > bezel.getBrightness ();
                    darker += c.getBrightness () < bezel.getBrightness ();
                }
                // A plain dark fill would pass the darkness check on each pixel but give 0 here;
                // one pixel of another shade is enough.
                EXPECT_GT (lighter + darker, 0) << name << ": no dots";
            }
        }
}

TEST (EditorPainting, TheStatusTagBlinksWhileBusyAndTheReadoutGlowsOtherwise)
{
    Window window (1);
    auto& editor = *window.editor;
    // The first tick takes over the Ready state and leaves the blink count at 0, which the pattern
    // further down starts from.
    editor.timerCallback ();
    const auto tag = editor.getLayout ().statusLampArea;

    const auto ready = window.snapshot ();
    EXPECT_GT (brightestGreen (ready, tag), 200) << "[READY] stands lit";
    const auto readout = child (editor, "bigReadout")->getBounds ();
    const auto accent = editor.getPalette ().accent;
    // Pixels within a distance of 24 of the accent are counted, so softened edges of the digits or
    // letters still belong. More than 100 are asked for, so a few stray pixels do not pass for a
    // lit text.
    EXPECT_GT (countPixels (ready, readout, [accent] (juce::Colour c) { return channelDistance (c, accent) < 24; }),
               100)
        << "the readout glows in the accent";

    editor.beginBusyOperation ();
    juce::String lit;
    // Fifteen ticks are one whole period. Each tick is painted afresh, so the string records what
    // can be seen and not the counter.
    for (int tick = 0; tick < 15; ++tick)
    {
        editor.timerCallback ();
        lit << (brightestGreen (window.snapshot (), tag) > 150 ? "1" : "0");
    }
    // The count goes on from 1 at the first busy tick: on while it is below 8 of every 15.
    EXPECT_EQ (lit, "111111100000001") << "[GEN] 8 ticks on, 7 off";
    EXPECT_EQ (child<juce::Label> (editor, "bigReadout")->getText (), "") << "the spinner takes the readout's place";
}

TEST (EditorPainting, TheAirportLampAndNothingOverChildrenOnOtherPages)
{
    Window window (0);
    auto& editor = *window.editor;
    editor.timerCallback ();
    const auto lamp = editor.getLayout ().statusLampArea;
    const auto palette = makeThemePalette (kSkinAirport);
    const auto centre = window.snapshot ().getPixelAt (lamp.getCentreX (), lamp.getCentreY ());
    // The lamp is sampled at its centre, away from its rim, and compared with a palette made for
    // the airport skin and not with the editor's own.
    EXPECT_LT (channelDistance (centre, palette.accentAlt), 40) << "Ready: a lit lamp in the second accent";

    // The footer notice is engraved over the Work page only; on the Settings page the window paints nothing over
    // its children there (the page draws its own footer in that place).
    const auto notice = editor.getLayout ().footerNoticeArea;
    ASSERT_FALSE (notice.isEmpty ());
    // Counts the pixels that differ from their left neighbour by more than 12, a measure of
    // lettering that needs no knowledge of its colours. It starts one column in, so it compares
    // only pixels inside the area.
    const auto edges = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY (); y < area.getBottom (); ++y)
            for (int x = area.getX () + 1; x < area.getRight (); ++x)
                count += channelDistance (image.getPixelAt (x, y), image.getPixelAt (x - 1, y)) > 12;
        return count;
    };
    EXPECT_GT (edges (window.snapshot (), notice), 20);
    editor.showPage (QuillbeatAudioProcessorEditor::settingsPage);
    // The image starts fully transparent, so whatever is painted on it can be told by its alpha
    // alone.
    juce::Image over (juce::Image::ARGB, editor.getWidth (), editor.getHeight (), true);
    {
        juce::Graphics g (over);
        // Called directly and not through a snapshot, so the page's own footer is not in the image
        // and cannot be mistaken for the window's painting.
        editor.paintOverChildren (g);
    }
    int painted = 0;
    for (int y = notice.getY (); y < notice.getBottom (); ++y)
        for (int x = notice.getX (); x < notice.getRight (); ++x)
            painted += over.getPixelAt (x, y).getAlpha () != 0;
    EXPECT_EQ (painted, 0);
}
