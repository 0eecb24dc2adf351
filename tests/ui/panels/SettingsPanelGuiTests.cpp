// The Settings page in a real window over the real processor: its layout at every scale, the voice
// table's statuses and clicks, the integer reading, the footer's links; the debug view's cue preview and a
// pack without voices over a scripted session.
#include "ui/panels/SettingsPanel.h"

#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"
#include "ui/look/EngravedText.h"
#include "ui/panels/ProcessorSession.h"
#include "ui/panels/ScriptedEditorSession.h"
#include "ui/panels/SettingsLinks.h"
#include "ui/panels/SettingsPageHarness.h"
#include "ui/panels/VoicePackStatusCell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// Runs the same page over either kind of session. Session only has to give an EditorSession
// through operator*, which the window keeps using, so the session is declared before the window
// and outlives it. The texts compared in the tests are English because the language is set before
// the session and the page are built.
template<typename Session> struct SettingsPageTest : ::testing::Test
{
    ScopedUiLanguage english{kEnglish};
    Session session;
    std::unique_ptr<SettingsPageWindow> window;

    void SetUp () override { window = std::make_unique<SettingsPageWindow> (*session); }
    void TearDown () override
    {
        // Dialogs go first, while the window they may have been opened over still exists.
        closeDialogsSilently ();
        window.reset ();
    }

    SettingsPanel& page () { return window->page; }
    // Throws when no control has the id or when it is of another type, so a renamed control fails
    // its test with the id in the message instead of a null access.
    template<typename Control> Control& find (const char* id) { return control<Control> (page (), id); }

    juce::TableListBox& voiceTable () { return find<juce::TableListBox> ("voicePackTable"); }
    // Null when the table holds no status cell for the row, so tests assert on it before using it.
    // Ask again after a refresh rather than keeping the pointer, because a table may replace its
    // cells.
    VoicePackStatusCell* statusCell (int row)
    {
        return dynamic_cast<VoicePackStatusCell*> (voiceTable ().getCellComponent (kVoiceStatusColumnId, row));
    }

    // Every control of the scrolling column with its bounds.
    std::map<juce::String, juce::Rectangle<int>> columnLayout ()
    {
        // Keyed by component id, so two children with the same id would share one entry. Only
        // direct children of the viewed component are recorded. Comparing two maps therefore
        // compares the whole column at once.
        std::map<juce::String, juce::Rectangle<int>> bounds;
        for (auto* child : find<juce::Viewport> ("viewport").getViewedComponent ()->getChildren ())
            bounds[child->getComponentID ()] = child->getBounds ();
        return bounds;
    }

    // A plan row whose texts are valid but unimportant; the bar number is what tells one row from
    // another.
    BarPlanRow row (int bar)
    {
        BarPlanRow r;
        r.bar = bar;
        r.caption = "120 BPM 4/4";
        r.cueTexts = "Bar " + juce::String (bar);
        return r;
    }
};

// The scripted session is its own session.
struct ScriptedSession : ScriptedEditorSession
{
    // Lets the fixture write *session and session-> for both session types, while a test still
    // reaches the script's own fields with a dot, as in session.rowsRevision.
    ScriptedEditorSession& operator* () { return *this; }
    ScriptedEditorSession* operator->() { return this; }
};

using SettingsPanelGui = SettingsPageTest<ProcessorSession>;
using SettingsPanelScriptedGui = SettingsPageTest<ScriptedSession>;

// Taken from a fresh snapshot on each call. Tests read it before and after a gesture: an equal
// number shows that the gesture did not edit the document.
int documentRevision (QuillbeatAudioProcessor& processor)
{
    return (int)processor.takeEditorSnapshot ().status.documentRevision;
}
} // namespace

