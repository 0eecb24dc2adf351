/*
 * Builds the settings page and keeps its controls in step with the session. refreshStatus pulls a
 * status and spreads it over the labels, the reading toggle, the voice catalogue and, when rows
 * come along, the cue preview. Clicks travel the other way, through the onClick handlers to the
 * session or to callbacks that may be unset. Theme, scale and texts are pushed into the children
 * again whenever they change, because the children keep their own copies. The panel is also the
 * model of the cue preview table, so each change of previewRows must be followed by updateContent.
 */
#include "ui/panels/SettingsPanel.h"

#include "common/UiTexts.h"
#include "speech/VoicePackListCache.h"
#include "ui/look/ComponentStyles.h"
#include "ui/look/EngravedText.h"
#include "ui/look/MakerMark.h"
#include "ui/look/SkinPanels.h"
#include "ui/look/UiFonts.h"
#include "ui/panels/SettingsLinks.h"

#include <cmath>

namespace quillbeat
{
namespace
{
constexpr float kDimmedAlpha = 0.45f;
constexpr int kListStepX = 20;

// The height is the size at scale 1, which applyScaledFonts multiplies by uiScale. The colour
// holds only until setTheme replaces it.
struct LabelStyle
{
    float height;
    juce::uint32 colour;
};
constexpr LabelStyle kSectionTitle{13.0f, 0xff667788};
constexpr LabelStyle kInfoLabel{12.0f, 0xffcccccc};
constexpr LabelStyle kBodyLabel{11.0f, 0xff888888};

void styleLabel (juce::Label& label, const LabelStyle& style)
{
    label.setFont (makeUiFont (style.height, kUiFontRegular));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, juce::Colour (style.colour));
}

void setFontIfChanged (juce::Label& label, float height)
{
    const auto font = makeUiFont (height, kUiFontRegular);
    if (label.getFont () != font)
        label.setFont (font);
}

float atLeastMinimumScale (float scale)
{
    // std::max alone would let NaN through, and every scaled size would then be NaN as well.
    return std::isnan (scale) ? 0.75f : std::max (scale, 0.75f);
}
} // namespace

