// The Fine-tune page in a real window over a real processor, its speech pack and its analysis rows: the
// lanes as drawn, selection by mouse and keys, batches and their verdicts, placement on the grid, the
// inspector, Reset all through its confirmation, go to bar and the audition of one bar.
#include "FineTuneFixture.h"

#include "common/UiTexts.h"
#include "common/UserPrefs.h"
#include "ui/look/ComponentStyles.h"
#include "ui/look/PaintProbe.h"
#include "ui/look/PluginDialogWindow.h"
#include "ui/look/StandardDialogContents.h"
#include "ui/look/ToggleFaces.h"
#include "ui/panels/FineTuneGrid.h"

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
using Key = FineTunePanel::BlockKey;
// JUCE keeps mouse buttons and keyboard modifiers in one flag set, so kRight is passed to clickAt
// in the same argument as kShift.
const juce::ModifierKeys kShift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys kAlt (juce::ModifierKeys::altModifier);
const juce::ModifierKeys kRight (juce::ModifierKeys::rightButtonModifier);

// The colour a fill of `top` leaves over `under`, as the renderer blends it.
juce::Colour over (juce::Colour under, juce::Colour top)
{
    // Blending on a real one-pixel image gives the rounding of the JUCE renderer, which a formula
    // worked out here might miss by a step. The order matters: `under` is laid down opaque first,
    // then `top` is blended with its own alpha.
    juce::Image image (juce::Image::ARGB, 1, 1, true);
    juce::Graphics g (image);
    g.fillAll (under);
    g.setColour (top);
    g.fillRect (0, 0, 1, 1);
    return image.getPixelAt (0, 0);
}

// The default tolerance absorbs rounding between the expected blend and the painted pixel. Callers
// widen it where they need to: 6 for telling a strike line from its fill, 12 for finding the
// accent colour in the Mute box.
bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return channelDistance (a, b) <= tolerance;
}

juce::Image snapshotOf (juce::Component& c)
{
    // The snapshot covers the local bounds at JUCE's default scale of 1, so a pixel in the image
    // has the same coordinates as the point in the component. The tests rely on this when they
    // pass blockBounds or getLanesArea positions straight to getPixelAt.
    return c.createComponentSnapshot (c.getLocalBounds (), false);
}

std::set<Key> keys (std::initializer_list<Key> list)
{
    return std::set<Key> (list);
}

// Builds an override that holds nothing but a placement for one kind of cue, without a duration of
// its own. The start is not checked here, which lets the tests pass 99999 to get an entry that the
// session refuses.
BarCueOverride pinnedAt (int bar, int kind, int start)
{
    BarCueOverride o;
    o.bar = bar;
    *o.placementSlot (kind) = CuePlacement{start, 0, false};
    return o;
}
} // namespace

class FineTunePage : public FineTuneSuite
{
public:
    // This hides the base class's function of the same name, and GoogleTest calls only this one,
    // so the base set-up has to be called by hand. The preferences go first so that whatever the
    // base builds already finds English, on which the exact text comparisons depend, and grid mode
    // 0.
    static void SetUpTestSuite ()
    {
        UserPrefs::instance ().setUiLanguage (kUiLanguageEnglish);
        UserPrefs::instance ().setFineTuneGridMode (0);
        FineTuneSuite::SetUpTestSuite ();
    }
};