// The expected numbers follow from the window of 492 by 540 pixels. At scale 1 the column keeps 16
// pixels free on each side, leaving 460, and the table of 340 is centred in it: 16 + (460 - 340) /
// 2 = 76.
TEST_F (SettingsPanelGui, LaysOutByTheUiScaleNeverBelowThreeQuarters)
{
    auto& table = voiceTable ();
    EXPECT_EQ (table.getBounds (), juce::Rectangle<int> (76, 24, 340, 108));
    // The two columns fill the table exactly: 238 + 102 = 340.
    EXPECT_EQ (table.getHeader ().getColumnWidth (kVoiceNameColumnId), 238);
    EXPECT_EQ (table.getHeader ().getColumnWidth (kVoiceStatusColumnId), 102);
    // The hint starts 8 pixels under the table: 24 + 108 + 8 = 140.
    EXPECT_EQ (find<juce::Label> ("voicePackHint").getBounds (), juce::Rectangle<int> (76, 140, 340, 28));
    // The option row's box (22) and label are centred in its 28 pixels.
    EXPECT_EQ (find<juce::ToggleButton> ("integerReadingToggle").getBounds (), juce::Rectangle<int> (16, 183, 22, 22));
    // The row starts at 180, so the box sits at 180 + (28 - 22) / 2 = 183 and the label at 180 +
    // (28 - 14) / 2 = 187.
    EXPECT_EQ (find<juce::Label> ("integerReadingLabel").getBounds (), juce::Rectangle<int> (46, 187, 430, 14));
    EXPECT_EQ (find<juce::TextButton> ("softwareUpdateButton").getBounds (), juce::Rectangle<int> (396, 258, 76, 28));
    EXPECT_EQ (find<juce::Label> ("sampleRateLine").getText (), "Sample rate: 44100 Hz");
    EXPECT_EQ (find<juce::Label> ("versionLine").getText (), "Version: 2.5.0 (Build 56)");

    // The footer: the two lines centred above the bottom, the mark in the corner, the column above them.
    const auto link = measureTextBlock (textViewLicenseAgreement (), 1.0f);
    const auto rights = measureTextBlock (textAllRightsReserved (), 1.0f);
    // Centred on 492 / 2 = 246, with its bottom 10 pixels above the window's edge: 540 - 10 = 530.
    EXPECT_EQ (page ().getRightsLineArea (),
               juce::Rectangle<int> (246 - rights.getWidth () / 2, 530 - rights.getHeight (), rights.getWidth (),
                                     rights.getHeight ()));
    EXPECT_EQ (page ().getLicenseLinkArea ().getBottom (), page ().getRightsLineArea ().getY () - 4);
    EXPECT_EQ (page ().getLicenseLinkArea ().getWidth (), link.getWidth ());
    // The mark keeps the same 10 pixels to the right and below: 434 + 48 = 482 and 482 + 48 = 530.
    EXPECT_EQ (page ().getMarkArea (), juce::Rectangle<int> (434, 482, 48, 48));
    EXPECT_EQ (find<juce::Viewport> ("viewport").getHeight (), 540 - link.getHeight () - 4 - 68);

    // Opening the form adds its three parts under its row; closing takes them away again.
    auto& editor = find<juce::TextEditor> ("issueEditor");
    EXPECT_FALSE (editor.isVisible ());
    pressAndReleaseAt (find<juce::ToggleButton> ("reportIssueToggle"), {11, 11});
    EXPECT_TRUE (editor.isVisible ());
    EXPECT_EQ (editor.getBounds (), juce::Rectangle<int> (16, 410, 460, 56));
    // Read while the form is open, because closing it moves the debug row back up and the
    // difference is checked below.
    const int debugRowWithForm = find<juce::ToggleButton> ("debugLogToggle").getY ();
    pressAndReleaseAt (find<juce::ToggleButton> ("reportIssueToggle"), {11, 11});
    EXPECT_FALSE (editor.isVisible ());
    // The form's parts are 28, 56 and 36 pixels high; with their gaps of 8, 8, 8 and 12 the row
    // moves by 156.
    EXPECT_EQ (debugRowWithForm - find<juce::ToggleButton> ("debugLogToggle").getY (), 8 + 28 + 8 + 56 + 8 + 36 + 12);

    page ().setUiScale (0.75f);
    const auto atThreeQuarters = columnLayout ();
    // At 0.75 the margin is 12 and the table 255 wide, so it starts at 12 + (468 - 255) / 2 = 118,
    // the half pixel being dropped.
    EXPECT_EQ (table.getBounds (), juce::Rectangle<int> (12 + (468 - 255) / 2, 18, 255, 81));
    page ().setUiScale (0.5f);
    // A smaller scale is raised to the limit, and the page reports the raised value, not the one
    // it was given. Comparing the whole column shows that no control was laid out with the raw
    // 0.5.
    EXPECT_EQ (page ().getUiScale (), 0.75f);
    EXPECT_EQ (columnLayout (), atThreeQuarters);
}