// Sets everything up at scale 1 with a starting palette; values that depend on the session stay
// unset or provisional until refreshStatus runs.
SettingsPanel::SettingsPanel (EditorSession& editorSession)
    : session (editorSession), voicePackTable ("voicePacks", &voicePackCatalog), cuePreviewTable ("cuePreview", *this),
      palette (makeThemePalette (kSkinAirport))
{
    styleLabel (systemTitle, kSectionTitle);
    systemTitle.setText (textSystemLanguage (), juce::dontSendNotification);
    styleLabel (sampleRateLine, kInfoLabel);
    styleLabel (versionLine, kInfoLabel);

    softwareUpdateButton.setButtonText (textSoftwareUpdateTitle ());
    setComponentStyle (softwareUpdateButton, styles::qbSquareButton);
    setComponentStyle (softwareUpdateButton, styles::qbSettingsActionButton);
    softwareUpdateButton.onClick = [this] { onSoftwareUpdateClicked (); };

    styleLabel (voicePackTitle, kSectionTitle);
    voicePackTitle.setText (textVoicePackColumn (), juce::dontSendNotification);

    voicePackTable.setOutlineThickness (0);
    voicePackTable.getHeader ().addColumn (textVoiceNameColumn (), kVoiceNameColumnId, 160, 80, 400);
    voicePackTable.getHeader ().addColumn (textStatusColumn (), kVoiceStatusColumnId, 100, 60, 200);
    voicePackTable.setRowHeight (26);
    // The catalogue gets wrappers instead of the callbacks themselves, so the panel's callbacks
    // are looked up at each event: they may be set or replaced after construction, and an empty
    // one is ignored.
    voicePackCatalog.setOnVoicePackSelect (
        [this] (int voice)
        {
            if (onVoicePackSelect)
                onVoicePackSelect (voice);
        });
    voicePackCatalog.setOnVoicePackSwitch (
        [this] (int voice)
        {
            if (onVoicePackSwitch)
                onVoicePackSwitch (voice);
        });

    styleLabel (voicePackHint, kBodyLabel);

    setComponentStyle (integerReadingToggle, styles::qbCheckboxToggle);
    // A provisional state; refreshStatus replaces it with the session's value.
    integerReadingToggle.setToggleState (true, juce::dontSendNotification);
    // A click, not a state change: hovering a toggle changes its state too, and must change no setting.
    integerReadingToggle.onClick = [this] { onIntegerReadingChanged (); };
    styleLabel (integerReadingLabel, kBodyLabel);
    integerReadingLabel.setText (textIntegerReading (), juce::dontSendNotification);

    setComponentStyle (reportIssueToggle, styles::qbCheckboxToggle);
    reportIssueToggle.onClick = [this] { onReportIssueToggled (); };
    styleLabel (reportIssueTitle, kBodyLabel);
    reportIssueTitle.setText (textReportIssueTitle (), juce::dontSendNotification);
    styleLabel (reportIssueHint, kBodyLabel);
    reportIssueHint.setText (textIssueDescriptionHint (), juce::dontSendNotification);

    issueEditor.setMultiLine (true, true);
    issueEditor.setReturnKeyStartsNewLine (true);
    issueEditor.setScrollbarsShown (true);
    issueEditor.setTextToShowWhenEmpty (textIssuePlaceholder (), palette.textMuted);
    issueEditor.setFont (makeUiFont (12.0f, kUiFontRegular));
    issueEditor.applyFontToAllText (makeUiFont (12.0f, kUiFontRegular));

    reportIssueButton.setButtonText (textReportIssueButton ());
    setComponentStyle (reportIssueButton, styles::qbSquareButton);
    reportIssueButton.onClick = [this] { onReportIssueClicked (); };

    setComponentStyle (debugLogToggle, styles::qbCheckboxToggle);
    debugLogToggle.onClick = [this] { onDebugLogToggled (); };
    styleLabel (debugLogLabel, kBodyLabel);
    debugLogLabel.setText (textDebugLog (), juce::dontSendNotification);

    auto& previewHeader = cuePreviewTable.getHeader ();
    previewHeader.addColumn (textBarUnit (), kCuePreviewBarColumn, 100, 60, 400);
    previewHeader.addColumn (textRecorded (), kCuePreviewRecordedColumn, 100, 60, 400);
    previewHeader.addColumn (textCueText (), kCuePreviewCueTextColumn, 100, 60, 400);
    cuePreviewTable.setRowHeight (22);

    styleLabel (noPreviewLabel, kBodyLabel);
    noPreviewLabel.setJustificationType (juce::Justification::centred);

    // The false keeps ownership with the panel: content is a member and must not be deleted by the
    // viewport.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false, false, false);
    addAndMakeVisible (viewport);

    const std::pair<juce::Component*, const char*> children[] = {
        {&systemTitle, "systemTitle"},
        {&sampleRateLine, "sampleRateLine"},
        {&versionLine, "versionLine"},
        {&softwareUpdateButton, "softwareUpdateButton"},
        {&voicePackTitle, "voicePackTitle"},
        {&voicePackTable, "voicePackTable"},
        {&voicePackHint, "voicePackHint"},
        {&integerReadingToggle, "integerReadingToggle"},
        {&integerReadingLabel, "integerReadingLabel"},
        {&reportIssueToggle, "reportIssueToggle"},
        {&reportIssueTitle, "reportIssueTitle"},
        {&reportIssueHint, "reportIssueHint"},
        {&issueEditor, "issueEditor"},
        {&reportIssueButton, "reportIssueButton"},
        {&debugLogToggle, "debugLogToggle"},
        {&debugLogLabel, "debugLogLabel"},
        {&cuePreviewTable, "cuePreviewTable"},
        {&noPreviewLabel, "noPreviewLabel"},
    };
    // Every control goes into content, not into the panel, so that it scrolls with the viewport.
    for (const auto& [child, id] : children)
    {
        child->setComponentID (id);
        content.addAndMakeVisible (child);
    }
    viewport.setComponentID ("viewport");

    // These must follow the loop, because addAndMakeVisible has just shown every child, including
    // the parts of sections that are folded away.
    updateReportIssueTitleAlpha ();
    updateReportIssueVisibility ();
    updateDebugLogLabelAlpha ();
    updateDebugViewVisibility ();
}

