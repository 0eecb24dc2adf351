// The speaking-rate ladder: what each zone and menu item reports from each state, the beamed notes of the
// airport skin, and a menu that outlives its column.
#include "ui/editor/RateLadderColumn.h"

#include "common/MessageLoop.h"
#include "ui/look/PaintProbe.h"
#include "ui/support/MouseEvents.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
struct Ladder
{
    Ladder ()
    {
        column.setSize (120, 20); // zones of 15.6 px at each end
        column.onChange = [this] (int step) { reported.push_back (step); };
    }

    // Runs one action and returns what it reported. Empty means no report, which keeps silence
    // apart from a reported 0 or -1. More than one report for an action fails here.
    std::optional<int> report (const std::function<void ()>& action)
    {
        reported.clear ();
        action ();
        EXPECT_LE (reported.size (), 1u);
        return reported.empty () ? std::nullopt : std::optional<int> (reported.front ());
    }

    RateLadderColumn column;
    std::vector<int> reported;
};

// One point inside each end zone: on a width of 120 the left zone reaches to 15.6 and the right
// one begins at 104.4.
constexpr float kMinusX = 5.0f, kPlusX = 115.0f;
} // namespace

TEST (RateLadderColumnGui, EachZoneAndMenuItemReportsFromEachState)
{
    // The state before the action, the action, and the step expected from onChange; an empty value
    // means that nothing may be reported.
    struct Case
    {
        int rateStep;
        bool custom;
        float x;      // a click there, or
        int menuItem; // a menu result when x is 0
        std::optional<int> reported;
    };
    // Step -1 is the automatic rate, from which minus gives 0 and plus gives 1. Steps end at 0 and
    // 5, where a further click is silent. A custom rate counts as no step, so minus from 3 gives
    // 0, not 2. Menu item n stands for step n - 1 and 100 for automatic: item 6 gives 5, item 9 is
    // held to 5, 0 and -1 give nothing. Choosing what already holds is silent, but 100 reports -1
    // when the rate is custom.
    const std::vector<Case> cases = {
        {-1, false, kMinusX, 0, 0}, {-1, false, kPlusX, 0, 1},  {-1, true, kMinusX, 0, 0}, {-1, true, kPlusX, 0, 1},
        {3, true, kMinusX, 0, 0},   {0, false, kMinusX, 0, {}}, {0, false, kPlusX, 0, 1},  {5, false, kPlusX, 0, {}},
        {5, false, kMinusX, 0, 4},  {2, false, kPlusX, 0, 3},   {-1, false, 0, 100, {}},   {-1, true, 0, 100, -1},
        {2, false, 0, 100, -1},     {2, false, 0, 3, {}},       {2, false, 0, 6, 5},       {-1, true, 0, 1, 0},
        {2, false, 0, 0, {}},       {2, false, 0, -1, {}},      {2, false, 0, 9, 5},
    };
    for (const auto& c : cases)
    {
        // A new column for each case, so no state carries over from the one before.
        Ladder ladder;
        ladder.column.rateStep = c.rateStep;
        ladder.column.customRate = c.custom;
        const auto got = ladder.report (
            [&]
            {
                // An x of 0 marks a menu case, so the table cannot describe a click at the very
                // edge.
                if (c.x > 0)
                    ladder.column.mouseDown (pressAt (ladder.column, c.x, 10));
                else
                    ladder.column.handleRateMenuResult (c.menuItem);
            });
        EXPECT_EQ (got, c.reported) << "step " << c.rateStep << " custom " << c.custom << " x " << c.x << " item "
                                    << c.menuItem;
    }

    Ladder disabled;
    disabled.column.setEnabled (false);
    EXPECT_EQ (disabled.report ([&] { disabled.column.mouseDown (pressAt (disabled.column, kPlusX, 10)); }),
               std::nullopt);
}

// Builds the menu without showing it and reads its ticks. Step 4 ticks item 5, the automatic rate
// ticks item 100, and a custom rate ticks none, as no item stands for it.
TEST (RateLadderColumnGui, TheMenuTicksTheShownRateOnly)
{
    struct Case
    {
        int rateStep;
        bool custom;
        int ticked; // 0: none
    };
    for (const auto& c : {Case{-1, false, 100}, Case{-1, true, 0}, Case{4, false, 5}})
    {
        RateLadderColumn column;
        column.rateStep = c.rateStep;
        column.customRate = c.custom;
        int ticked = 0, items = 0;
        const auto menu = column.buildRateMenu ();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        {
            ++items;
            if (it.getItem ().isTicked)
                ticked = it.getItem ().itemID;
        }
        // Six steps, 0 to 5, and the automatic entry.
        EXPECT_EQ (items, 7);
        EXPECT_EQ (ticked, c.ticked) << c.rateStep << " " << c.custom;
    }
}