// Checks the wording and colours from describeVoicePackStatus and the painted row background
// together, in both skins, because both depend on the same three flags. Being current outranks
// being highlighted, and the highlight shows whether or not the voice is installed, though only an
// installed voice says so in its text.
TEST_F (SettingsPanelGui, StatusOfEachVoiceByInstalledCurrentAndSelected)
{
    struct Case
    {
        const char* name;
        bool installed, current, highlighted;
        const char* text;
        // Pointers to members let one table serve both skins: the colour is looked up in the
        // palette of the skin under test.
        juce::Colour ThemePalette::*textColour; // nullptr: the skin's accent
        juce::Colour ThemePalette::*background; // of row 1, an odd row
    };
    const Case cases[] = {
        {"not installed", false, false, false, "Not Installed", &ThemePalette::textMuted, &ThemePalette::button},
        {"not installed, highlighted", false, false, true, "Not Installed", &ThemePalette::textMuted,
         &ThemePalette::well},
        {"installed", true, false, false, "Installed", &ThemePalette::text, &ThemePalette::button},
        {"installed, current", true, true, false, "Installed, Current", nullptr, &ThemePalette::highlight},
        {"installed, selected", true, false, true, "Installed, Selected", &ThemePalette::textSecondary,
         &ThemePalette::well},
        {"current wins over selected", true, true, true, "Installed, Current", nullptr, &ThemePalette::highlight},
    };
    for (const int theme : {kSkinAirport, kSkinMilitary})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (theme == kSkinMilitary ? " (military)" : " (airport)"));
            const auto palette = makeThemePalette (theme);
            // The accent comes from a different palette field in each skin, which is why it cannot
            // be named by a single member pointer in the table.
            const auto accent = theme == kSkinMilitary ? palette.accent : palette.accentAlt;
            const VoicePackInfo female{1, "Female", "cosyvoice_female_prompt_batch", c.installed};
            // The current voice and the highlighted one are passed by voice number. With the flag
            // off, voice 0 is current, so voice 1 is plainly not; no highlight is an empty
            // optional, not a special number.
            const auto status = describeVoicePackStatus (
                female, c.current ? 1 : 0, c.highlighted ? std::optional<int> (1) : std::nullopt, palette);
            EXPECT_EQ (status.text, c.text);
            EXPECT_EQ (status.textColour, c.textColour == nullptr ? accent : palette.*c.textColour);
            EXPECT_EQ (status.hoverColour, accent);

            VoicePackCatalogModel model;
            model.setPalette (palette, 1.0f);
            // The male voice comes first in the list so that the female one lands in row 1, the
            // row painted below.
            model.reloadCatalog (c.current ? 1 : 0, c.highlighted ? std::optional<int> (1) : std::nullopt,
                                 {{0, "Male", "m", true}, female});
            juce::Image image (juce::Image::ARGB, 40, 26, true);
            {
                juce::Graphics g (image);
                // The table's own selected flag is false throughout, so any highlight in the
                // picture comes from what reloadCatalog was given. The graphics context ends with
                // this block, before the pixels are read.
                model.paintRowBackground (g, 1, 40, 26, false);
            }
            // A point well inside the row shows the background; the next check takes the last
            // pixel line, y = 25 of 26, where the outline separates the rows.
            EXPECT_EQ (image.getPixelAt (20, 10), palette.*c.background);
            EXPECT_EQ (image.getPixelAt (20, 25), palette.outline);
        }
}