SettingsPanel::~SettingsPanel () = default;

// Turns a length at scale 1 into whole pixels, with halves rounded away from zero: 22 at scale
// 0.75 is 16.5 and becomes 17.
int SettingsPanel::R (float length) const
{
    return (int)std::lround ((double)length * (double)uiScale);
}

// Sends the preview revision already held and whether the debug view is on. The labels, toggle and
// voice catalogue are refreshed on every call, the preview only when the status says that it
// carries rows.
void SettingsPanel::refreshStatus ()
{
    auto status = session.getSettingsPanelStatus (knownPreviewRevision, debugLogVisible);
    sampleRateLine.setText (textSampleRateLine (status.engineSampleRate), juce::dontSendNotification);
    versionLine.setText (textVersionLine (status.version), juce::dontSendNotification);
    voicePackHint.setText (textClickAStatusCellTo (), juce::dontSendNotification);

    if (integerReadingToggle.getToggleState () != status.useCardinalBarReading)
        integerReadingToggle.setToggleState (status.useCardinalBarReading, juce::dontSendNotification);
    integerReadingLabel.setText (textIntegerReading (), juce::dontSendNotification);

    reloadVoiceCatalog (status.speechVoicePack);

    // Without rows in the status, the ones held stay valid and no new layout is needed.
    if (!status.barPlanRowsIncluded)
        return;
    // The revision and the rows must change together, since the next request names this revision
    // as the one already held.
    knownPreviewRevision = status.barPlanRevision;
    previewRows = std::move (status.barPlanRows);
    cuePreviewTable.updateContent ();
    noPreviewLabel.setText (textNoPreviewData (), juce::dontSendNotification);
    // The new rows may have become empty or stopped being so, which swaps the table and the
    // no-preview label.
    updateDebugViewVisibility ();
    resized ();
}

// Rebuilds the catalogue from the shared voice pack list, the current voice and the stored
// highlight. updateContent comes last so that the table asks for its rows after the catalogue has
// changed.
void SettingsPanel::reloadVoiceCatalog (int currentVoice)
{
    voicePackCatalog.reloadCatalog (currentVoice, highlightedPack,
                                    VoicePackListCache::shared ().list (session.getSpeechPackFile ()));
    voicePackCatalog.setPalette (palette, uiScale);
    voicePackTable.updateContent ();
}

void SettingsPanel::refreshVoicePackCatalog (std::optional<int> highlighted)
{
    // Kept in a member so that later calls of refreshStatus reload the catalogue with the same
    // highlight.
    highlightedPack = highlighted;
    // Only the voice is taken from this status. It asks for no preview rows, so
    // knownPreviewRevision can stay as it is.
    reloadVoiceCatalog (session.getSettingsPanelStatus (knownPreviewRevision, false).speechVoicePack);
    // A new highlight can leave the number of rows unchanged, so the redraw is requested
    // explicitly.
    voicePackTable.repaint ();
}