TEST (RateLadderColumnGui, AirportRungsAreBeamedNotes)
{
    const juce::Rectangle<float> face (20.0f, 1.0f, 60.0f, 30.0f);
    struct Case
    {
        int step;
        size_t heads, beams;
        bool triplet;
    };
    // Even steps have two heads, odd ones three and a triplet box. The beams are step / 2 + 1 in
    // whole numbers, so step 4 and step 5 both have three. Steps outside the ladder take the
    // nearest end: -3 is drawn as 0 and 9 as 5.
    for (const auto& c : {Case{0, 2, 1, false}, Case{1, 3, 1, true}, Case{2, 2, 2, false}, Case{3, 3, 2, true},
                          Case{4, 2, 3, false}, Case{5, 3, 3, true}, Case{-3, 2, 1, false}, Case{9, 3, 3, true}})
    {
        const auto geometry = rungNotesGeometry (face, c.step);
        EXPECT_EQ (geometry.heads.size (), c.heads) << c.step;
        EXPECT_EQ (geometry.stems.size (), c.heads) << c.step;
        EXPECT_EQ (geometry.beams.size (), c.beams) << c.step;
        EXPECT_EQ (geometry.tupletBox.has_value (), c.triplet) << c.step;
        for (const auto& beam : geometry.beams)
        {
            // A beam runs from the outer edge of the first stem to the outer edge of the last,
            // half a stem's thickness beyond each stem's middle line.
            EXPECT_NEAR (beam.getX (), geometry.stems.front ().from.x - 0.5f * geometry.stemThickness, 0.01f);
            EXPECT_NEAR (beam.getRight (), geometry.stems.back ().from.x + 0.5f * geometry.stemThickness, 0.01f);
        }
        const float centreOfGroup = 0.5f * (geometry.heads.front ().x + geometry.heads.back ().x);
        EXPECT_NEAR (centreOfGroup, face.getCentreX (), 0.01f) << "the group is centred";
    }
    // A face only 3 px wide yields no notes at all instead of squeezed ones.
    EXPECT_TRUE (rungNotesGeometry ({0, 0, 3, 30}, 0).heads.empty ());

    // Painted: ink on each head's centre, on each beam, and the "3" only for a triplet.
    const auto ink = juce::Colours::white;
    // Steps 0 and 1 both have one beam, so the triplet's third note and digit are what sets their
    // pictures apart.
    for (const int step : {0, 1})
    {
        const auto image = paintImage (100, 32, [&] (juce::Graphics& g) { drawRungNotes (g, face, ink, step); });
        const auto geometry = rungNotesGeometry (face, step);
        for (const auto& head : geometry.heads)
            EXPECT_GT (pixelAt (image, juce::roundToInt (head.x), juce::roundToInt (head.y)).getBrightness (), 0.5f);
        for (const auto& beam : geometry.beams)
            EXPECT_GT (pixelAt (image, juce::roundToInt (beam.getCentreX ()), (int)beam.getCentreY ()).getBrightness (),
                       0.3f);
        // The rows above the notes where the digit stands. For the face's height of 30 this is 0.9
        // * max (8.4, 7) = 7.56, rounded to 8 rows.
        const juce::Rectangle<int> digitBand (0, 0, 100, juce::roundToInt (0.9f * std::max (0.28f * 30.0f, 7.0f)));
        const int digitInk = countPixels (image, digitBand, [] (juce::Colour c) { return c.getBrightness () > 0.5f; });
        // Together the two checks leave no middle ground: a count from 1 to 5 fails for either
        // step.
        EXPECT_EQ (digitInk > 5, step == 1) << digitInk;
        EXPECT_EQ (digitInk == 0, step == 0) << digitInk;
    }
}

// The column goes with its window while its menu is open: the dismissal later reaches nothing.
TEST (RateLadderColumnGui, AMenuOutlivingItsColumnReportsNothing)
{
    // Declared outside the block, because the callback writes to it and it must still exist after
    // the column is gone.
    std::vector<int> reported;
    {
        auto column = std::make_unique<RateLadderColumn> ();
        column->setSize (120, 20);
        column->addToDesktop (0);
        column->setVisible (true);
        column->onChange = [&] (int step) { reported.push_back (step); };
        column->showRateMenu ();
        drainPostedMessages ();
        // The first menu is opened only to prove that showRateMenu really opens one; without this
        // the empty result at the end would prove nothing.
        ASSERT_GT (juce::PopupMenu::dismissAllActiveMenus () ? 1 : 0, 0) << "the menu was open";
        // This second menu is still open when the block ends and destroys the column.
        column->showRateMenu ();
    }
    // The dismissal's result arrives through the message loop, so the messages have to run before
    // the check means anything.
    juce::PopupMenu::dismissAllActiveMenus ();
    drainPostedMessages ();
    EXPECT_TRUE (reported.empty ());
}