// The page only reports gestures through two callbacks, and here both just record the voice.
// Nothing acts on them, so voice 0 stays current and each case starts from the same state.
TEST_F (SettingsPanelGui, AClickSelectsAnotherInstalledVoiceAndADoubleClickAsksForASwitch)
{
    std::vector<int> selected, switched;
    page ().onVoicePackSelect = [&] (int voice) { selected.push_back (voice); };
    page ().onVoicePackSwitch = [&] (int voice) { switched.push_back (voice); };
    ASSERT_NE (statusCell (0), nullptr);
    ASSERT_NE (statusCell (1), nullptr);
    EXPECT_EQ (statusCell (0)->getText (), "Installed, Current");
    EXPECT_EQ (statusCell (1)->getText (), "Installed");

    struct Case
    {
        const char* name;
        // Looks up its cell when it runs, not when the table of cases is built, so it works on
        // whatever cell the row has by then.
        std::function<void ()> gesture;
        std::vector<int> selected, switched;
    };
    // Far enough from the cell's right edge that the drag of 30 pixels ends at x = 50, still
    // inside the 102 pixel column. That case is refused for the movement, not for leaving the
    // cell.
    const juce::Point<int> inside{20, 13};
    const Case cases[] = {
        {"click on another voice", [&] { pressAndReleaseAt (*statusCell (1), inside); }, {1}, {}},
        {"click on the current voice", [&] { pressAndReleaseAt (*statusCell (0), inside); }, {}, {}},
        {"press dragged before release",
         [&] {
             pressAndReleaseAt (*statusCell (1), inside, {30, 0});
         },
         {},
         {}},
        {"click in the name column",
         [&] { pressAndReleaseAt (*voiceTable ().getCellComponent (kVoiceNameColumnId, 1), inside); },
         {},
         {}},
        {"double-click on another voice", [&] { doubleClickAt (*statusCell (1), inside); }, {1}, {1}},
        {"double-click on the current voice", [&] { doubleClickAt (*statusCell (0), inside); }, {}, {0}},
    };
    // A double-click on another voice gives one selection, from its first click, and one switch.
    // On the current voice there is nothing to select, yet the switch is still asked for.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The callbacks write into these two vectors for the whole test, so each case must start
        // with them empty.
        selected.clear ();
        switched.clear ();
        c.gesture ();
        EXPECT_EQ (selected, c.selected);
        EXPECT_EQ (switched, c.switched);
    }

    // The window highlights what was picked; the session's voice is not changed.
    const int revision = documentRevision (*session);
    // Passes the picked voice as a highlight only. The checks after it confirm that voice 0 is
    // still the session's voice and that the document was not edited.
    page ().refreshVoicePackCatalog (1);
    EXPECT_EQ (statusCell (1)->getText (), "Installed, Selected");
    EXPECT_EQ (session->getSettingsPanelStatus ({}, false).speechVoicePack, 0);
    EXPECT_EQ (documentRevision (*session), revision);

    // Hover lights the cell; leaving puts it out.
    hoverAt (*statusCell (1), inside);
    EXPECT_TRUE (statusCell (1)->isHovered ());
    // The point (5, 5) lies in the page's margin, outside the table that starts at (76, 24), so
    // the cell sees the pointer leave.
    hoverAt (page (), {5, 5});
    EXPECT_FALSE (statusCell (1)->isHovered ());
}

// Both rows still exist without a pack, but they read as not installed and answer neither a click
// nor a double-click.
TEST_F (SettingsPanelScriptedGui, WithoutAReadablePackNoVoiceAnswers)
{
    std::vector<int> picked;
    page ().onVoicePackSelect = [&] (int voice) { picked.push_back (voice); };
    // Selection and switch share one vector, because a single call of either kind is enough to
    // fail the test.
    page ().onVoicePackSwitch = [&] (int voice) { picked.push_back (voice); };
    session.packFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-pack.pak");
    // The pack's path was changed after the page had been built, so the page must be refreshed to
    // see it.
    page ().refreshStatus ();
    for (const int row : {0, 1})
    {
        ASSERT_NE (statusCell (row), nullptr);
        EXPECT_EQ (statusCell (row)->getText (), "Not Installed");
        pressAndReleaseAt (*statusCell (row), {20, 13});
        doubleClickAt (*statusCell (row), {20, 13});
    }
    EXPECT_TRUE (picked.empty ());
}

