// The inspector under the lanes: what the selected blocks hold, where they disagree, and the spoken text of a
// single selected bar cue.
#include "ui/panels/FineTunePanel.h"

#include "common/UiTexts.h"
#include "timeline/CueList.h"
#include "timeline/SpeechTextOverrides.h"
#include "ui/look/ComponentStyles.h"
#include "ui/panels/FineTuneGrid.h"

#include <cmath>

namespace quillbeat
{
namespace
{
// Ratios closer than this count as equal, so floating-point noise does not show as mixed.
constexpr double kStretchTolerance = 1e-5;
// Rate combo ids: rung r is r + 2, so rung 3 is 5. JUCE's 0 for no selection stands for a mixed
// rate.
constexpr int kFollowBarRateId = 1;
constexpr int kFirstRungRateId = 2;
const juce::String kMinusSign = juce::String::charToString ((juce::juce_wchar)0x2212);

// Where the selected blocks differ from the primary one.
struct SelectionAgreement
{
    int count = 0;
    bool sameKind = true;
    bool startMixed = false;
    bool lengthMixed = false;
    bool stretchMixed = false;
    bool rateMixed = false;
    // Both flags are needed: all muted, all unmuted and mixed are three different states of the
    // mute box.
    bool anyMuted = false;
    bool anyUnmuted = false;
};

juce::String twoDecimals (double value)
{
    return juce::String (value, 2);
}

juce::String textBeforeCustomStart (int bar)
{
    // The texts stay whole UTF-8 literals: a juce::String made from a piece of one would read it as ASCII.
    return pickUiText ("第 {bar} 小节在自定义起点之前，不报小节号，没有可改的文案",
                       "Bar {bar} comes before the custom start bar and speaks no number, so its text cannot be set")
        .replace ("{bar}", juce::String (bar));
}
} // namespace

// Refills the inspector from the primary block, then shows a value as mixed where another selected
// block differs. It can be called at any time: the fields are set without notification, and the
// flag below makes the rate and mute handlers ignore anything that still arrives. A primary key
// whose row or block is gone is treated like no selection.
void FineTunePanel::updateInspector ()
{
    // Put back on every way out, the early return included; a flag left set would leave the rate
    // combo and the mute box dead.
    const juce::ScopedValueSetter<bool> refilling (updatingInspector, true);
    const BarPlanRow* primaryRow = primaryKey ? findRow (primaryKey->bar) : nullptr;
    const CueBlockPlan* primary = primaryKey ? findBlock (*primaryKey) : nullptr;
    const bool found = primaryRow != nullptr && primary != nullptr;

    for (auto* field : std::initializer_list<juce::Component*>{
             &positionLabel, &durationLabel, &stretchLabel, &rateLabel, &muteLabel, &textLabel, &positionValue,
             &durationValue, &stretchValue, &rateCombo, &muteToggle, &cueTextEditor})
        field->setVisible (found);
    hintLabel.setColour (juce::Label::textColourId, palette.textMuted);

    if (!found)
    {
        inspectorTitle.setVisible (false);
        inspectorTitle.setText ({}, juce::dontSendNotification);
        const auto hint = textFineTuneSelectionHint () + "\n" + textCueBlockHint ();
        if (statusMessage.isNotEmpty ())
            setHint (statusMessage, statusIsError ? palette.error : palette.textSecondary);
        else
            setHint (hint, palette.textSecondary);
        resized ();
        return;
    }

    SelectionAgreement agreement;
    const int primaryBarTicks = barTicksOfRow (*primaryRow);
    // Lengths are compared in whole ticks because fractions of different bars are not comparable:
    // a quarter of a 4-beat bar (3840 ticks) and a third of a 3-beat bar (2880) are both 960.
    const int primaryLength = (int)std::lround (primaryBarTicks * primary->lengthFraction);
    for (const auto& key : selection)
    {
        const auto* row = findRow (key.bar);
        const auto* block = findBlock (key);
        // A selected key can outlive its row or block; it then has no say in what counts as mixed.
        if (row == nullptr || block == nullptr)
            continue;
        ++agreement.count;
        agreement.sameKind = agreement.sameKind && key.kind == primaryKey->kind;
        agreement.startMixed = agreement.startMixed || block->startTicks != primary->startTicks;
        agreement.lengthMixed =
            agreement.lengthMixed || (int)std::lround (barTicksOfRow (*row) * block->lengthFraction) != primaryLength;
        // The label shows both ratio and source, so equal ratios from different sources are mixed
        // too.
        agreement.stretchMixed = agreement.stretchMixed ||
                                 std::abs (block->ratio - primary->ratio) > kStretchTolerance ||
                                 block->source != primary->source;
        // A block that follows its bar at rung 2 and one set to rung 2 by hand differ, since the
        // combo shows them as different items.
        agreement.rateMixed =
            agreement.rateMixed || block->manual != primary->manual || block->rateStep != primary->rateStep;
        agreement.anyMuted = agreement.anyMuted || block->muted;
        agreement.anyUnmuted = agreement.anyUnmuted || !block->muted;
    }

    inspectorTitle.setVisible (true);
    inspectorTitle.setColour (juce::Label::textColourId, palette.text);
    inspectorTitle.setText (
        textCuesSelectedSummary ((int)selection.size (), primaryKey->kind, agreement.sameKind, primaryKey->bar),
        juce::dontSendNotification);

    // Ticks become a beat counted from 1 and a rest: 1500 gives beat 2 and 540 ticks.
    const int start = primary->startTicks;
    positionValue.setText (agreement.startMixed ? textMixed () : formatBeatPosition (start / 960 + 1, start % 960),
                           juce::dontSendNotification);
    // The fraction of the bar times its beats: 0.25 of a 4-beat bar is 1 beat.
    durationValue.setText (agreement.lengthMixed ? textMixed ()
                                                 : textBeatsSuffix (std::max (primaryRow->meterNumerator, 1) *
                                                                    (double)primary->lengthFraction),
                           juce::dontSendNotification);
    stretchValue.setText (agreement.stretchMixed
                              ? textMixed ()
                              : twoDecimals (primary->ratio) + "x " + textRateSourceName (primary->source),
                          juce::dontSendNotification);

    // Id 0 leaves the combo without a selection, which is what makes this text appear.
    rateCombo.setTextWhenNothingSelected (textMixed ());
    const int rateId = agreement.rateMixed ? 0
                       : primary->manual   ? primary->rateStep + kFirstRungRateId
                                           : kFollowBarRateId;
    rateCombo.setSelectedId (rateId, juce::dontSendNotification);

    const bool muteMixed = agreement.anyMuted && agreement.anyUnmuted;
    if (hasComponentStyle (muteToggle, styles::qbMixed) != muteMixed)
    {
        setComponentStyle (muteToggle, styles::qbMixed, muteMixed);
        muteToggle.repaint ();
    }
    muteToggle.setButtonText (muteMixed ? kMinusSign : juce::String ());
    // On only when every counted block is muted; a mixed selection stays off and carries the minus
    // sign instead.
    muteToggle.setToggleState (agreement.anyMuted && !agreement.anyUnmuted, juce::dontSendNotification);

    juce::String hint;
    const bool offersText = primaryKey->kind == CueKind::Bar && selection.size () == 1;
    textLabel.setVisible (offersText);
    cueTextEditor.setVisible (offersText);
    if (offersText)
    {
        const auto override = session.getBarCueOverride (primaryKey->bar);
        // What is being typed stays as it is.
        if (!cueTextEditor.hasKeyboardFocus (true))
            cueTextEditor.setText (override.speechTextOverride, juce::dontSendNotification);
        // A refill keeps the error outline while the rejected text is still an open matter.
        if (!textErrorShown)
            setTextEditorOutline (palette.outline);
        hint = textCueTextNumberHint ();
    }
    else
    {
        hint = textFineTuneSelectionHint ();
    }
    // The bar's own notice goes before the general hint, but a status message replaces both.
    if (primaryRow->message.isNotEmpty ())
        hint = primaryRow->message + "  " + hint;
    if (statusMessage.isNotEmpty ())
        setHint (statusMessage, statusIsError ? palette.error : palette.textSecondary);
    else
        setHint (hint, palette.textMuted);
    resized ();
}

// Applies the chosen rate through the primary block, which is itself selected, so setBlockRate
// reaches the whole selection. The mixed state's id 0 matches no branch.
void FineTunePanel::onRateComboChanged ()
{
    if (updatingInspector || !primaryKey)
        return;
    const auto id = rateCombo.getSelectedId ();
    // Copied, since the edit that follows may change primaryKey.
    const auto primary = *primaryKey;
    if (id == kFollowBarRateId)
        setBlockRate (primary.bar, primary.kind, std::nullopt);
    else if (id >= kFirstRungRateId && id < kFirstRungRateId + 6)
        setBlockRate (primary.bar, primary.kind, id - kFirstRungRateId);
}

void FineTunePanel::onMuteToggleClicked ()
{
    if (updatingInspector || !primaryKey)
        return;
    const auto primary = *primaryKey;
    toggleMuteSelected (primary.bar, primary.kind);
    // The box shows what the blocks hold, not what the click made of it.
    updateInspector ();
}

// Checks the typed text and stores it as the bar cue's override. Empty text removes an override,
// text that cannot be spoken is reported and not stored, and text the session rejects stays in the
// editor with an error outline.
void FineTunePanel::commitTextEdit ()
{
    if (!primaryKey || primaryKey->kind != CueKind::Bar || selection.size () != 1 || !canEdit ())
        return;
    const int bar = primaryKey->bar;
    const auto text = cueTextEditor.getText ().trim ();
    auto override = session.getBarCueOverride (bar);

    if (text.isEmpty ())
    {
        textErrorShown = false;
        setTextEditorOutline (palette.outline);
        // Without a stored text there is nothing to clear, and a needless commit would end
        // automatic mode.
        if (override.speechTextOverride.isNotEmpty ())
        {
            override.speechTextOverride.clear ();
            commitBarOverride (override);
        }
        return;
    }

    const auto snapshot = session.takeEditorSnapshot ();
    const auto& settings = snapshot.status.settings;
    // The text is checked against the number the bar speaks, which the bar cue settings can shift
    // from its position; below 1 the bar has none.
    const auto spokenBar = spokenBarNumber (bar, settings.barCues);
    juce::String error;
    AtomOverrideResult atoms;
    if (spokenBar < 1)
        error = textBeforeCustomStart (bar);
    else
        atoms = overrideTextToAtoms (text, spokenBar, (BarReadingMode)settings.barReadingMode,
                                     (AnnouncementLanguage)settings.announcementLanguage,
                                     settings.barCues.useCardinalBarReading, error);
    if (error.isNotEmpty ())
    {
        textErrorShown = true;
        setTextEditorOutline (palette.error);
        showErrorText (error);
        cueTextEditor.repaint ();
        return;
    }

    textErrorShown = false;
    setTextEditorOutline (palette.outline);
    // Not accepted without an error: the text speaks as the automatic cue does, so no override is kept.
    const auto newText = atoms.accepted ? text : juce::String ();
    // Unchanged text is not committed, so leaving the editor without a change does not end
    // automatic mode.
    if (newText != override.speechTextOverride)
    {
        override.speechTextOverride = newText;
        if (!commitBarOverride (override))
        {
            // commitBarOverride has already shown the reason; only the outline is added here.
            textErrorShown = true;
            setTextEditorOutline (palette.error);
            return;
        }
    }
    // The typed text was not kept as an override, so the editor is emptied to match what is
    // stored.
    if (!atoms.accepted)
        cueTextEditor.setText ({}, juce::dontSendNotification);
}

void FineTunePanel::revertTextEdit ()
{
    // The stored text goes back first, so the focus loss that follows finds nothing to commit.
    if (primaryKey)
        cueTextEditor.setText (session.getBarCueOverride (primaryKey->bar).speechTextOverride,
                               juce::dontSendNotification);
    textErrorShown = false;
    setTextEditorOutline (palette.outline);
    // Takes the focus off the editor before the refill, because updateInspector does not touch the
    // text while the editor has the focus.
    grabKeyboardFocus ();
    updateInspector ();
}

// The normal outline turns to the accent colour while focused; any other colour, such as the error
// one, is used for both states so that focus does not hide it.
void FineTunePanel::setTextEditorOutline (juce::Colour colour)
{
    cueTextEditor.setColour (juce::TextEditor::outlineColourId, colour);
    cueTextEditor.setColour (juce::TextEditor::focusedOutlineColourId,
                             colour == palette.outline ? palette.accent : colour);
    cueTextEditor.repaint ();
}
} // namespace quillbeat
