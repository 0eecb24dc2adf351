// The 66 ms refresh: one snapshot of the session brings every control in line, without notifications, so
// that no refresh ever fires a control's callback. It also holds the overlay over a generation, keeps the
// blink counter and tells once per generation that bars were left out.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/UiTexts.h"
#include "ui/editor/EditorReadouts.h"
#include "ui/look/StandardDialogs.h"

#include <algorithm>

namespace quillbeat
{
namespace
{
// Each timer tick takes one snapshot and passes it through a fixed chain: detect a new generation,
// advance the blink, release the overlay if its time is up, refresh the controls, then perhaps
// show the notice. The same refresh can be run between ticks through refreshFromProcessor, without
// advancing the blink or the overlay hold. refreshWith stores the snapshot and workflow state that
// painting later reads. The small helpers compare before they set, so a tick that changes nothing
// leaves those controls untouched.
void setVisibleIfChanged (juce::Component& component, bool visible)
{
    if (component.isVisible () != visible)
        component.setVisible (visible);
}

void setEnabledIfChanged (juce::Component& component, bool enabled)
{
    if (component.isEnabled () != enabled)
        component.setEnabled (enabled);
}

void setTextIfChanged (juce::Label& label, const juce::String& text)
{
    if (label.getText () != text)
        label.setText (text, juce::dontSendNotification);
}

// The silent set matters because these toggles mirror session settings: a notification would send
// the value just read back as if the user had clicked.
void setToggleIfChanged (juce::Button& button, bool on)
{
    if (button.getToggleState () != on)
        button.setToggleState (on, juce::dontSendNotification);
}

// The count covers every modal component known to the manager, not just dialogs opened by this
// window.
bool hasActiveModal ()
{
    return juce::ModalComponentManager::getInstance ()->getNumModalComponents () > 0;
}
} // namespace

// The order is needed. A start must be seen before the hold is checked, and the hold must be
// settled before the notice, which waits for the overlay to be gone.
void QuillbeatAudioProcessorEditor::timerCallback ()
{
    const auto snapshot = session.takeEditorSnapshot ();
    if (snapshot.closing)
        return;
    checkGenerationStart (snapshot);
    // Counting comes before refreshWith, which sets the counter back to 0 on a state change, so a
    // new state is drawn from the start of its lit phase.
    if (isBlinkingState (static_cast<int> (snapshot.status.sessionState)) || isBusyShown ())
        ++blinkCounter;
    updateGenerationOverlayHold (snapshot);
    refreshWith (snapshot);
    showBarsNotGeneratedNotice (snapshot);
}

// The session's count also moves when a pass is cancelled or the output goes stale: a new number counts
// as a start only when a pass of that number runs or has run.
void QuillbeatAudioProcessorEditor::checkGenerationStart (const EditorSnapshot& snapshot)
{
    const auto& generation = snapshot.generation;
    const int started = generation.startedCount;
    // With 4 passes finished, a count that moves to 5 while nothing runs is no start. If 5 are
    // finished too, the pass began and ended between two looks and still gets its overlay. The
    // unsigned comparison keeps the order if a counter passes the largest int and turns negative.
    const bool passOfThatNumber = generation.running || (juce::uint32)generation.finishedCount >= (juce::uint32)started;
    if (started != 0 && started != seenGenerationStart && passOfThatNumber)
    {
        // Both the timer and refreshWith come through here. Remembering the number makes the
        // second call do nothing, so the overlay's clock is not restarted.
        seenGenerationStart = started;
        showGeneratingOverlay ();
    }
}

// The overlay waits for the pass seen last to finish, and 500 ms from when it was shown. A pass that never
// started or was ended elsewhere never finishes: once nothing is generating, the 500 ms alone release it.
void QuillbeatAudioProcessorEditor::updateGenerationOverlayHold (const EditorSnapshot& snapshot)
{
    if (generationOverlayActive != 1)
        return;
    const auto finished = seenGenerationStart != 0 &&
                          (juce::uint32)snapshot.generation.finishedCount >= (juce::uint32)seenGenerationStart;
    // Kept until the overlay is released or shown again, so a finish seen early in the minimum
    // time still counts when that time is over.
    if (finished)
        generationFinishSeen = true;
    const bool generating = snapshot.generation.running || snapshot.status.sessionState == SessionState::Generating;
    // A pass that takes 120 ms keeps the overlay until the first tick at or after 500 ms; one that
    // takes 3 s loses it at the first tick that sees the finish.
    if ((generationFinishSeen || !generating) && clock.now () - generationOverlayShownAt >= kGenerationOverlayMinimumMs)
    {
        generationOverlayActive = 0;
        generationFinishSeen = false;
    }
}

// This only starts the hold and resets the spinner. The overlay component itself is raised by
// refreshWith once it finds the window busy.
void QuillbeatAudioProcessorEditor::showGeneratingOverlay ()
{
    generationOverlayActive = 1;
    generationOverlayShownAt = clock.now ();
    generationFinishSeen = false;
    generatingOverlay.setSpinnerAngle (0.0f);
}

void QuillbeatAudioProcessorEditor::refreshFromProcessor ()
{
    refreshWith (session.takeEditorSnapshot ());
}

void QuillbeatAudioProcessorEditor::refreshWith (const EditorSnapshot& S)
{
    // A closing session leaves the previous snapshot and every control as they were.
    if (S.closing)
        return;
    lastSnapshot = S;
    const bool onWork = currentPage == workPage;

    if (currentPage == settingsPage)
        settingsPanel.refreshStatus ();
    else if (currentPage == fineTunePage)
        fineTunePanel.refreshFromProcessor ();

    // Repeated here for refreshes that do not come from the timer. It must precede the busy test,
    // so that a start found now already counts in this refresh.
    checkGenerationStart (S);
    const bool busyShown = isBusyShown ();

    // Anything other than 1 is read as mode 0. The box uses mode plus one because JUCE keeps item
    // id 0 for no selection.
    const int readingMode = S.status.settings.barReadingMode == 1 ? 1 : 0;
    if (readingModeBox.getSelectedId () != readingMode + 1)
        readingModeBox.setSelectedId (readingMode + 1, juce::dontSendNotification);
    // The reading mode also picks the skin: the two numbers are compared directly, and a
    // difference switches the whole look.
    if (readingMode != skinTheme)
        applySkin (readingMode);
    else
        recolourReadingModeBox ();

    refreshReadouts (S, busyShown);
    // Done after the readouts are refreshed, so the layout works from their current texts and
    // visibility.
    if (onWork && readoutArea.bottom > readoutArea.top)
        layoutReadoutArea ();

    const int state = static_cast<int> (S.status.sessionState);
    const bool blinking = isBlinkingState (state) || busyShown;
    // Restarts the blink when one blinking state follows another. The second reset below keeps the
    // counter at 0 while nothing blinks.
    if (state != workflowState)
        blinkCounter = 0;
    workflowState = state;
    if (!blinking)
        blinkCounter = 0;

    const auto& settings = S.status.settings;
    setToggleIfChanged (announceBarsToggle, settings.barCues.announceBars);
    setToggleIfChanged (announceTempoToggle, settings.announceTempoPreview);
    setToggleIfChanged (announceTimeSigToggle, settings.announceTimeSigPreview);

    if (busyShown)
    {
        // A busy operation, such as a manual update check, has its own overlay layout. For a
        // generation the spinner is placed on the big readout and sized by its font.
        if (busyOperation)
        {
            layoutGeneratingOverlay ();
        }
        else
        {
            generatingOverlay.setPalette (palette);
            generatingOverlay.setUiScale (uiScale);
            generatingOverlay.setSpinnerBounds (bigReadout.getBounds ());
            generatingOverlay.setSpinnerSize (readoutFontSize);
            raiseGeneratingOverlay ();
        }
    }
    else
    {
        hideGeneratingOverlay ();
    }

    // Wider than the session's own state: controls stay locked while the overlay is held after a
    // short pass, and also during a busy operation.
    const bool blocked = S.status.sessionState == SessionState::Generating || busyShown;
    refreshEnabledStates (S, blocked);
    refreshWaveform (S);

    // Under a modal dialog paintOverChildren draws nothing, so the regular repaint of the display
    // is left out.
    if (!hasActiveModal () && !layout.displayPanel.isEmpty ())
        repaint (layout.displayPanel);
}

void QuillbeatAudioProcessorEditor::refreshReadouts (const EditorSnapshot& S, bool busyShown)
{
    const auto& T = S.transport;
    const bool onWork = currentPage == workPage;

    setTextIfChanged (statusLine, statusLineText (S.status, T));
    setVisibleIfChanged (statusLine, onWork);
    setTextIfChanged (transportLine, transportLineText (T));
    setVisibleIfChanged (transportLine, onWork);

    const auto& settings = S.status.settings;
    const auto kinds = textCueKindCaptions (settings.barCues.announceBars, settings.announceTimeSigPreview,
                                            settings.announceTempoPreview);
    setTextIfChanged (cueKindsLine, kinds);
    // Hidden when no announcement kind is switched on, as there is then no caption to show.
    setVisibleIfChanged (cueKindsLine, onWork && kinds.isNotEmpty ());

    voiceIndicator.setValue (settings.speechVoicePack);
    languageIndicator.setValue (settings.announcementLanguage);
    setVisibleIfChanged (voiceIndicator, onWork);
    setVisibleIfChanged (languageIndicator, onWork);

    setToggleIfChanged (metronomeButton, S.previewMetronome);
    setVisibleIfChanged (metronomeButton, true);
    setVisibleIfChanged (uiLanguageButton, true);

    // The text depends on whether the window is busy, so it must get the same flag that decides
    // about the spinner in this refresh.
    setTextIfChanged (bigReadout, bigReadoutText (S.status, T, busyShown));
    const auto projectBar = projectBarText (T);
    setTextIfChanged (projectBarLine, projectBar);
    setVisibleIfChanged (projectBarLine, onWork && T.customNumbering);
}

void QuillbeatAudioProcessorEditor::refreshEnabledStates (const EditorSnapshot& S, bool blocked)
{
    const int state = static_cast<int> (S.status.sessionState);
    const bool generateEnabled = (state == 3 || state == 5) && !blocked;
    if (generateButton.isEnabled () != generateEnabled)
    {
        generateButton.setEnabled (generateEnabled);
        // The shadow and glow belong to the window, not to the button, and reach beyond its
        // bounds, so the area around it must be repainted as well.
        repaintGenerateSurround ();
    }

    setEnabledIfChanged (mutePreviewButton, !blocked && S.status.outputAvailable);
    setToggleIfChanged (mutePreviewButton, S.status.previewMuted);

    setEnabledIfChanged (playButton, !blocked);
    setEnabledIfChanged (rateLadder, !blocked);
    updatePlayButton (S.transport);
    updateRateLadder ();

    const auto& T = S.transport;
    // A position of 24000 in a length of 96000 puts the playhead at 0.25. Positions before the
    // start or past the end are held at the edges, and without a valid position or length the
    // playhead is hidden.
    if (T.positionValid && T.length > 0)
        waveformView.setPlayhead (
            (float)juce::jlimit (0.0, 1.0, (double)T.position / (double)std::max<int64_t> (T.length, 1)), true);
    else
        waveformView.setPlayhead (0.0f, false);

    setEnabledIfChanged (clearButton,
                         S.status.hasTimeline && S.status.sessionState != SessionState::RecordingActive && !blocked);

    // The settings and fine-tune panels are disabled as a whole, which in JUCE disables their
    // children too.
    for (auto* component :
         std::initializer_list<juce::Component*>{&workTab, &settingsTab, &settingsPanel, &fineTunePanel})
        setEnabledIfChanged (*component, !blocked);
    updateFineTuneTab ();
    setEnabledIfChanged (readingModeBox, !blocked);
    recolourReadingModeBox ();
    for (auto* component : std::initializer_list<juce::Component*>{
             &announceBarsToggle, &announceTempoToggle, &announceTimeSigToggle, &customStartSwitch, &customEndSwitch})
        setEnabledIfChanged (*component, !blocked);
    setEnabledIfChanged (startBarSlider, !blocked && customStartSwitch.getToggleState ());
    // With one bar or none there is no end to choose, so the stepper stays disabled even when its
    // switch is on.
    setEnabledIfChanged (endBarSlider, !blocked && customEndSwitch.getToggleState () && S.status.totalBars > 1);

    // Labels are dimmed by alpha, compared first to avoid needless repaints. Returning here also
    // leaves the bar range values alone until the controls are free again.
    if (blocked)
    {
        for (auto* label : {&customStartLabel, &startBarPrefixLabel, &startBarSuffixLabel, &customEndLabel,
                            &endBarPrefixLabel, &endBarSuffixLabel})
            if (label->getAlpha () != 0.45f)
                label->setAlpha (0.45f);
        return;
    }
    updateCustomStartControls ();
    updateCustomEndControls (S);
    refreshBarRangeValues (S);
}

// The bar range is left alone while the user types in one of its steppers.
void QuillbeatAudioProcessorEditor::refreshBarRangeValues (const EditorSnapshot& S)
{
    const auto* focused = juce::Component::getCurrentlyFocusedComponent ();
    // The focus while typing sits on the text editor inside the stepper, not on the stepper
    // itself, so descendants are checked too.
    const auto inside = [focused] (juce::Component& stepper)
    { return focused != nullptr && (focused == &stepper || stepper.isParentOf (focused)); };
    if (inside (startBarSlider) || inside (endBarSlider))
        return;

    const auto& barCues = S.status.settings.barCues;
    if (customStartSwitch.getToggleState () != barCues.useCustomStartBar)
    {
        customStartSwitch.setToggleState (barCues.useCustomStartBar, juce::dontSendNotification);
        updateCustomStartControls ();
    }
    if ((int)startBarSlider.getValue () != barCues.customStartBar)
        startBarSlider.setValue (barCues.customStartBar, juce::dontSendNotification);
    if (customEndSwitch.getToggleState () != barCues.useCustomEndBar)
    {
        customEndSwitch.setToggleState (barCues.useCustomEndBar, juce::dontSendNotification);
        updateCustomEndControls (S);
    }
    // The end shown is held within the bars that exist: 40 with 32 bars shows 32, and 0 shows 1.
    // The upper limit is at least 1 so the range stays valid with no bars. The stored setting is
    // not changed by this.
    const int end =
        barCues.customEndBar < 1 ? 1 : juce::jlimit (1, std::max (S.status.totalBars, 1), barCues.customEndBar);
    if ((int)endBarSlider.getValue () != end)
        endBarSlider.setValue (end, juce::dontSendNotification);
}

void QuillbeatAudioProcessorEditor::refreshWaveform (const EditorSnapshot& S)
{
    setVisibleIfChanged (waveformView, currentPage == workPage);
    waveformView.setAudioFile (S.status.outputPath);
    waveformView.setDragSuffix (voiceDragSuffix (S.status.settings.speechVoicePack));
    // A new serial means another thumbnail, so the state is passed on even if the loading flag is
    // the same. The other branch catches loading that starts or ends under an unchanged serial.
    if (S.status.thumbnailSerial != lastOutputCounter)
    {
        lastOutputCounter = S.status.thumbnailSerial;
        waveformView.setLoadingState (S.status.waveformLoading, S.status.hasWaveform,
                                      session.getOutputThumbnail ().isFullyLoaded ());
    }
    else if (S.status.waveformLoading != waveformView.isLoading ())
    {
        waveformView.setLoadingState (S.status.waveformLoading, S.status.hasWaveform,
                                      session.getOutputThumbnail ().isFullyLoaded ());
    }
}

void QuillbeatAudioProcessorEditor::showBarsNotGeneratedNotice (const EditorSnapshot& S)
{
    const int serial = S.status.unfitReportSerial;
    // Serial 0 means no report. A report that arrives while the overlay is up or the session is
    // not ready is not marked as seen, so a later tick tries it again.
    if (serial == 0 || serial == lastNoticeGeneration || S.status.unfitBarCount <= 0 ||
        S.status.sessionState != SessionState::Ready || generationOverlayActive != 0)
        return;
    // Marked before the dialog opens, so the following ticks do not open a second one for the same
    // report.
    lastNoticeGeneration = serial;
    showMessageDialog (this, palette, uiScale, textSomeBarsNotGenerated (),
                       textBarsNotGenerated (S.status.unfitBarCount), textDismiss ());
}

// The session's status text is renewed first, so that the snapshot taken near the end already
// carries it. Layout and repaint come last, when all the new texts are in place.
void QuillbeatAudioProcessorEditor::refreshUiTexts ()
{
    session.refreshStatusText ();

    workTab.setButtonText (textWorkTab ());
    fineTuneTab.setButtonText (textFineTuneTab ());
    settingsTab.setButtonText (textSettingsTab ());

    // An empty text leaves the tooltip as the only wording on this button.
    uiLanguageButton.setButtonText ({});
    uiLanguageButton.setTooltip (textUiLanguageTooltip ());
    metronomeButton.setButtonText ({});
    metronomeButton.setTooltip (textMetronomeTooltip ());
    mutePreviewButton.setTooltip (textMutePreview ());
    updatePlayButton (lastSnapshot.transport);
    rateLadder.setPalette (palette);

    clearButton.setButtonText ({});
    generateButton.setButtonText (textGenerateCues ());

    makeCaptionLabel (clearCaption, textClear ());
    makeCaptionLabel (readingCaption, textReadingCaption ());
    makeCaptionLabel (barCaption, textBarCaption ());
    makeCaptionLabel (timeSigCaption, textTimeSigCaption ());
    makeCaptionLabel (tempoCaption, textTempoCaption ());

    // Clearing the box also drops its selection, so the id is saved and put back, both silently,
    // to keep a change of texts from looking like a change of mode.
    const int selected = readingModeBox.getSelectedId ();
    readingModeBox.clear (juce::dontSendNotification);
    // The ids must stay 1 and 2, as the refresh selects by reading mode plus one. JUCE does not
    // accept items with empty text, so those are skipped.
    for (const auto& [text, id] : {std::pair (textStandardMode (), 1), std::pair (textTacticalMode (), 2)})
        if (text.isNotEmpty ())
            readingModeBox.addItem (text, id);
    readingModeBox.setSelectedId (selected, juce::dontSendNotification);

    makePlainLabel (customStartLabel, textCustomStartBar (), 9.5f);
    makePlainLabel (startBarPrefixLabel, textBarPrefix (), 11.76f);
    makePlainLabel (startBarSuffixLabel, textBarSuffix (), 11.76f);
    makePlainLabel (customEndLabel, textCustomEndBar (), 9.5f);
    makePlainLabel (endBarPrefixLabel, textBarPrefixEnd (), 11.76f);
    makePlainLabel (endBarSuffixLabel, textBarSuffixEnd (), 11.76f);
    recolourEditorLabels ();

    settingsPanel.updateTexts ();
    fineTunePanel.updateTexts ();
    midiDropOverlay.setPalette (palette);
    // The drop overlay does not shrink below 0.75: in a window at 0.5 it is still drawn at 0.75.
    midiDropOverlay.setUiScale (std::max (uiScale, 0.75f));

    refreshFromProcessor ();
    resized ();
    repaint ();
}
} // namespace quillbeat