// Follows one setting through hover, click, a refused click and a click after the report is done.
// The session's value and the toggle's state are checked separately, since a button can change its
// look without the setting following.
TEST_F (SettingsPanelGui, TheIntegerReadingChangesOnlyOnAClickAndNotWhileAReportIsPrepared)
{
    auto& toggle = find<juce::ToggleButton> ("integerReadingToggle");
    // Asks the session afresh on each call, so it shows the stored setting and not what the toggle
    // displays.
    const auto reading = [this] { return session->getSettingsPanelStatus ({}, false).useCardinalBarReading; };
    ASSERT_TRUE (reading ());
    EXPECT_TRUE (toggle.getToggleState ());
    const int revision = documentRevision (*session);

    // Hovering changes the toggle's look, never the setting.
    hoverAt (toggle, {11, 11});
    hoverAt (page (), {5, 5});
    hoverAt (toggle, {11, 11});
    // Entering, leaving and entering again must not count as an edit: the revision is the one read
    // before the first hover.
    EXPECT_EQ (documentRevision (*session), revision);

    pressAndReleaseAt (toggle, {11, 11});
    EXPECT_FALSE (reading ());
    EXPECT_FALSE (toggle.getToggleState ());
    // An accepted click is a document edit, so the revision must have grown.
    EXPECT_GT (documentRevision (*session), revision);

    // While a report is being prepared the click is refused and the toggle goes back.
    int reports = 0;
    session->submitFeedbackReport ("bar 3 is late", [&] (FeedbackSubmitResult) { ++reports; });
    // Without a pending task the next click would be accepted and the check for refusal would mean
    // nothing, so the test stops here if there is none.
    ASSERT_TRUE (session->takeEditorSnapshot ().taskPending);
    // Read again, because the accepted click above has already raised the revision.
    const int pendingRevision = documentRevision (*session);
    pressAndReleaseAt (toggle, {11, 11});
    EXPECT_FALSE (reading ());
    EXPECT_FALSE (toggle.getToggleState ());
    EXPECT_EQ (documentRevision (*session), pendingRevision);
    // The report's callback arrives through the message loop, so messages have to be dispatched
    // before the page accepts clicks again.
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return reports > 0; }));

    pressAndReleaseAt (toggle, {11, 11});
    // The same click is accepted once the report is done, which shows that the refusal was tied to
    // the pending task.
    EXPECT_TRUE (reading ());
}

