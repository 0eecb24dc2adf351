// Pages, the skin, and the Work page's setting controls. A control whose state changes (a hover counts)
// reaches the session only with a value the session does not already hold.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/UiTexts.h"
#include "speech/VoicePackListCache.h"
#include "ui/editor/EditorReadouts.h"
#include "ui/look/ComponentStyles.h"

#include <algorithm>

namespace quillbeat
{
namespace
{
// Opacity for the custom start and end bar controls while they have no effect.
constexpr float kDimmedAlpha = 0.45f;
const juce::String kPlayGlyph = juce::String::fromUTF8 ("\xe2\x96\xb6");  // ▶
const juce::String kPauseGlyph = juce::String::fromUTF8 ("\xe2\x8f\xb8"); // ⏸

// Calls through only on a difference, so the update methods below can run again and again with the
// same state.
void setEnabledIfNeeded (juce::Component& component, bool enabled)
{
    if (component.isEnabled () != enabled)
        component.setEnabled (enabled);
}

void setAlphaIfChanged (juce::Component& component, float alpha)
{
    if (component.getAlpha () != alpha)
        component.setAlpha (alpha);
}
} // namespace

// The order matters: the old page is remembered before currentPage is overwritten, and everything
// after the assignment, including the methods called from here, already sees the new page. The
// tabs are set without notification, so lighting one doesn't count as a click on it.
void QuillbeatAudioProcessorEditor::showPage (int page)
{
    const int previous = currentPage;
    // Showing the fine-tune page again while it is already open leaves a running audition alone;
    // only moving to another page stops it.
    if (previous == fineTunePage && page != fineTunePage)
        fineTunePanel.stopAudition ();

    currentPage = page;
    workTab.setToggleState (page == workPage, juce::dontSendNotification);
    fineTuneTab.setToggleState (page == fineTunePage, juce::dontSendNotification);
    settingsTab.setToggleState (page == settingsPage, juce::dontSendNotification);

    backgroundStale = true;
    setWorkControlsVisible (page == workPage);
    settingsPanel.setVisible (page == settingsPage);
    fineTunePanel.setVisible (page == fineTunePage);

    if (page == settingsPage)
        settingsPanel.refreshStatus ();
    if (page == fineTunePage)
    {
        fineTunePanel.refreshFromProcessor ();
        // JUCE expects a component to be on screen before it takes the keyboard focus, and the
        // page can be chosen while the editor itself isn't showing.
        if (fineTunePanel.isShowing ())
            fineTunePanel.grabKeyboardFocus ();
    }
    // Drops are taken on the Work page only, so an overlay raised by a drag still in progress must
    // not stay over another page.
    if (page != workPage && midiDropOverlay.isVisible ())
        midiDropOverlay.setVisible (false);
    // A voice chosen in Settings waits until the user leaves that page. Reopening Settings from
    // Settings doesn't trigger it.
    if (previous == settingsPage && page != settingsPage && pendingVoiceSwitch.has_value ())
        applyPendingVoiceSwitch ();
    repaint ();
}

// Needs a value in pendingVoiceSwitch, which showPage checks first. The value is cleared before
// anything can return, so a switch gets one attempt: it is dropped, not kept for later, if the
// voice is already in use, a task is pending or the pack isn't installed.
void QuillbeatAudioProcessorEditor::applyPendingVoiceSwitch ()
{
    const int voice = *pendingVoiceSwitch;
    pendingVoiceSwitch.reset ();
    settingsPanel.refreshVoicePackCatalog (std::nullopt);
    const auto snapshot = session.takeEditorSnapshot ();
    if (voice == snapshot.status.settings.speechVoicePack || snapshot.taskPending)
        return;
    // The list is searched at the moment of the switch, so a pack that isn't listed as installed
    // by now is not passed to the session.
    for (const auto& entry : VoicePackListCache::shared ().list (session.getSpeechPackFile ()))
        if (static_cast<int> (entry.pack) == voice && entry.installed)
        {
            session.setSpeechVoicePack (voice);
            return;
        }
}

void QuillbeatAudioProcessorEditor::setWorkControlsVisible (bool visible)
{
    // Each control that belongs to the Work page alone has to be in this list; one left out would
    // stay visible over Settings and the fine-tune page.
    for (juce::Component* control :
         std::initializer_list<juce::Component*>{&statusLine,          &creditLabel,           &transportLine,
                                                 &cueKindsLine,        &voiceIndicator,        &projectBarLine,
                                                 &bigReadout,          &clearCaption,          &readingCaption,
                                                 &barCaption,          &timeSigCaption,        &tempoCaption,
                                                 &clearButton,         &readingModeBox,        &announceBarsToggle,
                                                 &announceTempoToggle, &announceTimeSigToggle, &customStartSwitch,
                                                 &customStartLabel,    &startBarPrefixLabel,   &startBarSlider,
                                                 &startBarSuffixLabel, &customEndSwitch,       &customEndLabel,
                                                 &endBarPrefixLabel,   &endBarSlider,          &endBarSuffixLabel,
                                                 &generateButton,      &waveformView,          &rateLadder,
                                                 &playButton,          &mutePreviewButton})
        if (control->isVisible () != visible)
            control->setVisible (visible);
}

// The tab needs a timeline and no generation or busy operation. The tooltip explains only the
// missing timeline; while the editor is busy the tab is disabled without one.
void QuillbeatAudioProcessorEditor::updateFineTuneTab ()
{
    const bool timeline = session.hasTimeline ();
    const bool enabled = generationOverlayActive == 0 && !busyOperation && timeline;
    if (fineTuneTab.isEnabled () != enabled)
        fineTuneTab.setEnabled (enabled);
    const auto tip = timeline ? juce::String () : textFineTuneNeedsTimeline ();
    if (fineTuneTab.getTooltip () != tip)
        fineTuneTab.setTooltip (tip);
    // Only the loss of the timeline sends the user back to the Work page. A busy operation
    // disables the tab but leaves an open fine-tune page where it is.
    if (currentPage == fineTunePage && !timeline)
        showPage (workPage);
}

// The palette is replaced first because the recolouring methods below read it from the member.
// Calling them earlier would paint the labels in the previous theme's colours.
void QuillbeatAudioProcessorEditor::applySkin (int theme)
{
    skinTheme = theme;
    palette = makeThemePalette (theme);
    backgroundStale = true;
    lookAndFeel.applyTheme (theme);
    // The look and the drop overlay get a scale of at least 0.75, while the waveform gets the real
    // one: at a uiScale of 0.5 they receive 0.75 and the waveform 0.5.
    lookAndFeel.setUiScale (std::max (uiScale, 0.75f));
    settingsPanel.setTheme (theme);
    fineTunePanel.setTheme (theme);
    waveformView.setTheme (theme);
    waveformView.setUiScale (uiScale);
    rateLadder.setPalette (palette);
    midiDropOverlay.setPalette (palette);
    midiDropOverlay.setUiScale (std::max (uiScale, 0.75f));

    const bool airport = !isMilitarySkin (theme);
    for (auto* toggle : {&announceBarsToggle, &announceTimeSigToggle, &announceTempoToggle})
        setComponentStyle (*toggle, styles::qbHorizontalSwitch, airport);
    styleSwitch (customStartSwitch, palette);
    styleSwitch (customEndSwitch, palette);

    recolourEditorLabels ();
    recolourReadingModeBox ();
    applyLabelFonts ();

    repaint ();
    // An editor that has no size yet has nothing to lay out, so a skin applied that early skips
    // this step.
    if (getWidth () > 0)
        resized ();
    for (auto* child : getChildren ())
        child->repaint ();
}

void QuillbeatAudioProcessorEditor::recolourEditorLabels ()
{
    const auto set = [] (juce::Label& label, juce::Colour colour)
    {
        // Setting a colour makes a JUCE component react and repaint, so a label that already shows
        // the right one is left alone.
        if (label.findColour (juce::Label::textColourId) != colour)
            label.setColour (juce::Label::textColourId, colour);
    };
    set (titleLabel, palette.text);
    for (auto* label : {&productNameLabel, &projectBarLine, &clearCaption, &readingCaption, &barCaption,
                        &timeSigCaption, &tempoCaption, &customStartLabel, &customEndLabel})
        set (*label, palette.textMuted);
    set (creditLabel, withAlphaByte (palette.textMuted, 0x7a));
    for (auto* label :
         {&statusLine, &startBarPrefixLabel, &startBarSuffixLabel, &endBarPrefixLabel, &endBarSuffixLabel})
        set (*label, palette.textSecondary);
    const auto lines = isMilitarySkin (palette.theme) ? palette.accent : palette.accentAlt;
    set (transportLine, lines);
    set (cueKindsLine, lines);
    // The label keeps its text and its place in the layout, but its own drawing of the text is
    // fully transparent.
    set (bigReadout, juce::Colours::transparentBlack);

    voiceIndicator.setBracketed (isMilitarySkin (palette.theme));
    voiceIndicator.setTextColour (themeReadoutColour (palette));
    languageIndicator.setTextColour (palette.accent);
}

void QuillbeatAudioProcessorEditor::recolourReadingModeBox ()
{
    // The item with id 2 has the military accent under every skin; the others follow the theme's
    // readout colour. A disabled box uses alpha 0x73, which is 115 of 255 or about 0.45, the same
    // dimming as kDimmedAlpha.
    const auto colour = readingModeBox.getSelectedId () == 2 ? militaryAccentColour () : themeReadoutColour (palette);
    const auto shown = readingModeBox.isEnabled () ? colour : withAlphaByte (colour, 0x73);
    bool changed = false;
    if (readingModeBox.findColour (juce::ComboBox::textColourId) != shown)
    {
        readingModeBox.setColour (juce::ComboBox::textColourId, shown);
        changed = true;
    }
    // A JUCE combo box shows its text through a child label, so the colour has to reach that label
    // as well as the box.
    for (auto* child : readingModeBox.getChildren ())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (label->findColour (juce::Label::textColourId) != shown)
            {
                label->setColour (juce::Label::textColourId, shown);
                changed = true;
            }
    // Running the layout again lets the look place the text label anew; it is skipped when no
    // colour changed.
    if (changed)
        readingModeBox.resized ();
}

void QuillbeatAudioProcessorEditor::updateRateLadder ()
{
    const int raw = lastSnapshot.rateStep;
    // The automatic value is a marker, not a position, so it bypasses the clamp. Any other value
    // is held to 0 to 5: a stored 9 would show as step 5.
    const int step = raw == kAutomaticRateStep ? kAutomaticRateStep : juce::jlimit (0, 5, raw);
    // Automatic with the optimiser switched off means the rate was set by hand, which the ladder
    // shows as custom.
    const bool custom = step == kAutomaticRateStep && !lastSnapshot.fineTuneAutoOptimize;
    if (step != rateLadder.rateStep || custom != rateLadder.customRate)
    {
        rateLadder.rateStep = step;
        rateLadder.customRate = custom;
        rateLadder.repaint ();
    }
    if (rateLadder.getTooltip () != textRateLadderTooltip ())
        rateLadder.setTooltip (textRateLadderTooltip ());
}

// The button shows what a click will do, not the current state: the pause sign while playing, the
// play sign otherwise.
void QuillbeatAudioProcessorEditor::updatePlayButton (const TransportDisplayInfo& transport)
{
    const bool playing = isTransportPlaying (transport);
    const auto glyph = playing ? kPauseGlyph : kPlayGlyph;
    if (playButton.getButtonText () != glyph)
        playButton.setButtonText (glyph);
    const auto tip = playing ? textPause () : textPlay ();
    if (playButton.getTooltip () != tip)
        playButton.setTooltip (tip);
}

// The switch itself stays usable at all times. Only the slider is disabled with it; the labels are
// merely dimmed.
void QuillbeatAudioProcessorEditor::updateCustomStartControls ()
{
    setEnabledIfNeeded (customStartSwitch, true);
    const bool on = customStartSwitch.getToggleState ();
    setEnabledIfNeeded (startBarSlider, on);
    const float alpha = on ? 1.0f : kDimmedAlpha;
    for (auto* component : std::initializer_list<juce::Component*>{&startBarSlider, &customStartLabel,
                                                                   &startBarPrefixLabel, &startBarSuffixLabel})
        setAlphaIfChanged (*component, alpha);
}

void QuillbeatAudioProcessorEditor::updateCustomEndControls (const EditorSnapshot& snapshot)
{
    const bool generating = snapshot.status.sessionState == SessionState::Generating;
    const bool on = customEndSwitch.getToggleState () && !generating;
    setEnabledIfNeeded (customEndSwitch, !generating);
    // Without a timeline totalBars may be 0, so the limit is at least 1. With a single bar there
    // is nothing to step through, and the slider is disabled even if the switch is on.
    const int limit = std::max (snapshot.status.totalBars, 1);
    const bool stepperOn = on && limit > 1;
    setEnabledIfNeeded (endBarSlider, stepperOn);
    setAlphaIfChanged (endBarSlider, stepperOn ? 1.0f : kDimmedAlpha);
    // A slider range must end above its start, so it reaches at least 2. With 40 bars it runs from
    // 1 to 40; with 0 or 1 it runs from 1 to 2 on a disabled slider.
    const int maximum = std::max (limit, 2);
    if ((int)endBarSlider.getMaximum () != maximum)
        endBarSlider.setRange (1.0, maximum, 1.0);
    // Needed above all when the limit is 1, since the range then still allows 2. Nothing is sent
    // to the session here, but applyCustomEndBar reads the slider and would store the lowered
    // value.
    if ((int)endBarSlider.getValue () > limit)
        endBarSlider.setValue (limit, juce::dontSendNotification);
    const float alpha = on ? 1.0f : kDimmedAlpha;
    for (auto* label : {&customEndLabel, &endBarPrefixLabel, &endBarSuffixLabel})
        setAlphaIfChanged (*label, alpha);
}

void QuillbeatAudioProcessorEditor::applyCustomStartBar ()
{
    const auto snapshot = session.takeEditorSnapshot ();
    if (snapshot.taskPending)
        return;
    // The stored cues are copied whole and two fields changed, so the end bar and the announcement
    // choices go back to the session as they were.
    auto barCues = snapshot.status.settings.barCues;
    barCues.useCustomStartBar = customStartSwitch.getToggleState ();
    barCues.customStartBar = (int)startBarSlider.getValue ();
    if (barCues.useCustomStartBar != snapshot.status.settings.barCues.useCustomStartBar ||
        barCues.customStartBar != snapshot.status.settings.barCues.customStartBar)
        session.applyGenerationSettings (barCues);
}

void QuillbeatAudioProcessorEditor::applyCustomEndBar ()
{
    const auto snapshot = session.takeEditorSnapshot ();
    if (snapshot.taskPending)
        return;
    auto barCues = snapshot.status.settings.barCues;
    barCues.useCustomEndBar = customEndSwitch.getToggleState ();
    barCues.customEndBar = (int)endBarSlider.getValue ();
    if (barCues.useCustomEndBar != snapshot.status.settings.barCues.useCustomEndBar ||
        barCues.customEndBar != snapshot.status.settings.barCues.customEndBar)
        session.applyGenerationSettings (barCues);
}

void QuillbeatAudioProcessorEditor::applyAnnounceBars ()
{
    const auto snapshot = session.takeEditorSnapshot ();
    const auto& stored = snapshot.status.settings.barCues;
    // While a task is pending the change is refused and the toggle returns to the stored value,
    // without a notification that would bring control back here.
    if (snapshot.taskPending)
    {
        announceBarsToggle.setToggleState (stored.announceBars, juce::dontSendNotification);
        return;
    }
    if (announceBarsToggle.getToggleState () == stored.announceBars)
        return;
    auto barCues = stored;
    barCues.announceBars = announceBarsToggle.getToggleState ();
    session.applyGenerationSettings (barCues);
}

void QuillbeatAudioProcessorEditor::applyPreviewToggles ()
{
    const auto snapshot = session.takeEditorSnapshot ();
    const auto& settings = snapshot.status.settings;
    if (snapshot.taskPending)
    {
        announceTempoToggle.setToggleState (settings.announceTempoPreview, juce::dontSendNotification);
        announceTimeSigToggle.setToggleState (settings.announceTimeSigPreview, juce::dontSendNotification);
        return;
    }
    const bool tempo = announceTempoToggle.getToggleState ();
    const bool timeSignature = announceTimeSigToggle.getToggleState ();
    // The session takes both previews in one call, so changing one toggle also passes the current
    // state of the other.
    if (tempo != settings.announceTempoPreview || timeSignature != settings.announceTimeSigPreview)
        session.setAnnouncePreviews (tempo, timeSignature);
}

// Returning false leaves the key unused, so JUCE can offer it to the parent components. Only a
// space without Shift, Ctrl or Alt is taken, and only on an idle Work page.
bool QuillbeatAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers ();
    if (key.getKeyCode () != juce::KeyPress::spaceKey || modifiers.isShiftDown () || modifiers.isCtrlDown () ||
        modifiers.isAltDown ())
        return false;
    const auto* focused = juce::Component::getCurrentlyFocusedComponent ();
    // The focus may sit on a component inside a text editor, so the whole parent chain is checked;
    // a space typed there must stay text.
    for (auto* c = focused; c != nullptr; c = c->getParentComponent ())
        if (dynamic_cast<const juce::TextEditor*> (c) != nullptr)
            return false;
    if (currentPage != workPage || generationOverlayActive != 0 || busyOperation)
        return false;
    session.togglePlayback ();
    // The button follows a fresh snapshot at once instead of waiting for the next refresh.
    updatePlayButton (session.takeEditorSnapshot ().transport);
    return true;
}

void QuillbeatAudioProcessorEditor::parentHierarchyChanged ()
{
    windowKeys.follow ();
}

void QuillbeatAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    // A click in a text field must leave the focus there. Any other click moves it to the editor,
    // so that the space key reaches keyPressed.
    for (auto* c = event.originalComponent; c != nullptr; c = c->getParentComponent ())
        if (dynamic_cast<const juce::TextEditor*> (c) != nullptr)
            return;
    if (isShowing ())
        grabKeyboardFocus ();
}
} // namespace quillbeat
