// The window's layout at its reference size and through its size rules.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/ScopedUiLanguage.h"
#include "ui/support/EditorProbe.h"
#include "ui/support/FakeEditorSession.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// Pins the editor's pixel layout at 540 x 620, the limits of its size and the moments when the
// readout is fitted again. Each test builds its own Window, a real editor over a fake session,
// then resizes, refreshes or ticks it and reads the result from getLayout, the editor's getters or
// the bounds of child components. Tests that depend on the language set it before the Window is
// built. The session and processor are declared ahead of the editor because it is constructed from
// them, and reverse destruction then removes the editor first.
struct Window
{
    FakeEditorSession session;
    SilentProcessor processor;
    QuillbeatAudioProcessorEditor editor{processor, session};

    juce::Rectangle<int> boundsOf (const juce::String& id)
    {
        auto* c = child (editor, id);
        // An unknown id gives a rectangle of -1s, which matches no expected value, so a missing
        // child shows up as a failed comparison instead of a null access.
        return c != nullptr ? c->getBounds () : juce::Rectangle<int> (-1, -1, -1, -1);
    }
};
} // namespace

TEST (EditorLayout, ReferenceSizeInChinese)
{
    ScopedUiLanguage chinese (kChinese);
    Window window;
    window.editor.setSize (540, 620);
    const auto& layout = window.editor.getLayout ();

    // The numbers hang together: the tab area is centred, (540 - 214) / 2 = 163, and the round of
    // four buttons steps left by 34, a width of 28 and a gap of 6. The panels are 540 - 2 * 24 =
    // 492 wide and 10 apart, as in 66 + 190 + 10 = 266. The waveform sits 4 inside its well on
    // each side.
    const struct
    {
        const char* name;
        juce::Rectangle<int> actual, expected;
    } cases[] = {
        {"tab area", layout.tabArea, {163, 17, 214, 34}},
        {"work tab", window.boundsOf ("workTab"), {167, 21, 66, 26}},
        {"fine-tune tab", window.boundsOf ("fineTuneTab"), {237, 21, 66, 26}},
        {"settings tab", window.boundsOf ("settingsTab"), {307, 21, 66, 26}},
        {"mute preview", window.boundsOf ("mutePreviewButton"), {486, 18, 28, 28}},
        {"play", window.boundsOf ("playButton"), {452, 18, 28, 28}},
        {"UI language", window.boundsOf ("uiLanguageButton"), {418, 18, 28, 28}},
        {"metronome", window.boundsOf ("metronomeButton"), {384, 18, 28, 28}},
        {"display panel", layout.displayPanel, {24, 66, 492, 190}},
        {"control panel", layout.controlPanel, {24, 266, 492, 98}},
        {"action panel", layout.actionPanel, {24, 374, 492, 74}},
        {"generate", window.boundsOf ("generateButton"), {155, 382, 230, 58}},
        {"start cluster", layout.startClusterArea.toNearestInt (), {34, 382, 115, 58}},
        {"end cluster", layout.endClusterArea.toNearestInt (), {391, 382, 115, 58}},
        {"waveform well", layout.waveformWell, {24, 458, 492, 120}},
        {"waveform", window.boundsOf ("waveformView"), {28, 462, 484, 112}},
        {"footer", layout.footerArea, {12, 586, 516, 22}},
        {"airport status lamp", layout.statusLampArea, {36, 80, 10, 10}},
        {"settings page", window.boundsOf ("settingsPanel"), {12, 66, 516, 542}},
        {"fine-tune page", window.boundsOf ("fineTunePanel"), {22, 66, 496, 542}},
        {"generating overlay", window.boundsOf ("generatingOverlay"), {0, 0, 540, 620}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.name;
    // Each divider stands midway in a gap of 6: the start cluster ends at 34 + 115 = 149 and the
    // button begins at 155, giving 152; on the right 385 and 391 give 388.
    EXPECT_EQ (layout.clusterDividerX1, 152);
    EXPECT_EQ (layout.clusterDividerX2, 388);
    EXPECT_FLOAT_EQ (window.editor.getUiScale (), 1.0f);

    // The spinner of a generation takes the readout's place.
    EXPECT_EQ (window.editor.getGeneratingOverlay ().getSpinnerBounds (), window.boundsOf ("bigReadout"));
    EXPECT_FLOAT_EQ (window.editor.getGeneratingOverlay ().getSpinnerSize (), window.editor.getReadoutFontSize ());
}

TEST (EditorLayout, TheMilitaryTagAndTheEnglishRowsKeepTheirRoom)
{
    ScopedUiLanguage english (kEnglish);
    Window window;
    window.session.snapshot.status.settings.barReadingMode = 1;
    // Brings the changed snapshot into the editor before anything is measured; the military skin
    // asserted below depends on that setting.
    window.editor.refreshFromProcessor ();
    window.editor.setSize (540, 620);
    const auto& layout = window.editor.getLayout ();
    EXPECT_EQ (window.editor.getSkinTheme (), kSkinMilitary);
    EXPECT_EQ (layout.statusLampArea, juce::Rectangle<int> (36, 78, 54, 14)) << "a tag as high as the first row";
    // In English the suffix takes no width, yet the end switch keeps its distance from the stepper.
    const auto stepper = window.boundsOf ("endBarSlider");
    const auto suffix = window.boundsOf ("endBarSuffixLabel");
    const auto endSwitch = window.boundsOf ("customEndSwitch");
    EXPECT_EQ (suffix.getWidth (), 0);
    // Measured from the stepper, not the label, because the label between them is 0 wide here.
    EXPECT_EQ (endSwitch.getX () - stepper.getRight (), 2 + 26);
    EXPECT_EQ (window.boundsOf ("startBarSuffixLabel").getWidth (), 0);
}

TEST (EditorLayout, SizeRulesThroughTheConstrainer)
{
    Window window;
    auto& editor = window.editor;
    // No setSize comes before this, so the reference size has to come from the editor's own
    // construction.
    EXPECT_EQ (editor.getBounds (), juce::Rectangle<int> (0, 0, 540, 620));
    EXPECT_TRUE (editor.isResizable ());

    const struct
    {
        const char* name;
        juce::Rectangle<int> asked;
    } cases[] = {
        {"square and too wide", {0, 0, 1000, 1000}},
        {"too small", {0, 0, 200, 200}},
        {"far too tall", {0, 0, 600, 3000}},
        {"wide and short", {0, 0, 900, 500}},
    };
    for (const auto& c : cases)
    {
        // This call goes through the constrainer, whereas setSize would take the size as asked.
        // The limits below are 0.75 and 1.75 times the reference: 405 to 945 wide, 465 to 1085
        // high.
        editor.setBoundsConstrained (c.asked);
        const int w = editor.getWidth (), h = editor.getHeight ();
        EXPECT_GE (w, 405) << c.name;
        EXPECT_LE (w, 945) << c.name;
        EXPECT_GE (h, 465) << c.name;
        EXPECT_LE (h, 1085) << c.name;
        // Sizes are whole pixels, and one pixel of width shifts the ratio by 1 / h, hence the
        // tolerance.
        EXPECT_NEAR ((double)w / (double)h, 540.0 / 620.0, 1.0 / h) << c.name << ": " << w << " x " << h;
    }

    editor.setBoundsConstrained ({0, 0, 945, 1085});
    // At the largest size the scale is 1.75, so 214 becomes 374.5 and 34 becomes 59.5; both are
    // expected at the next whole pixel up.
    EXPECT_EQ (editor.getLayout ().tabArea.getWidth (), 375);
    EXPECT_EQ (editor.getLayout ().tabArea.getHeight (), 60);
    EXPECT_FLOAT_EQ (editor.getUiScale (), 1.75f);
}

TEST (EditorLayout, TheReadoutIsFittedOnlyWhenItsInputsChange)
{
    Window window;
    auto& editor = window.editor;
    // Later counts are compared with this one, so it does not matter how many fits construction
    // took.
    const int fitted = editor.getReadoutFitCount ();
    for (int tick = 0; tick < 5; ++tick)
        editor.timerCallback ();
    EXPECT_EQ (editor.getReadoutFitCount (), fitted) << "the same text and size";
    editor.setSize (630, 720);
    EXPECT_EQ (editor.getReadoutFitCount (), fitted + 1);
    {
        // Picks whichever language is not active, so the text changes whatever language the test
        // started in.
        ScopedUiLanguage other (isEnglishUi () ? kChinese : kEnglish);
        editor.refreshFromProcessor ();
        EXPECT_EQ (editor.getReadoutFitCount (), fitted + 2) << "another sample text";
    }
}