// The window is built before the variable is set, and each case still gets its own result, so the
// variable takes effect on a page that is already open.
TEST_F (SettingsPanelGui, TheLicenceLinkOpensOnlyAPlainHttpsOverrideAndTheMarkTheWebSite)
{
    const auto link = page ().getLicenseLinkArea ();
    const auto inside = link.getCentre ();
    struct Case
    {
        const char* name;
        const char* environment; // nullptr: unset
        const char* opened;
    };
    const Case cases[] = {
        {"unset", nullptr, "https://maker.tld/qb/eula/"},
        {"empty", "", "https://maker.tld/qb/eula/"},
        {"https", "https://reseller.example/licence?lang=en", "https://reseller.example/licence?lang=en"},
        {"a local file", "file:///etc/passwd", "https://maker.tld/qb/eula/"},
        {"a custom handler", "steam://run/1", "https://maker.tld/qb/eula/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Unset and empty are separate cases with the same result, the default address.
        if (c.environment == nullptr)
            unsetenv (kLicenceAgreementUrlVariable);
        else
            setenv (kLicenceAgreementUrlVariable, c.environment, 1);
        session.desktop.links.clear ();
        pressAndReleaseAt (page (), inside);
        // Compares the whole list, so a click that opened two links would fail as well.
        EXPECT_EQ (session.desktop.links, juce::StringArray (c.opened));
    }
    // The environment belongs to the whole process, so an override left here would reach later
    // tests.
    unsetenv (kLicenceAgreementUrlVariable);

    // The areas are half-open: their right and bottom edges belong to nothing.
    session.desktop.links.clear ();
    // getRight is x + width, the first column of pixels outside the area; getBottom is likewise
    // the first line below it.
    pressAndReleaseAt (page (), {link.getRight (), inside.y});
    pressAndReleaseAt (page (), {inside.x, link.getBottom ()});
    pressAndReleaseAt (page (), {page ().getMarkArea ().getRight (), page ().getMarkArea ().getCentreY ()});
    EXPECT_TRUE (session.desktop.links.isEmpty ());
    // One pixel back from the corner on both axes is the last point that still belongs to the
    // link.
    pressAndReleaseAt (page (), link.getBottomRight () - juce::Point<int> (1, 1));
    pressAndReleaseAt (page (), page ().getMarkArea ().getCentre ());
    EXPECT_EQ (session.desktop.links, (juce::StringArray{"https://maker.tld/qb/eula/", "https://maker.tld/"}));

    // A launcher that fails changes nothing on the page.
    session.desktop.opens = false;
    pressAndReleaseAt (page (), inside);
    // The page stays silent when the link cannot be opened: no message dialog appears.
    EXPECT_TRUE (openDialogs ().empty ());
}

// The scripted session counts how often its rows are copied. The page copies them when the view is
// open and the rows' revision differs from the one it last fetched, so changing the rows in this
// test takes two steps: the rows, then rowsRevision.
TEST_F (SettingsPanelScriptedGui, TheDebugViewFetchesRowsOnlyWhenTheyChanged)
{
    auto& table = find<CuePreviewTable> ("cuePreviewTable");
    auto& none = find<juce::Label> ("noPreviewLabel");
    auto& debugToggle = find<juce::ToggleButton> ("debugLogToggle");
    EXPECT_FALSE (table.isVisible ());
    EXPECT_FALSE (none.isVisible ());
    // While the view is closed, building and refreshing the page fetch nothing.
    EXPECT_EQ (session.rowCopies, 0);

    // No rows yet: the notice, centred, as wide as the table would be.
    pressAndReleaseAt (debugToggle, {11, 11});
    EXPECT_TRUE (none.isVisible ());
    EXPECT_FALSE (table.isVisible ());
    EXPECT_EQ (none.getText (), "No preview data yet");
    // The height at which the notice stands depends on the controls above it, so y is set to 0 and
    // only the rest is compared.
    EXPECT_EQ (none.getBounds ().withY (0), juce::Rectangle<int> (76, 0, 340, 24));
    // Opening the view fetches once even though there are no rows yet.
    EXPECT_EQ (session.rowCopies, 1);

    session.rows = {row (1), row (2), row (3)};
    session.rowsRevision = 1;
    page ().refreshStatus ();
    EXPECT_EQ (session.rowCopies, 2);
    EXPECT_TRUE (table.isVisible ());
    EXPECT_FALSE (none.isVisible ());
    // Three rows of 22 and 28 for the header: 94 pixels.
    EXPECT_EQ (table.getHeight (), 3 * 22 + 28);
    // The table takes the place of the notice, so nothing above them moves when the first rows
    // arrive.
    EXPECT_EQ (table.getY (), none.getY ());
    // 340 does not divide by three: 113 + 113 + 114 = 340, the last column taking the spare pixel.
    EXPECT_EQ (table.getHeader ().getColumnWidth (kCuePreviewBarColumn), 113);
    EXPECT_EQ (table.getHeader ().getColumnWidth (kCuePreviewRecordedColumn), 113);
    EXPECT_EQ (table.getHeader ().getColumnWidth (kCuePreviewCueTextColumn), 114);

    // Unchanged rows are not copied again, also across closing and opening the view.
    page ().refreshStatus ();
    pressAndReleaseAt (debugToggle, {11, 11});
    EXPECT_FALSE (table.isVisible ());
    page ().refreshStatus ();
    pressAndReleaseAt (debugToggle, {11, 11});
    EXPECT_TRUE (table.isVisible ());
    // Still two copies after a refresh with the view open, one with it closed and a reopening,
    // because the revision stayed at 1.
    EXPECT_EQ (session.rowCopies, 2);

    // A song of 20,000 bars: a table as tall as every row, of which only those on screen are painted.
    for (int bar = 4; bar <= 20000; ++bar)
        session.rows.push_back (row (bar));
    // The revision has to change with the rows, or the page would keep the three it already holds.
    session.rowsRevision = 2;
    page ().refreshStatus ();
    // The table does not scroll by itself: it is 440,028 pixels tall and the page's viewport moves
    // over it.
    EXPECT_EQ (table.getHeight (), 20000 * 22 + 28);
    auto& viewport = find<juce::Viewport> ("viewport");
    viewport.setViewPosition (0, table.getY () + 10000 * 22);
    // Confirms that the viewport really went there and did not stop at an earlier limit.
    EXPECT_EQ (viewport.getViewPositionY (), table.getY () + 10000 * 22);
    // The picture is thrown away; taking it forces a paint now, which sets the count of painted
    // rows read next.
    juce::ignoreUnused (window->createComponentSnapshot (window->getLocalBounds ()));
    EXPECT_GT (table.getRowsLastPainted (), 0);
    // The rows that fit the viewport's height, plus two for the rows cut at its top and bottom.
    EXPECT_LE (table.getRowsLastPainted (), viewport.getHeight () / 22 + 2);
    const auto visible = table.rowsIn (viewport.getViewArea () - table.getPosition ());
    // The view starts 220,000 pixels into the table, the header included: (220,000 - 28) / 22 is
    // about 9,998.7, so the first visible row is 9,998.
    EXPECT_EQ (visible.getStart (), 10000 - 2);
    // Asks for more than can be scrolled, so the viewport stops at its limit. That its lower edge
    // then meets the table's shows that the last row can be reached and nothing follows it.
    viewport.setViewPosition (0, table.getBottom ());
    EXPECT_EQ (viewport.getViewArea ().getBottom (), table.getBottom ());
}

// The page is built in English and switched afterwards, so the titles must be replaced in controls
// that already exist, table headers included. Changing the language alone is not relied on:
// updateTexts is called to bring the page up to date.
TEST_F (SettingsPanelGui, TitlesFollowTheLanguage)
{
    pressAndReleaseAt (find<juce::ToggleButton> ("debugLogToggle"), {11, 11});
    ScopedUiLanguage chinese (kChinese);
    page ().updateTexts ();
    auto& voiceHeader = voiceTable ().getHeader ();
    auto& previewHeader = find<CuePreviewTable> ("cuePreviewTable").getHeader ();
    EXPECT_EQ (voiceHeader.getColumnName (kVoiceNameColumnId), textVoiceNameColumn ());
    EXPECT_EQ (voiceHeader.getColumnName (kVoiceStatusColumnId), textStatusColumn ());
    EXPECT_EQ (previewHeader.getColumnName (1), juce::String::fromUTF8 ("小节"));
    EXPECT_EQ (previewHeader.getColumnName (2), juce::String::fromUTF8 ("录制数据"));
    EXPECT_EQ (previewHeader.getColumnName (3), juce::String::fromUTF8 ("报号内容"));
    EXPECT_EQ (find<juce::Label> ("noPreviewLabel").getText (), juce::String::fromUTF8 ("暂无预览数据"));
    EXPECT_EQ (find<juce::TextButton> ("softwareUpdateButton").getButtonText (), juce::String::fromUTF8 ("软件更新"));
    // The rights line reads the same in Chinese as in English.
    EXPECT_EQ (textAllRightsReserved (), "All Rights Reserved.");
}