// Fetches the fixed texts again, as labels, buttons and column headers hold copies. The sample
// rate, version and voice pack hint lines are filled by refreshStatus instead.
void SettingsPanel::updateTexts ()
{
    systemTitle.setText (textSystemLanguage (), juce::dontSendNotification);
    voicePackTitle.setText (textVoicePackColumn (), juce::dontSendNotification);
    softwareUpdateButton.setButtonText (textSoftwareUpdateTitle ());
    reportIssueTitle.setText (textReportIssueTitle (), juce::dontSendNotification);
    reportIssueHint.setText (textIssueDescriptionHint (), juce::dontSendNotification);
    integerReadingLabel.setText (textIntegerReading (), juce::dontSendNotification);
    issueEditor.setTextToShowWhenEmpty (textIssuePlaceholder (), palette.textMuted);
    reportIssueButton.setButtonText (textReportIssueButton ());
    debugLogLabel.setText (textDebugLog (), juce::dontSendNotification);
    noPreviewLabel.setText (textNoPreviewData (), juce::dontSendNotification);

    auto& voiceHeader = voicePackTable.getHeader ();
    voiceHeader.setColumnName (kVoiceNameColumnId, textVoiceNameColumn ());
    voiceHeader.setColumnName (kVoiceStatusColumnId, textStatusColumn ());
    auto& previewHeader = cuePreviewTable.getHeader ();
    previewHeader.setColumnName (kCuePreviewBarColumn, textBarUnit ());
    previewHeader.setColumnName (kCuePreviewRecordedColumn, textRecorded ());
    previewHeader.setColumnName (kCuePreviewCueTextColumn, textCueText ());

    voicePackTable.updateContent ();
    cuePreviewTable.updateContent ();
    // The footer texts are fetched inside paint, so a repaint is enough to renew them.
    repaint ();
}

void SettingsPanel::setUiScale (float scale)
{
    uiScale = atLeastMinimumScale (scale);
    // A row is kept at least one pixel high. At scale 1.5 the preview rows are 33 pixels and the
    // voice rows 39.
    const int previewRowHeight = std::max (R (22.0f), 1);
    cuePreviewTable.setRowHeight (previewRowHeight);
    const int voiceRowHeight = std::max (R (26.0f), 1);
    voicePackTable.setRowHeight (voiceRowHeight);
    // The vertical step follows the row height, so one scroll step stays one voice row at every
    // scale.
    voicePackTable.getViewport ()->setSingleStepSizes (kListStepX, voiceRowHeight);
    voicePackTable.updateContent ();
    cuePreviewTable.updateContent ();
    voicePackCatalog.setPalette (palette, uiScale);
    applyScaledFonts ();
    // Before the panel has a size there is nothing to lay out; the framework calls resized once it
    // gets one.
    if (getWidth () > 0)
        resized ();
}

// Makes a new palette and hands its colours to the children that store them; the panel's own
// painting reads the palette directly.
void SettingsPanel::setTheme (int theme)
{
    palette = makeThemePalette (theme);
    for (auto* label : {&systemTitle, &voicePackTitle, &voicePackHint, &reportIssueHint, &noPreviewLabel})
        label->setColour (juce::Label::textColourId, palette.textMuted);
    for (auto* label : {&integerReadingLabel, &reportIssueTitle, &debugLogLabel, &sampleRateLine, &versionLine})
        label->setColour (juce::Label::textColourId, palette.textSecondary);
    issueEditor.setColour (juce::TextEditor::backgroundColourId, palette.surface);
    issueEditor.setColour (juce::TextEditor::textColourId, palette.text);
    issueEditor.setColour (juce::TextEditor::outlineColourId, palette.outline);
    issueEditor.setColour (juce::TextEditor::focusedOutlineColourId, palette.accent);
    // The placeholder carries its own colour, so it has to be set again with the new palette.
    issueEditor.setTextToShowWhenEmpty (textIssuePlaceholder (), palette.textMuted);
    applyScaledFonts ();
    voicePackCatalog.setPalette (palette, uiScale);
    voicePackTable.updateContent ();
    resized ();
    repaint ();
}

