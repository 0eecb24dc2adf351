// A sampler of every face in each skin, compared with an image checked once by eye.
#include "ui/look/AutoRateIcon.h"
#include "ui/look/MakerMark.h"
#include "ui/look/PaintingKit.h"
#include "ui/look/QuillbeatLookAndFeel.h"
#include "ui/look/UiFonts.h"

#include "PaintProbe.h"
#include "common/ScopedUiLanguage.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// Real components with their styles over a panel drawn with the painting kit.
class SkinSampler final : public juce::Component
{
public:
    // The look and feel is set on the sampler alone, and the children find it through their
    // parent. The bounds are fixed numbers that are part of the golden images: moving one
    // component by a pixel calls for new images. Toggle states are set without notification
    // because only the drawn state matters.
    explicit SkinSampler (int theme) : palette (makeThemePalette (theme))
    {
        lookAndFeel.applyTheme (theme);
        setLookAndFeel (&lookAndFeel);

        style (primary, styles::qbPrimaryButton, "GENERATE", {20, 96, 180, 62});
        style (tabOn, styles::qbTabButton, "Work", {220, 96, 80, 28});
        tabOn.setToggleState (true, juce::dontSendNotification);
        style (tabOff, styles::qbTabButton, "Fine-tune", {304, 96, 80, 28});
        style (bin, styles::qbSquareButton, {}, {388, 96, 32, 28});
        style (language, styles::qbUiLanguageButton, {}, {424, 96, 48, 28});
        style (autoRate, styles::qbAutoIconButton, {}, {220, 130, 36, 28});
        autoRate.setToggleState (true, juce::dontSendNotification);
        style (settingsAction, styles::qbSettingsActionButton, "Send report", {262, 130, 100, 28});
        // This button gets no style, so the image also holds the face that ordinary text buttons
        // fall back to. The lever does the same for toggle buttons.
        plain.setButtonText ("Play");
        plain.setBounds (366, 130, 54, 28);
        addAndMakeVisible (plain);

        combo.addItem ("Concise", 1);
        combo.addItem ("Military", 2);
        combo.setSelectedId (1, juce::dontSendNotification);
        combo.setBounds (220, 164, 130, 26);
        addAndMakeVisible (combo);
        // The grid box carries a style of its own while the combo above has none, so the image
        // shows both kinds of combo box.
        setComponentStyle (grid, styles::qbFineTuneGridCombo);
        grid.addItem ("1/16", 1);
        grid.setSelectedId (1, juce::dontSendNotification);
        grid.setBounds (356, 164, 80, 24);
        addAndMakeVisible (grid);

        style (lamp, styles::qbHorizontalSwitch, {}, {20, 170, 64, 30});
        lamp.setToggleState (true, juce::dontSendNotification);
        lever.setButtonText ("Tempo");
        lever.setBounds (90, 166, 110, 56);
        lever.setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (lever);
        style (upright, styles::qbVerticalSwitch, {}, {20, 206, 34, 66});
        // The third argument switches a style on or off. The upright switch already has the
        // vertical style and gets the airport one on top only in that skin.
        setComponentStyle (upright, styles::qbVerticalAirportSwitch, theme == kSkinAirport);
        upright.setToggleState (true, juce::dontSendNotification);
        style (check, styles::qbCheckboxToggle, {}, {60, 226, 24, 24});
        check.setToggleState (true, juce::dontSendNotification);
        style (metronome, styles::qbMetronomeButton, {}, {90, 228, 30, 30});
        metronome.setToggleState (true, juce::dontSendNotification);
        style (mute, styles::qbMuteButton, {}, {124, 228, 30, 30});

        setComponentStyle (stepper, styles::qbSquareIncDec);
        // The stepper combines two buttons and a text box, so one component covers several parts
        // of the look and feel.
        stepper.setSliderStyle (juce::Slider::IncDecButtons);
        stepper.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 46, 22);
        stepper.setRange (1, 9999, 1);
        stepper.setValue (128, juce::dontSendNotification);
        stepper.setBounds (220, 196, 120, 26);
        addAndMakeVisible (stepper);

        // This is also the size of the golden images, since the snapshot covers the local bounds
        // at scale 1.
        setSize (480, 290);
    }

    // Members are destroyed before the Component base, so the base has to let go of the look and
    // feel while it still exists.
    ~SkinSampler () override { setLookAndFeel (nullptr); }

    // JUCE paints a component before its children, so all of this lies beneath the buttons, boxes
    // and switches. The arguments are fixed numbers, the spinner's included, with no clock behind
    // them, so two runs paint the same picture.
    void paint (juce::Graphics& g) override
    {
        const auto bounds = getLocalBounds ().toFloat ();
        g.fillAll (palette.background);
        drawPanelBackdrop (g, bounds.reduced (4.0f), palette);
        drawMetalPanel (g, getLocalBounds ().reduced (4), palette);
        drawBezel (g, bounds.reduced (4.0f), palette);
        drawHeaderModules (g, {16.0f, 10.0f, 448.0f, 80.0f}, palette, {}, {});
        drawDisplayPanel (g, {30.0f, 34.0f, 190.0f, 50.0f}, palette);
        drawGlowText (g, {44, 44, 160, 30}, "READY", themeReadoutColour (palette), true, true, 1.2f);
        drawMetalWell (g, {236.0f, 34.0f, 140.0f, 50.0f}, palette);
        drawSpinner (g, palette, {246.0f, 38.0f, 42.0f, 42.0f}, 1.0f, 58.0f, 0.6f);
        drawEngravedText (g, {290.0f, 38.0f, 80.0f, 42.0f}, "BAR\nCUES", palette, 1.0f);
        drawLed (g, {400.0f, 58.0f}, 5.0f, palette.accent, true, true);
        drawMakerMark (g, {420.0f, 34.0f, 40.0f, 50.0f}, palette.textSecondary);
        // The glow and the shadow take the primary button's own bounds, so they follow if it is
        // moved. The button then paints over their middle and leaves what reaches past its edges.
        drawDisplayGlow (g, primary.getBounds ().toFloat (), 1.0f, true, true, 10.0f, palette.theme);
        drawDoubleDropShadow (g, primary.getBounds ().toFloat (), 1.0f, true, 10.0f);
        drawGoldenDivider (g, {20, 88, 440, 4}, 89, palette);
        drawAutoRateIcon (g, {170.0f, 232.0f, 26.0f, 26.0f}, skinAccent (palette), 0.86f);
        drawRivetedPlate (g, {360.0f, 228.0f, 100.0f, 48.0f}, 6.0f, 1.0f);
        drawPlate (g, {250.0f, 228.0f, 100.0f, 48.0f}, 6.0f, 0);
    }