TEST_F (FineTunePage, LanesAreDrawnToTheBarsGridAndMeter)
{
    EXPECT_EQ (page ().rowList.getRowHeight (), 78);
    // A scale of 0.5 is raised to the lower limit of 0.75, and the row height follows the limited
    // value: 78 x 0.75 = 58.5, rounded to 59. Scale 1 is restored before the pixels are measured.
    page ().setUiScale (0.5f);
    EXPECT_EQ (page ().getUiScale (), 0.75f);
    EXPECT_EQ (page ().rowList.getRowHeight (), 59);
    page ().setUiScale (1.0f);
    ASSERT_EQ (page ().rowList.getRowHeight (), 78);

    const auto& palette = page ().getPalette ();
    // Both kinds of line use the outline colour and differ only in alpha: 0xd9 is 217 of 255,
    // about 85 percent, and 0x52 is 82 of 255, about 32 percent. Blended over the lane's
    // background they are far enough apart to be told from each other.
    const auto beatLine = over (palette.well, withAlphaByte (palette.outline, 0xd9));
    const auto gridLine = over (palette.well, withAlphaByte (palette.outline, 0x52));
    // The expected numbers follow from the meter. Beat lines are the beats less one, since the
    // bar's edges do not count. Cells are the grid mode times the meter as a fraction: 16 x 3/4 =
    // 12, 8 x 3/4 = 6, 4 x 4/4 = 4 and, for triplets, 12 x 6/8 = 9.
    const struct
    {
        const char* name;
        int bar;
        int gridMode;
        int beatLines;
        int cells;
    } cases[] = {
        {"3/4 on the 1/16 grid", 6, 16, 2, 12},
        {"3/4 on the 1/8 grid", 6, 8, 2, 6},
        {"4/4 on the 1/4 grid", 2, 4, 3, 4},
        {"6/8 on the 1/8 triplet grid", 10, 12, 5, 9},
    };
    for (const auto& c : cases)
    {
        page ().setGridMode (c.gridMode);
        auto& row = lane (c.bar);
        // An assertion, not an expectation, because the loops below divide the lane by this number
        // of cells.
        ASSERT_EQ (page ().gridCellsForBar (row.getRow ()), c.cells) << c.name;
        const auto image = snapshotOf (row);
        keepForInspection (image, "lane-" + juce::String (c.bar) + "-grid-" + juce::String (c.gridMode));
        const auto lanes = row.getLanesArea ().toNearestInt ();

        // Above the blocks only the beat lines reach.
        int beats = 0;
        // Four pixels at either end are skipped so that the lane's own edges are not taken for
        // beats. Matching pixels are counted, not runs of them, so the total equals the number of
        // lines only while a beat line is one pixel wide.
        for (int x = lanes.getX () + 4; x < lanes.getRight () - 4; ++x)
            beats += near (image.getPixelAt (x, lanes.getY () + 1), beatLine) ? 1 : 0;
        EXPECT_EQ (beats, c.beatLines) << c.name;

        // Beside the blocks, the grid lines that no block covers; every beat line stands on a grid line.
        const int y = lanes.getCentreY ();
        // `expected` counts the inner grid lines that lie clear of the blocks, and `seen` counts
        // those among them that have a line's colour. Comparing the two keeps the test independent
        // of where the layout happened to put the blocks.
        int expected = 0, seen = 0;
        for (int i = 1; i < c.cells; ++i)
        {
            const int x = roundHalfAway (lanes.getX () + (float)i * (float)lanes.getWidth () / (float)c.cells);
            // The test point is the middle of the pixel, hence the 0.5. Each block is widened by a
            // pixel on both sides, so a line that touches a block's soft edge counts as covered
            // instead of failing on a mixed colour.
            bool covered = false;
            for (int b = 0; b < (int)row.getRow ().blocks.size (); ++b)
                covered = covered || row.blockBounds (b).expanded (1.0f, 0.0f).contains ((float)x + 0.5f, (float)y);
            expected += covered ? 0 : 1;
            const auto pixel = image.getPixelAt (x, y);
            seen += !covered && (near (pixel, gridLine) || near (pixel, beatLine)) ? 1 : 0;
        }
        // Without this check, blocks that covered the whole lane would make the next comparison
        // pass as 0 against 0.
        EXPECT_GT (expected, 0) << c.name;
        EXPECT_EQ (seen, expected) << c.name;
    }
    page ().setGridMode (0);
}