// Sizes are always worked out from the heights at scale 1, never from the current font, so
// repeated changes do not compound: body text at scale 1.5 is 16.5 whatever the scale was before.
void SettingsPanel::applyScaledFonts ()
{
    for (auto* label : {&systemTitle, &voicePackTitle})
        setFontIfChanged (*label, kSectionTitle.height * uiScale);
    for (auto* label : {&sampleRateLine, &versionLine})
        setFontIfChanged (*label, kInfoLabel.height * uiScale);
    for (auto* label :
         {&voicePackHint, &integerReadingLabel, &reportIssueTitle, &reportIssueHint, &debugLogLabel, &noPreviewLabel})
        setFontIfChanged (*label, kBodyLabel.height * uiScale);
    const auto editorFont = makeUiFont (12.0f * uiScale, kUiFontRegular);
    issueEditor.setFont (editorFont);
    // setFont covers only text entered later; this call brings what is already typed to the new
    // size.
    issueEditor.applyFontToAllText (editorFont);
}

// The panel does not own the look-and-feel. Null makes each component fall back to that of its
// parent.
void SettingsPanel::applyLookAndFeelToChildren (juce::LookAndFeel* newLookAndFeel)
{
    // The framework sends a change only when the component's own look-and-feel differs.
    setLookAndFeel (newLookAndFeel);
    for (auto* child : content.getChildren ())
        child->setLookAndFeel (newLookAndFeel);
}

// ---- The three switches and the update button

void SettingsPanel::onIntegerReadingChanged ()
{
    const auto snapshot = session.takeEditorSnapshot ();
    // The click has already flipped the toggle, so while a task is pending it is put back to the
    // session's value and no setting changes.
    if (snapshot.taskPending)
    {
        syncIntegerReadingToggle ();
        return;
    }
    // Starts from the session's current settings so that only this one field differs when they are
    // applied.
    auto barCues = snapshot.status.settings.barCues;
    const bool wanted = integerReadingToggle.getToggleState ();
    // The same value again would still count as a change and throw the rendered track away.
    if (barCues.useCardinalBarReading == wanted)
        return;
    barCues.useCardinalBarReading = wanted;
    session.applyGenerationSettings (barCues);
}

// Reads the session's value back into the toggle without a notification, so
// onIntegerReadingChanged is not set off again.
void SettingsPanel::syncIntegerReadingToggle ()
{
    const auto status = session.getSettingsPanelStatus (knownPreviewRevision, false);
    if (integerReadingToggle.getToggleState () != status.useCardinalBarReading)
        integerReadingToggle.setToggleState (status.useCardinalBarReading, juce::dontSendNotification);
}

// The flag is stored first because updateReportIssueVisibility reads it, and the layout runs last,
// on the new visibility.
void SettingsPanel::onReportIssueToggled ()
{
    reportIssueExpanded = reportIssueToggle.getToggleState ();
    updateReportIssueTitleAlpha ();
    updateReportIssueVisibility ();
    resized ();
}

void SettingsPanel::onDebugLogToggled ()
{
    // Must be set before refreshStatus, which uses this flag to ask for the preview rows.
    debugLogVisible = debugLogToggle.getToggleState ();
    if (debugLogVisible)
        refreshStatus ();
    updateDebugLogLabelAlpha ();
    // Still needed after refreshStatus, which returns early when no rows come, and needed when the
    // view is being switched off.
    updateDebugViewVisibility ();
    resized ();
}

void SettingsPanel::onSoftwareUpdateClicked ()
{
    if (onCheckForUpdates)
        onCheckForUpdates ();
}

void SettingsPanel::onReportIssueClicked ()
{
    submitFeedbackFromPanel ();
}

void SettingsPanel::updateReportIssueTitleAlpha ()
{
    reportIssueTitle.setAlpha (reportIssueToggle.getToggleState () ? 1.0f : kDimmedAlpha);
}