private:
    // A template lets text buttons and toggle buttons share one helper. The style is in place
    // before the button joins the sampler.
    template<typename ButtonType>
    void style (ButtonType& button, const juce::Identifier& id, const juce::String& text, juce::Rectangle<int> bounds)
    {
        setComponentStyle (button, id);
        button.setButtonText (text);
        button.setBounds (bounds);
        addAndMakeVisible (button);
    }

    ThemePalette palette;
    // Declared ahead of the components, so it is destroyed after them.
    QuillbeatLookAndFeel lookAndFeel;
    juce::TextButton primary, tabOn, tabOff, bin, language, autoRate, settingsAction, plain;
    juce::ToggleButton lamp, lever, upright, check, metronome, mute;
    juce::ComboBox combo, grid;
    juce::Slider stepper;
};

// The directory comes from a macro set by the build, so the images are found whatever the working
// directory is.
juce::File goldenFile (const juce::String& name)
{
    return juce::File (juce::String (QUILLBEAT_TEST_DATA_DIR)).getChildFile ("ui/look/" + name + ".png");
}

// Anti-aliasing and float rounding may move a few levels between builds; a changed face moves many
// pixels by far more.
constexpr int kTolerance = 12;
// For the 480 by 290 sampler this allows 139200 * 0.002 = 278 pixels, after the cast to int drops
// the fraction.
constexpr double kMaxDifferingShare = 0.002;

// With the environment variable set, the image is first written as the new golden and then goes
// through the same comparison, so an update run also proves that the file can be read back. Any
// non-empty value counts, even 0.
void expectMatchesGolden (const juce::Image& image, const juce::String& name)
{
    const auto file = goldenFile (name);
    if (juce::SystemStats::getEnvironmentVariable ("QUILLBEAT_UPDATE_GOLDEN", {}).isNotEmpty ())
    {
        file.getParentDirectory ().createDirectory ();
        // A JUCE file stream opened on an existing file starts at its end, so the old image has to
        // go first or the new one would be appended to it.
        file.deleteFile ();
        // The stream closes with this block, which puts the whole file on disk before it is loaded
        // below.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat ().writeImageToStream (image, out));
    }
    const auto golden = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (golden.isValid ()) << file.getFullPathName ();
    const int differing = differingPixels (image, golden, kTolerance);
    // A difference within the allowed share is kept too, so a slow drift can be looked at before
    // it fails the test.
    if (differing > 0)
        keepForInspection (image, name);
    EXPECT_LE (differing, (int)(kMaxDifferingShare * image.getWidth () * image.getHeight ())) << name;
}
} // namespace

TEST (GoldenSkin, AirportFaces)
{
    // The language is fixed before the sampler is built and stays so until the snapshot has been
    // taken, so the result does not depend on the machine's setting.
    ScopedUiLanguage english (kEnglish);
    SkinSampler sampler (kSkinAirport);
    expectMatchesGolden (sampler.createComponentSnapshot (sampler.getLocalBounds ()), "skin-airport");
}

TEST (GoldenSkin, MilitaryFaces)
{
    // Chinese here and English in the airport test, so the two images together cover both.
    ScopedUiLanguage chinese (kChinese);
    SkinSampler sampler (kSkinMilitary);
    expectMatchesGolden (sampler.createComponentSnapshot (sampler.getLocalBounds ()), "skin-military");
}

// Proves that the limits are not too loose. One tab of 80 by 28 is 2240 pixels, about eight times
// the 278 allowed, so a single face from the wrong skin has to exceed them.
TEST (GoldenSkin, AComparisonFailsOnAChangedFace)
{
    ScopedUiLanguage english (kEnglish);
    SkinSampler sampler (kSkinAirport);
    auto image = sampler.createComponentSnapshot (sampler.getLocalBounds ());
    {
        juce::Graphics g (image);
        drawControlFace (g, {220.0f, 96.0f, 80.0f, 28.0f}, makeThemePalette (kSkinMilitary), true, false, false);
    }
    // The golden is compared by hand because here a large difference is the expected result, which
    // the shared helper would report as a failure.
    const auto golden = juce::ImageFileFormat::loadFrom (goldenFile ("skin-airport"));
    EXPECT_GT (differingPixels (image, golden, kTolerance),
               (int)(kMaxDifferingShare * image.getWidth () * image.getHeight ()));
}