TEST_F (FineTunePage, AMutedBlockIsDrawnFaintAndStruckThrough)
{
    // Bars 6 and 7 lie alike: the same 3/4 bar cue, one of them muted.
    clickAt (lane (6), blockCentre (6, CueKind::Bar));
    key (juce::KeyPress ('m'));
    ASSERT_TRUE (session ().getBarCueOverride (6).muteBar);
    ASSERT_TRUE (settle ());
    ASSERT_TRUE (block (6, CueKind::Bar).muted);
    // The selection is dropped before the snapshots so that both bars are compared unselected and
    // muting is the only difference between them.
    key (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (page ().getSelection ().empty ());

    const auto& palette = page ().getPalette ();
    const auto u = page ().getUiScale ();
    const struct
    {
        int bar;
        bool muted;
    } cases[] = {{6, true}, {7, false}};
    for (const auto& c : cases)
    {
        auto& row = lane (c.bar);
        const auto image = snapshotOf (row);
        keepForInspection (image, "muted-" + juce::String (c.bar));
        const auto rect = row.blockBounds (blockIndex (c.bar, CueKind::Bar));
        // Muting multiplies the fill's opacity of 0.72 by 0.4. As bytes that is 0.72 x 255 =
        // 183.6, so 184, for the plain block, and 73.44, so 73, for the muted one.
        const auto alpha = c.muted ? roundHalfAway (0.72f * 0.4f * 255.0f) : roundHalfAway (0.72f * 255.0f);
        const auto fill = over (palette.well, withAlphaByte (palette.accentAlt, alpha));
        // The column is three pixels inside the point where the strike line ends, near the block's
        // right end. The fill is read a fifth of the way down, well above the strike line in the
        // middle.
        const int x = (int)(rect.getRight () - 3 * u) - 3;
        EXPECT_TRUE (near (image.getPixelAt (x, (int)(rect.getY () + 0.2f * rect.getHeight ())), fill))
            << "bar " << c.bar << " fill at alpha " << alpha;

        // The strike line runs through the middle of the block, right up to 3u before its end.
        const int middle = (int)(rect.getY () + rect.getHeight () / 2);
        // Three pixel rows around the middle are examined, since rounding may put the line on a
        // neighbouring row. One row that differs from the fill is enough for the muted bar, while
        // the plain bar must show none, which also proves that no text reaches this column.
        int struck = 0;
        for (int yy = middle - 1; yy <= middle + 1; ++yy)
            struck += near (image.getPixelAt (x, yy), fill, 6) ? 0 : 1;
        EXPECT_EQ (struck > 0, c.muted) << "bar " << c.bar;
    }
}

TEST_F (FineTunePage, HeaderAndTooltipTextsAreExact)
{
    // The bar's own rung from the bar menu, and a bar that follows the project's rung.
    page ().applyBarMenuResult (3, 304);
    // Changing the project's rung tells the two bars apart: bar 3 keeps the rung given to it by
    // the menu, while bar 2 shows the project's new value.
    session ().setAnnounceRateStep (2);
    ASSERT_TRUE (settle ());
    EXPECT_EQ (lane (3).rateText (), "Rate 1/16T");
    EXPECT_EQ (lane (2).rateText (), "Rate Follow global (2)");
    session ().setAnnounceRateStep (kAutomaticRateStep);
    ASSERT_TRUE (settle ());

    // A tempo preview at rung 3, muted from its menu.
    clickAt (lane (8), blockCentre (8, CueKind::Tempo));
    // Menu results 101 and up choose a rung, so 104 is 104 - 101 = rung 3, as the assertion below
    // confirms. Result 200 switches the block's mute.
    page ().applyBlockMenuResult (8, CueKind::Tempo, 104);
    page ().applyBlockMenuResult (8, CueKind::Tempo, 200);
    ASSERT_TRUE (settle ());
    // The block is looked up after settle, when the rows have caught up with both menu edits. Its
    // text, ratio and source then go into the expected tooltip, so the test fixes the wording and
    // not the values the layout computed.
    const auto& tempo = block (8, CueKind::Tempo);
    ASSERT_TRUE (tempo.muted);
    ASSERT_EQ (tempo.rateStep, 3);
    const char* const sources[] = {"follow", "rate", "endpoint", "auto"};
    // The row's message adds a third line only when there is one; an empty message must not leave
    // a line break at the end. The clamp keeps the source inside the table of four names.
    const auto expected = "Tempo preview  " + tempo.text + " (muted)\nFaster  1/16T  " + juce::String (tempo.ratio, 2) +
                          "x  " + sources[std::clamp (tempo.source, 0, 3)] +
                          (page ().findRow (8)->message.isNotEmpty () ? "\n" + page ().findRow (8)->message : "");
    auto& row = lane (8);
    hover (row, blockCentre (8, CueKind::Tempo));
    EXPECT_EQ (row.getTooltip (), expected);

    const struct
    {
        juce::Rectangle<int> area;
        const char* tip;
    } zones[] = {{row.getAuditionArea (), "Audition this bar"}, {row.getResetArea (), "Reset"}};
    for (const auto& zone : zones)
    {
        // The tooltip depends on the zone under the mouse, so the pointer has to be moved there
        // before the text is read.
        hover (row, zone.area.getCentre ().toFloat ());
        EXPECT_EQ (row.getTooltip (), zone.tip);
    }
    hover (row, row.getRateArea ().getCentre ().toFloat ());
    const char* const rungs[] = {"Slowest  1/8",  "Slower  1/8T",    "Medium  1/16",
                                 "Faster  1/16T", "Very fast  1/32", "Fastest  1/32T"};
    // The rate zone names the rung in force for the bar, from 0 for the slowest to 5 for the
    // fastest; rung 3 reads "Faster  1/16T".
    EXPECT_EQ (row.getTooltip (), rungs[std::clamp (row.getRow ().barRateStep, 0, 5)]);
}

TEST_F (FineTunePage, ClicksSelectByTheShiftRules)
{
    // The tempo blocks are gathered from the rows on the page, so the expected selection stays
    // right if the song gains or loses a tempo change.
    std::set<Key> tempoBlocks;
    for (const auto& row : page ().getRows ())
        for (const auto& b : row.blocks)
            if (b.kind == CueKind::Tempo)
                tempoBlocks.insert ({row.bar, b.kind});
    ASSERT_FALSE (tempoBlocks.empty ());
    const Key b4{4, CueKind::Bar}, t4{4, CueKind::TimeSig}, b8{8, CueKind::Bar}, s8{8, CueKind::Tempo};
    // Bar 8's bar cue is already selected when the Shift-double-click comes, and it has to survive
    // it. It is therefore part of the expected set here, and it is what remains, as primary, once
    // the tempo blocks are given back.
    auto withTempo = tempoBlocks;
    withTempo.insert (b8);

    // The steps form one sequence, each starting from the selection the one before left, so they
    // cannot be reordered or run alone. The press and the release are separate steps in order to
    // check the selection between them: a press on the primary keeps the group ready for a drag,
    // and only a release without a move reduces it.
    const struct
    {
        const char* name;
        std::function<void ()> act;
        std::set<Key> selected;
        std::optional<Key> primary;
    } steps[] = {
        {"a click selects one block", [&] { clickAt (lane (4), blockCentre (4, CueKind::Bar)); }, keys ({b4}), b4},
        {"Shift-click adds and leads", [&] { clickAt (lane (4), blockCentre (4, CueKind::TimeSig), kShift); },
         keys ({b4, t4}), t4},
        {"a press on the group's primary keeps the group", [&] { press (lane (4), blockCentre (4, CueKind::TimeSig)); },
         keys ({b4, t4}), t4},
        {"its release without a move selects it alone", [&] { release (lane (4), blockCentre (4, CueKind::TimeSig)); },
         keys ({t4}), t4},
        {"Shift-click on another adds it", [&] { clickAt (lane (4), blockCentre (4, CueKind::Bar), kShift); },
         keys ({b4, t4}), b4},
        {"Shift-click on the primary removes it and passes the lead",
         [&] { clickAt (lane (4), blockCentre (4, CueKind::Bar), kShift); }, keys ({t4}), t4},
        {"a plain click on another block selects it alone", [&] { clickAt (lane (8), blockCentre (8, CueKind::Bar)); },
         keys ({b8}), b8},
        {"Shift-double-click takes a kind in every bar",
         [&] { doubleClickAt (lane (8), blockCentre (8, CueKind::Tempo), kShift); }, withTempo, s8},
        {"again on that kind gives them back",
         [&] { doubleClickAt (lane (8), blockCentre (8, CueKind::Tempo), kShift); }, keys ({b8}), b8},
        {"a right-click on an unselected block selects it alone before its menu",
         [&] { clickAt (lane (4), blockCentre (4, CueKind::TimeSig), kRight); }, keys ({t4}), t4},
        {"Escape clears", [&] { key (juce::KeyPress (juce::KeyPress::escapeKey)); }, {}, std::nullopt},
    };
    for (const auto& step : steps)
    {
        // The wait keeps a step's click from joining the click before it into a double-click,
        // which would select by other rules.
        pause ();
        step.act ();
        // The right-click opens a popup menu. It is closed here so that it does not take the input
        // of the next step.
        juce::PopupMenu::dismissAllActiveMenus ();
        EXPECT_EQ (page ().getSelection (), step.selected) << step.name;
        EXPECT_EQ (page ().getPrimaryKey (), step.primary) << step.name;
    }
}

TEST_F (FineTunePage, BatchesCarryEveryEditOfABarAndReportTheirVerdicts)
{
    // Two blocks of one bar: one entry each, primary first, the second carrying both edits.
    clickAt (lane (8), blockCentre (8, CueKind::Tempo));
    clickAt (lane (8), blockCentre (8, CueKind::Bar), kShift);
    // The callback is run for the selected blocks and changes an override through the slot for the
    // block's kind. The batch is only inspected and never applied, so the session is left unmuted
    // for the steps that follow.
    const auto batch =
        page ().collectBlockEdits ([] (BarCueOverride& o, const Key& k) { *o.muteSlot (k.kind) = true; });
    // Both entries are for bar 8, and an entry is a whole BarCueOverride. The second must
    // therefore include the first one's edit, or it would describe the bar with its bar cue
    // unmuted.
    ASSERT_EQ (batch.size (), 2u);
    EXPECT_TRUE (batch[0].muteBar && !batch[0].muteTempo) << "the primary's entry first";
    EXPECT_TRUE (batch[1].muteBar && batch[1].muteTempo) << "the second carries both";

    // M on a mixed selection mutes all; again it unmutes all.
    pause ();
    // The plain click replaces the earlier selection, and M mutes bar 4 alone. Adding bar 8, which
    // is not muted, then makes the selection mixed.
    clickAt (lane (4), blockCentre (4, CueKind::Bar));
    key (juce::KeyPress ('m'));
    clickAt (lane (8), blockCentre (8, CueKind::Bar), kShift);
    EXPECT_TRUE (hasComponentStyle (page ().muteToggle, styles::qbMixed));
    EXPECT_EQ (page ().muteToggle.getButtonText (), juce::String::charToString ((juce::juce_wchar)0x2212));
    {
        // And it shows: a short bar in the accent colour where a tick would be.
        const auto box = snapshotOf (page ().muteToggle);
        const auto accent = page ().getPalette ().accent;
        // Pixels with an alpha of 200 or less are left out, so that faint edges do not enlarge the
        // area found. A height of at most 3 then tells the short bar from a tick, which would be
        // taller.
        const auto bar =
            boundsOf (box, [accent] (juce::Colour c) { return c.getAlpha () > 200 && near (c, accent, 12); });
        EXPECT_FALSE (bar.isEmpty ());
        EXPECT_LE (bar.getHeight (), 3);
    }
    const struct
    {
        const char* name;
        bool muted;
    } presses[] = {{"mixed: all muted", true}, {"all muted: all unmuted", false}};
    // The first press must mute both, not flip each, which would only swap the two states. From
    // there the second press finds them equal and unmutes both. Either way two entries are
    // applied.
    for (const auto& p : presses)
    {
        key (juce::KeyPress ('M'));
        EXPECT_EQ (session ().getBarCueOverride (4).muteBar, p.muted) << p.name;
        EXPECT_EQ (session ().getBarCueOverride (8).muteBar, p.muted) << p.name;
        EXPECT_FALSE (hasComponentStyle (page ().muteToggle, styles::qbMixed)) << p.name;
        EXPECT_EQ (page ().muteToggle.getToggleState (), p.muted) << p.name;
        EXPECT_EQ (page ().getStatusMessage (), "2 applied, 0 skipped") << p.name;
    }
    // A manual edit ends the automatic layout, and page and session must agree on that. Unmuting
    // does not bring it back.
    EXPECT_FALSE (page ().isAutomaticLayoutShown ());
    EXPECT_FALSE (session ().takeEditorSnapshot ().fineTuneAutoOptimize);

    // The reads of many bars at once give what one read per bar gives, in the order asked.
    key (juce::KeyPress ('m'));
    // The list is out of order, names bar 8 twice and includes bar 99, which has no override. The
    // answer must keep length and order, repeat the duplicate, and give an empty override that
    // still carries number 99.
    const std::vector<int32_t> asked{8, 4, 99, 8};
    const auto many = session ().getBarCueOverrides (asked);
    ASSERT_EQ (many.size (), asked.size ());
    for (size_t i = 0; i < asked.size (); ++i)
        EXPECT_TRUE (many[i] == session ().getBarCueOverride (asked[i])) << asked[i];
    EXPECT_TRUE (many[0].muteBar);
    EXPECT_TRUE (many[2].isEmpty () && many[2].bar == 99);

    // A refused batch shows the session's own words and changes no copy.
    ASSERT_TRUE (settle ());
    pause ();
    clickAt (lane (5), blockCentre (5, CueKind::Bar));
    const auto before = block (5, CueKind::Bar).startTicks;
    // The same impossible start is first sent straight to the session to learn its wording, so the
    // test compares the page with the session and not with a copied sentence. A refused entry
    // changes nothing, so the page's own attempt starts from the same state.
    const auto refusal = session ().applyCueOverrideBatch ({pinnedAt (5, CueKind::Bar, 99999)}).message;
    ASSERT_TRUE (refusal.isNotEmpty ());
    EXPECT_FALSE (page ().commitMove (before, 99999, false));
    EXPECT_EQ (page ().hintLabel.getText (), refusal);
    EXPECT_EQ (block (5, CueKind::Bar).startTicks, before);
    // A refill rewrites the inspector from the rows, and could easily replace the hint with an
    // ordinary one. The reason for the refusal has to outlast it.
    page ().refreshFromProcessor ();
    page ().updateInspector ();
    EXPECT_EQ (page ().hintLabel.getText (), refusal) << "a refill keeps the reason";
    EXPECT_TRUE (page ().hintLabel.findColour (juce::Label::textColourId) == page ().getPalette ().error);

    // A batch applied in part says so.
    BarCueOverride muted;
    muted.bar = 2;
    muted.muteBar = true;
    // The verdicts come in the order of the entries: the mute on bar 2 is taken, the start of
    // 99999 on bar 3 is not. One refused entry does not hold back the others.
    const auto result = page ().commitBlockEdits ({muted, pinnedAt (3, CueKind::Bar, 99999)});
    EXPECT_EQ (result.accepted, (std::vector<bool>{true, false}));
    EXPECT_EQ (page ().hintLabel.getText (), "1 applied, 1 skipped");
    EXPECT_TRUE (page ().isCommitOverlayPending ()) << "the overlay waits for the rows";
    ASSERT_TRUE (settle ());
    EXPECT_FALSE (page ().busyOverlay.isVisible ());
}

TEST_F (FineTunePage, PlacementFollowsTheGrid)
{
    page ().setGridMode (4);
    pause ();
    clickAt (lane (2), blockCentre (2, CueKind::Bar));
    // The nudges below count from 0, so a cue that the layout placed elsewhere is moved there
    // first. That move stores a placement; a cue already at 0 may have none.
    if (block (2, CueKind::Bar).startTicks != 0)
    {
        ASSERT_TRUE (page ().commitMove (block (2, CueKind::Bar).startTicks, 0, false));
    }
    // Gives -1 when the bar has no stored placement, which tells a cue that merely lies at 0 from
    // one pinned there. The first nudge needs this: Left at 0 must not create a placement.
    const auto startOf = [this] (int bar)
    {
        const auto placement = session ().getBarCueOverride (bar).barPlacement;
        return placement ? placement->startTicks : -1;
    };
    const auto pinnedBefore = startOf (2);
    // Each nudge starts where the last one ended: 0, then 0 + 40 = 40, then the next line at 960
    // and not 40 + 960 = 1000, then back to 0.
    const struct
    {
        const char* name;
        juce::KeyPress press;
        int start;
    } nudges[] = {
        {"Left at 0 does nothing", juce::KeyPress (juce::KeyPress::leftKey), pinnedBefore},
        {"Alt+Right moves 40 ticks", juce::KeyPress (juce::KeyPress::rightKey, kAlt, 0), 40},
        {"Right goes to the next line", juce::KeyPress (juce::KeyPress::rightKey), 960},
        {"Left goes back a line", juce::KeyPress (juce::KeyPress::leftKey), 0},
    };
    for (const auto& n : nudges)
    {
        key (n.press);
        EXPECT_EQ (startOf (2), n.start) << n.name;
        // The stored value may be -1, for no placement, but the drawn block is then still at 0.
        EXPECT_EQ (block (2, CueKind::Bar).startTicks, n.start < 0 ? 0 : n.start) << n.name;
    }

    // A group moves by one cell of each bar's own grid: 960 ticks in 4/4, 1,920 in 6/8.
    ASSERT_TRUE (settle ());
    const auto start10 = block (10, CueKind::Bar).startTicks;
    clickAt (lane (10), blockCentre (10, CueKind::Bar), kShift);
    // Bar 10 was added last and leads. The first Shift-click on bar 2 takes it out of the group,
    // and the second adds it again as the primary, which the two assertions below confirm.
    clickAt (lane (2), blockCentre (2, CueKind::Bar), kShift);
    pause (); // else the next click completes a double-click
    clickAt (lane (2), blockCentre (2, CueKind::Bar), kShift);
    ASSERT_EQ (page ().getPrimaryKey (), (Key{2, CueKind::Bar}));
    ASSERT_EQ (page ().getSelection ().size (), 2u);
    key (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (startOf (2), 960);
    EXPECT_EQ (startOf (10), start10 + 1920);

    // An end-edge drag far to the left stops at the block's shortest length.
    ASSERT_TRUE (settle ());
    pause ();
    clickAt (lane (3), blockCentre (3, CueKind::Bar));
    // The block may report a minimum of 0, but a stored length is at least one tick.
    const auto shortest = std::max (block (3, CueKind::Bar).minDurationTicks, 1);
    auto& row = lane (3);
    const auto rect = row.blockBounds (blockIndex (3, CueKind::Bar));
    // The drag begins two pixels inside the right edge, so it takes hold of the end and not the
    // body. The 400 pixels to the left overshoot on purpose, so the limit decides the result and
    // not the distance.
    dragBy (row, {rect.getRight () - 2.0f, rect.getCentreY ()}, {-400.0f, 0.0f});
    const auto stored = session ().getBarCueOverride (3);
    ASSERT_TRUE (stored.barPlacement.has_value ()) << page ().hintLabel.getText ();
    EXPECT_TRUE (stored.barPlacement->hasDuration);
    EXPECT_EQ (stored.barPlacement->durationTicks, shortest);
    // Dragging the end changes how fast the cue is spoken, so a stretch is stored together with
    // the duration. Its source marks it as set by the end point, and its ratio stays between 0.75
    // and 3.
    ASSERT_TRUE (stored.barStretch.has_value ());
    EXPECT_EQ (stored.barStretch->source, CueStretchSource::endpointCustom);
    EXPECT_GE (stored.barStretch->ratio, 0.75);
    EXPECT_LE (stored.barStretch->ratio, 3.0);
    page ().setGridMode (0);
}

TEST_F (FineTunePage, InspectorShowsAgreementAndGuardsTheText)
{
    // Different starts, equal rungs of which only one is the block's own: both mixed.
    clickAt (lane (4), blockCentre (4, CueKind::Bar));
    // Choosing the rung the block already has leaves the rate as it is but makes it the block's
    // own. If the new layout still leaves the two cues on different rungs, the step below gives
    // this one the other's rung.
    page ().applyBlockMenuResult (4, CueKind::Bar, 101 + block (4, CueKind::Bar).rateStep);
    ASSERT_TRUE (settle ());
    clickAt (lane (4), blockCentre (4, CueKind::Bar));
    if (block (4, CueKind::Bar).rateStep != block (4, CueKind::TimeSig).rateStep)
        page ().applyBlockMenuResult (4, CueKind::Bar, 101 + block (4, CueKind::TimeSig).rateStep);
    ASSERT_TRUE (settle ());
    clickAt (lane (4), blockCentre (4, CueKind::TimeSig), kShift);
    ASSERT_NE (block (4, CueKind::Bar).startTicks, block (4, CueKind::TimeSig).startTicks);
    EXPECT_EQ (page ().positionValue.getText (), "Mixed");
    // In JUCE an ID of 0 means that no item is selected, and the box then shows its replacement
    // text, here "Mixed".
    EXPECT_EQ (page ().rateCombo.getSelectedId (), 0);
    EXPECT_EQ (page ().rateCombo.getTextWhenNothingSelected (), "Mixed");
    EXPECT_EQ (page ().inspectorTitle.getText (), "2 mixed cues selected");
    EXPECT_FALSE (page ().cueTextEditor.isVisible ()) << "text only for one bar cue";

    // A single bar cue: its values and the text field.
    pause ();
    clickAt (lane (3), blockCentre (3, CueKind::Bar));
    const auto& b3 = block (3, CueKind::Bar);
    EXPECT_EQ (page ().inspectorTitle.getText (), "Bar 3  Bar cue");
    // Beats count from 1 and have 960 ticks each: a start of 1000 ticks is beat 1000 / 960 + 1 = 2
    // with 40 ticks left over.
    EXPECT_EQ (page ().positionValue.getText (), formatBeatPosition (b3.startTicks / 960 + 1, b3.startTicks % 960));
    EXPECT_TRUE (page ().durationValue.getText ().endsWith (" beats"));
    EXPECT_TRUE (page ().stretchValue.getText ().contains ("x "));
    ASSERT_TRUE (page ().cueTextEditor.isVisible ());

    session ().setAnnouncementLanguageByUser (1);
    ASSERT_TRUE (settle ());
    // The order matters: "7" is stored before "3" is typed, so the last case clears an override
    // that really exists. `field` is what the editor shows afterwards: refused text stays for
    // correction, while a cleared override leaves it empty.
    const struct
    {
        const char* name;
        const char* typed;
        juce::String stored;
        bool error;
        juce::String field;
    } texts[] = {
        {"a text the reader cannot speak is refused", "hello", "", true, "hello"},
        {"another number is stored", "7", "7", false, "7"},
        {"the bar's own number clears the override", "3", "", false, ""},
    };
    for (const auto& t : texts)
    {
        page ().cueTextEditor.grabKeyboardFocus ();
        // The notification makes the editor report the change as it does for typing. The return
        // key's handler is then called directly, which commits the text.
        page ().cueTextEditor.setText (t.typed, juce::sendNotification);
        page ().cueTextEditor.onReturnKey ();
        EXPECT_EQ (session ().getBarCueOverride (3).speechTextOverride, t.stored) << t.name;
        EXPECT_EQ (page ().isTextErrorShown (), t.error) << t.name;
        EXPECT_EQ (page ().cueTextEditor.getText (), t.field) << t.name;
        if (t.error)
        {
            EXPECT_EQ (page ().hintLabel.getText (), "Unrecognized cue text") << t.name;
            // The refill happens while the editor has the focus. It must leave the typed text and
            // the error outline alone, or the user would lose the text to be corrected.
            page ().refreshFromProcessor ();
            page ().updateInspector ();
            EXPECT_TRUE (page ().cueTextEditor.findColour (juce::TextEditor::outlineColourId) ==
                         page ().getPalette ().error)
                << "the outline stays";
            EXPECT_EQ (page ().cueTextEditor.getText (), "hello") << "what is typed stays while focused";
        }
    }

    // Escape gives the stored text back and commits nothing.
    page ().cueTextEditor.grabKeyboardFocus ();
    // "7" is committed first so that there is a stored text to go back to; "55" is typed and
    // dropped. Escape also gives up the keyboard focus.
    page ().cueTextEditor.setText ("7", juce::sendNotification);
    page ().cueTextEditor.onReturnKey ();
    page ().cueTextEditor.grabKeyboardFocus ();
    page ().cueTextEditor.setText ("55", juce::sendNotification);
    page ().cueTextEditor.onEscapeKey ();
    EXPECT_EQ (session ().getBarCueOverride (3).speechTextOverride, "7");
    EXPECT_EQ (page ().cueTextEditor.getText (), "7");
    EXPECT_FALSE (page ().cueTextEditor.hasKeyboardFocus (true));

    // A bar that the custom start leaves unspoken has no number to replace: a clear refusal.
    auto settings = session ().takeEditorSnapshot ().status.settings.barCues;
    // Only the custom start changes in the copied settings. With a start at bar 5, bar 3 is no
    // longer announced, so even "9", a number like the "7" accepted above, is refused and the
    // stored "7" stays.
    settings.useCustomStartBar = true;
    settings.customStartBar = 5;
    session ().applyGenerationSettings (settings);
    page ().cueTextEditor.grabKeyboardFocus ();
    page ().cueTextEditor.setText ("9", juce::sendNotification);
    page ().cueTextEditor.onReturnKey ();
    EXPECT_TRUE (page ().isTextErrorShown ());
    EXPECT_TRUE (page ().hintLabel.getText ().contains ("before the custom start bar"));
    EXPECT_EQ (session ().getBarCueOverride (3).speechTextOverride, "7") << "nothing stored";
    // The start bar and the language are put back, and the focus returns to the page so that later
    // keys are not typed into the text field.
    settings.useCustomStartBar = false;
    session ().applyGenerationSettings (settings);
    session ().setAnnouncementLanguageByUser (0);
    page ().grabKeyboardFocus ();
}

TEST_F (FineTunePage, EveryInspectorFieldShowsInTheWindowsOwnShape)
{
    // The page as the window lays it out (540 x 620 at scale 1, the same shape at every size): 496 x 542.
    for (const float scale : {1.0f, 1.75f})
    {
        page ().setUiScale (scale);
        page ().setSize (juce::roundToInt (496 * scale), juce::roundToInt (542 * scale));
        ASSERT_TRUE (settle ());
        pause ();
        clickAt (lane (3), blockCentre (3, CueKind::Bar));
        ASSERT_TRUE (page ().cueTextEditor.isVisible ()) << scale;

        const int inset = juce::roundToInt (18 * scale);
        // The inspector's area is the page less its side margins, from the top of the title to the
        // bottom of the page. A field pushed past any of these edges fails the test, as does one
        // laid out with no size.
        const auto inspector = page ().getLocalBounds ().reduced (inset, 0).withTop (page ().inspectorTitle.getY ());
        for (auto* field :
             std::initializer_list<juce::Component*>{&page ().rateCombo, &page ().muteLabel, &page ().muteToggle,
                                                     &page ().textLabel, &page ().cueTextEditor})
        {
            EXPECT_FALSE (field->getBounds ().isEmpty ()) << scale << " " << field->getName ();
            EXPECT_TRUE (inspector.contains (field->getBounds ())) << scale << " " << field->getName ();
        }
        // The minimum width grows with the scale: 80 pixels at 1 and 140 at 1.75.
        EXPECT_GE (page ().cueTextEditor.getWidth (), juce::roundToInt (80 * scale)) << scale;
        EXPECT_FALSE (page ().muteToggle.getBounds ().intersects (page ().rateCombo.getBounds ())) << scale;
        EXPECT_GE (page ().hintLabel.getY (), page ().cueTextEditor.getBottom ()) << scale;
        EXPECT_GT (page ().hintLabel.getHeight (), 0) << scale;
    }
    page ().setUiScale (1.0f);
    page ().setSize (700, 620);
}

TEST_F (FineTunePage, ResetAllReturnsToTheAutomaticLayoutAndKeepsAnUntouchedTrack)
{
    ASSERT_TRUE (renderTrack ());
    const auto path = outputPath ();
    ASSERT_TRUE (juce::File (path).existsAsFile ());

    // The case without overrides runs first, while the rendered track is still untouched, and only
    // there must the track survive. The second case makes an edit and checks that the reset
    // removes it.
    const struct
    {
        const char* name;
        bool withOverride;
    } cases[] = {{"nothing to reset", false}, {"an edited bar", true}};
    for (const auto& c : cases)
    {
        if (c.withOverride)
        {
            pause ();
            clickAt (lane (3), blockCentre (3, CueKind::Bar));
            key (juce::KeyPress ('m'));
            ASSERT_FALSE (session ().getBarCueOverride (3).isEmpty ()) << c.name;
            ASSERT_FALSE (session ().takeEditorSnapshot ().fineTuneAutoOptimize) << c.name;
        }
        click (page ().resetAllButton);
        auto* dialog = theDialog ();
        ASSERT_NE (dialog, nullptr) << c.name;
        EXPECT_TRUE (dialog->wasOpenedOver (page ())) << "anchored on the page";
        auto* content = contentOf<ConfirmContent> (dialog);
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getMessageEditor ().getText (),
                   "Clear every fine-tune override in this project (placement, rate, text, mute) and return to "
                   "automatic layout.");
        EXPECT_EQ (content->getConfirmButton ().getButtonText (), "Reset all");
        EXPECT_EQ (content->getCancelButton ().getButtonText (), "Cancel");
        click (content->getConfirmButton ());
        ASSERT_TRUE (noDialogLeft ()) << c.name;

        // The snapshot is taken after the dialog has gone, so it shows the result of the confirmed
        // reset. Session and page are both checked for the automatic layout.
        const auto snapshot = session ().takeEditorSnapshot ();
        EXPECT_TRUE (session ().getBarCueOverride (3).isEmpty ()) << c.name;
        EXPECT_TRUE (snapshot.fineTuneAutoOptimize) << c.name;
        EXPECT_TRUE (page ().isAutomaticLayoutShown ()) << c.name;
        EXPECT_TRUE (page ().getSelection ().empty ()) << c.name;
        if (!c.withOverride)
        {
            EXPECT_TRUE (snapshot.status.outputAvailable) << "the rendered track stays";
            EXPECT_EQ (snapshot.status.outputPath, path);
            EXPECT_TRUE (juce::File (path).existsAsFile ());
        }
        ASSERT_TRUE (settle ());
    }

    // Closing the window ends a confirmation left open over the page, without an answer.
    click (page ().resetAllButton);
    ASSERT_NE (theDialog (), nullptr);
    // The dialog was opened over the page, yet the call names the window, so it has to find
    // dialogs opened over components inside it as well.
    endDialogsOpenedOver (*window);
    EXPECT_TRUE (noDialogLeft ());
}

TEST_F (FineTunePage, GoToBarFindsTheNearestRow)
{
    const struct
    {
        const char* name;
        const char* typed;
        int bar;
    } cases[] = {
        {"an empty field is bar 0: the first row", "", 1},
        {"bar 0", "0", 1},
        {"a bar of the song", "7", 7},
        {"beyond the song: the last row", "99999", kSongBars},
    };
    for (const auto& c : cases)
    {
        // The text is set silently so that the return key alone starts the search.
        page ().goToBarEditor.setText (c.typed, juce::dontSendNotification);
        page ().goToBarEditor.onReturnKey ();
        const auto* row = page ().findRow (c.bar);
        ASSERT_NE (row, nullptr);
        // Going to a bar also selects the first block of its row, and nothing else.
        EXPECT_EQ (page ().getSelection (), keys ({{c.bar, row->blocks.front ().kind}})) << c.name;
        // A JUCE list box has components only for the rows around its visible part and returns
        // null for the rest, so this shows that the list scrolled to the row.
        EXPECT_NE (page ().rowList.getComponentForRowNumber (page ().rowIndexForBar (c.bar)), nullptr) << c.name;
    }
}

TEST_F (FineTunePage, TheAuditionZoneTogglesTheBarsAudition)
{
    auto& row = lane (5);
    clickAt (row, row.getAuditionArea ().getCentre ().toFloat ());
    EXPECT_TRUE (page ().isBarAuditioning (5));
    // The page's answer and the session's state are checked separately, so a button that only
    // looked active would fail.
    EXPECT_EQ (session ().takeEditorSnapshot ().audition.auditionedBar, 5);
    hover (row, row.getAuditionArea ().getCentre ().toFloat ());
    EXPECT_EQ (row.getTooltip (), "Stop audition");
    // The second click falls on the same spot, and without the wait it could count as a
    // double-click instead of the click that stops the audition.
    pause ();
    clickAt (row, row.getAuditionArea ().getCentre ().toFloat ());
    EXPECT_FALSE (page ().isBarAuditioning (5));
}