void SettingsPanel::updateReportIssueVisibility ()
{
    // The list type is spelled out because the three pointers have different types and share only
    // the Component base.
    for (auto* part : std::initializer_list<juce::Component*>{&reportIssueHint, &issueEditor, &reportIssueButton})
        part->setVisible (reportIssueExpanded);
}

void SettingsPanel::updateDebugLogLabelAlpha ()
{
    const float alpha = debugLogToggle.getToggleState () ? 1.0f : kDimmedAlpha;
    debugLogLabel.setAlpha (alpha);
    debugLogToggle.setAlpha (alpha);
}

// While the debug view is on, exactly one of the two shows, depending on whether there are rows;
// while it is off, both are hidden.
void SettingsPanel::updateDebugViewVisibility ()
{
    cuePreviewTable.setVisible (debugLogVisible && !previewRows.empty ());
    noPreviewLabel.setVisible (debugLogVisible && previewRows.empty ());
}

// ---- Footer: the licence link and the maker's mark

void SettingsPanel::mouseMove (const juce::MouseEvent& e)
{
    // Both areas are in the panel's own coordinates, the same ones paint draws the footer in.
    const bool onLink = markArea.contains (e.getPosition ()) || licenseLinkArea.contains (e.getPosition ());
    setMouseCursor (onLink ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void SettingsPanel::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

// The licence area is tested first and wins where the two overlap. The addresses are looked up at
// each press, including the environment override.
void SettingsPanel::mouseDown (const juce::MouseEvent& e)
{
    // A link that cannot be opened is ignored.
    if (licenseLinkArea.contains (e.getPosition ()))
        session.openAddress (licenceAgreementAddress (session.getServiceSettings ()));
    else if (markArea.contains (e.getPosition ()))
        session.openAddress (session.getServiceSettings ().webSiteUrl);
}

// Draws the metal background and then each footer part whose area is not empty, so an empty area
// switches its part off.
void SettingsPanel::paint (juce::Graphics& g)
{
    drawMetalPanel (g, getLocalBounds (), palette);
    if (!licenseLinkArea.isEmpty ())
        drawEngravedText (g, licenseLinkArea.toFloat (), textViewLicenseAgreement (), palette, uiScale);
    if (!rightsLineArea.isEmpty ())
        drawEngravedText (g, rightsLineArea.toFloat (), textAllRightsReserved (), palette, uiScale);
    if (!markArea.isEmpty ())
        drawMakerMark (g, markArea.toFloat (), contrastingTextColour (palette.surface));
}

// ---- The cue preview table

int SettingsPanel::getNumRows ()
{
    return (int)previewRows.size ();
}

// Even and odd rows alternate between two palette colours, and the lowest pixel line of each row
// is the separator.
void SettingsPanel::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool)
{
    g.setColour (row % 2 == 0 ? palette.surface : palette.button);
    g.fillRect (0, 0, width, height);
    if (width > 0)
    {
        g.setColour (palette.outline);
        g.fillRect (0, height - 1, width, 1);
    }
}

void SettingsPanel::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    // The table may ask for a row that previewRows no longer holds; without this test the index
    // would run past the end.
    if (row < 0 || row >= (int)previewRows.size ())
        return;
    const auto& shown = previewRows[(size_t)row];
    juce::String text;
    if (column == kCuePreviewBarColumn)
        text = juce::String (shown.bar);
    else if (column == kCuePreviewRecordedColumn)
        text = shown.caption;
    else if (column == kCuePreviewCueTextColumn)
        text = shown.cueTexts;
    g.setColour (palette.text);
    g.setFont (makeUiFont (12.0f * uiScale, kUiFontRegular));
    // The text keeps 2 pixels free on either side, so a cell 100 wide leaves 96, and longer text
    // is cut with an ellipsis.
    g.drawText (text, juce::Rectangle<int> (2, 0, width - 4, height), juce::Justification::centred, true);
}
} // namespace quillbeat
