/*
 * Builds the plug-in's editor window and carries the user's actions to an EditorSession, which
 * holds the settings. The constructor fills the controls from one EditorSnapshot, connects the
 * callbacks, adds the children, and only then sets the size and starts the refresh timer. Several
 * callbacks first take a fresh snapshot: while a task is pending they drop the change, and some
 * put their control back to the stored value. The destructor stops the window's own activity and
 * detaches the look-and-feel before the members are destroyed.
 */
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/ProductInfo.h"
#include "common/ShutdownBreadcrumbs.h"
#include "common/UiTexts.h"
#include "speech/VoicePackListCache.h"
#include "ui/look/ComponentStyles.h"
#include "ui/look/PluginDialogWindow.h"
#include "ui/look/UiFonts.h"

namespace quillbeat
{
namespace
{
const juce::String kChineseTitle = juce::String::fromUTF8 ("\xe7\xbe\xbd\xe6\x8b\x8d\xe4\xbb\xa4"); // 羽拍令
constexpr int kFirstStartBar = 1;

// The UI language has one handler in the process; the window that installed it last owns it. Another
// window closing leaves it in place.
const QuillbeatAudioProcessorEditor* uiLanguageHandlerOwner = nullptr;
constexpr int kLastStartBar = 9999;
constexpr int kStepperTextWidth = 24;
constexpr int kStepperTextHeight = 14;

// Gives a bar stepper whole-number steps from bar 1 to the given maximum and starts it at 1
// without notifying anyone. Both steppers pass through here before their callbacks are connected;
// the stored start bar is filled in afterwards by showStoredSettings.
void setUpStepper (juce::Slider& slider, double maximum)
{
    slider.setRange (kFirstStartBar, maximum, 1.0);
    slider.setValue (kFirstStartBar, juce::dontSendNotification);
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, kStepperTextWidth, kStepperTextHeight);
    slider.setTextBoxIsEditable (true);
    setComponentStyle (slider, styles::qbSquareIncDec);
    slider.setScrollWheelEnabled (false);
}
} // namespace

juce::String QuillbeatAudioProcessorEditor::makerCreditLine ()
{
    // The separator is a middle dot in UTF-8 bytes, which juce::String must be told to decode; its
    // plain char constructor expects ASCII. Only the company name is converted to capitals, as the
    // rest is written in them.
    return juce::String (kCompanyName).toUpperCase () + juce::String::fromUTF8 ("  \xc2\xb7  SPOKEN BAR CUES");
}

juce::String QuillbeatAudioProcessorEditor::footerNotice ()
{
    return juce::String (kProductName) + " " + kVersionString + juce::String::fromUTF8 ("  \xc2\xb7  ") + kCompanyName;
}

// Leaves its mark from a destructor, so the mark falls at the moment the object is destroyed. For
// a member of the editor that is after the editor's destructor body, in reverse order of
// declaration, so the place of the declaration decides which members are already gone.
QuillbeatAudioProcessorEditor::MembersDoneBreadcrumb::~MembersDoneBreadcrumb ()
{
    appendShutdownBreadcrumb ("editor-members-done");
}

// Prepares the window in an order that later steps rely on: texts and styles, stored values,
// callbacks, children, skin, size, and finally the timer and the handlers that call back from
// outside. The snapshot taken at the start serves all stored values, so the controls agree with
// one another even if the session changes meanwhile.
QuillbeatAudioProcessorEditor::QuillbeatAudioProcessorEditor (juce::AudioProcessor& owner, EditorSession& editorSession)
    : juce::AudioProcessorEditor (owner), session (editorSession)
{
    // What the window shows first is what the session holds: nothing here writes a setting.
    const auto stored = session.takeEditorSnapshot ();
    lastSnapshot = stored;
    // The passes that ran before the window opened are not its to show; one that runs now is.
    seenGenerationStart = stored.generation.running ? 0 : stored.generation.startedCount;

    setOpaque (true);
    setLookAndFeel (&lookAndFeel);

    workTab.setButtonText (textWorkTab ());
    fineTuneTab.setButtonText (textFineTuneTab ());
    settingsTab.setButtonText (textSettingsTab ());
    // The shared radio group makes JUCE switch the other tabs off when one is clicked. The initial
    // selection of the work tab is made without notification, so it does not count as a click.
    for (auto* tab : {&workTab, &fineTuneTab, &settingsTab})
    {
        tab->setClickingTogglesState (true);
        tab->setRadioGroupId (kTabRadioGroup);
        setComponentStyle (*tab, styles::qbTabButton);
    }
    workTab.setToggleState (true, juce::dontSendNotification);

    // styleLabel always sets the regular UI font, so a label with a font of its own, such as this
    // title or the big readout, must get it afterwards; the other way round it would be
    // overwritten.
    styleLabel (titleLabel, kChineseTitle, 26.0f, juce::Justification::centredLeft);
    titleLabel.setFont (makeUiFont (26.0f, kUiFontSemiBold));
    titleLabel.setMinimumHorizontalScale (1.0f);
    styleLabel (productNameLabel, productNameLatin (), 10.0f, juce::Justification::centredLeft);
    styleLabel (creditLabel, makerCreditLine (), 8.0f, juce::Justification::centredRight);

    styleLabel (statusLine, "-", 11.0f, juce::Justification::centred);
    styleLabel (transportLine, "-", 10.0f, juce::Justification::centred);
    styleLabel (cueKindsLine, {}, 10.0f, juce::Justification::centred);

    voiceIndicator.setFont (makeUiFont (9.0f, kUiFontRegular));
    languageIndicator.setFont (makeUiFont (9.0f, kUiFontRegular));
    languageIndicator.setBracketed (true);

    uiLanguageButton.setButtonText ({});
    uiLanguageButton.setTooltip (textUiLanguageTooltip ());
    setComponentStyle (uiLanguageButton, styles::qbUiLanguageButton);
    metronomeButton.setButtonText ({});
    metronomeButton.setTooltip (textMetronomeTooltip ());
    setComponentStyle (metronomeButton, styles::qbMetronomeButton);
    metronomeButton.setToggleState (stored.previewMetronome, juce::dontSendNotification);

    styleLabel (projectBarLine, {}, 10.0f, juce::Justification::centredRight);
    styleLabel (bigReadout, {}, 58.0f, juce::Justification::centred);
    bigReadout.setFont (makeCjkFont (58.0f));

    makeCaptionLabel (clearCaption, textClear ());
    makeCaptionLabel (readingCaption, textReadingCaption ());
    makeCaptionLabel (barCaption, textBarCaption ());
    makeCaptionLabel (timeSigCaption, textTimeSigCaption ());
    makeCaptionLabel (tempoCaption, textTempoCaption ());

    customStartSwitch.setButtonText ({});
    styleSwitch (customStartSwitch, palette);
    makePlainLabel (customStartLabel, textCustomStartBar (), 9.5f);
    customStartLabel.setJustificationType (juce::Justification::centred);
    makePlainLabel (startBarPrefixLabel, textBarPrefix (), 11.76f);
    startBarPrefixLabel.setJustificationType (juce::Justification::centredRight);
    makePlainLabel (startBarSuffixLabel, textBarSuffix (), 11.76f);
    setUpStepper (startBarSlider, kLastStartBar);

    customEndSwitch.setButtonText ({});
    styleSwitch (customEndSwitch, palette);
    makePlainLabel (customEndLabel, textCustomEndBar (), 9.5f);
    customEndLabel.setJustificationType (juce::Justification::centred);
    makePlainLabel (endBarPrefixLabel, textBarPrefixEnd (), 11.76f);
    endBarPrefixLabel.setJustificationType (juce::Justification::centredRight);
    makePlainLabel (endBarSuffixLabel, textBarSuffixEnd (), 11.76f);
    // The refresh widens the range to the timeline.
    setUpStepper (endBarSlider, 2.0);

    clearButton.setButtonText ({});
    setComponentStyle (clearButton, styles::qbSquareButton);
    clearButton.setEnabled (false);

    // Item ids start at 1 because a JUCE combo box uses 0 for no selection. The stored reading
    // mode is therefore one less than the id: mode 0 is item 1 and mode 1 is item 2.
    readingModeBox.addItem (textStandardMode (), 1);
    readingModeBox.addItem (textTacticalMode (), 2);
    setComponentStyle (readingModeBox, styles::qbReadingModeSelector);

    for (auto* toggle : {&announceBarsToggle, &announceTempoToggle, &announceTimeSigToggle})
        toggle->setButtonText ({});

    generateButton.setButtonText (textGenerateCues ());
    setComponentStyle (generateButton, styles::qbPrimaryButton);
    mutePreviewButton.setButtonText ({});
    setComponentStyle (mutePreviewButton, styles::qbMuteButton);
    mutePreviewButton.setTooltip (textMutePreview ());
    playButton.setButtonText ({});
    setComponentStyle (playButton, styles::qbMuteButton);
    playButton.setTooltip (textPlay ());

    rateLadder.setPalette (palette);
    rateLadder.setTooltip (textRateLadderTooltip ());

    // The stored values go in before wireControls connects the callbacks, and without
    // notification, so that opening a window does not send the settings back to the session.
    showStoredSettings (stored);
    wireControls ();
    addChildrenInOrder ();

    // Set on each direct child, then handed to the two panels for the controls inside them. The
    // destructor walks the same three groups to take it away again; a control added elsewhere
    // needs both steps.
    for (auto* child : getChildren ())
        child->setLookAndFeel (&lookAndFeel);
    settingsPanel.applyLookAndFeelToChildren (&lookAndFeel);
    fineTunePanel.applyLookAndFeelToChildren (&lookAndFeel);

    // The skin follows the stored reading mode.
    applySkin (stored.status.settings.barReadingMode == 1 ? kSkinMilitary : kSkinAirport);
    updateCustomStartControls ();
    updateCustomEndControls (stored);

    setResizable (true, true);
    setResizeLimits (kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
    // The ratio is about 0.871 wide to 1 high, so a width of 1080 goes with a height of 1240. The
    // constrainer is asked for only after the resize limits are set and is tested for null.
    if (auto* sizeRule = getConstrainer ())
        sizeRule->setFixedAspectRatio ((double)(540.0f / 620.0f));
    // setSize calls resized at once, so the children, the skin and the limits must be in place by
    // now. Moved further up, it would lay out a window that is only half prepared.
    setSize (kDefaultWidth, kDefaultHeight);
    setWantsKeyboardFocus (true);

    startTimer (kRefreshMs);

    // The language handler and the update check may call back after the window has closed. They
    // hold this SafePointer, which turns null when the component is deleted, and test it before
    // touching a member.
    juce::Component::SafePointer<QuillbeatAudioProcessorEditor> self (this);
    uiLanguageHandlerOwner = this;
    setUiLanguageChangedHandler (
        [self]
        {
            if (self != nullptr)
            {
                // A cue language the user never chose follows the window's language.
                self->session.followUiLanguage ();
                self->refreshUiTexts ();
            }
        });
    refreshUiTexts ();

    session.checkForUpdates (
        [self] (const UpdateCheckResult& result)
        {
            if (self != nullptr)
                self->onUpdateCheckResult (result);
        },
        false);
}

// Takes the window down while its members still exist. Outside callers and the timer are cut off
// first, then dialogs, tips and overlays are closed, and the look-and-feel is removed last. The
// breadcrumbs mark how far a shutdown got, so they must stay between the steps they separate.
QuillbeatAudioProcessorEditor::~QuillbeatAudioProcessorEditor ()
{
    appendShutdownBreadcrumb ("editor-dtor-begin");
    session.cancelStartupWork ();

    // Focus is given up only when it lies in this window; a focused component of another window
    // keeps it. Done here, the resulting focus callbacks still find the editor and its children
    // complete.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent ())
        if (focused == this || isParentOf (focused))
            focused->giveAwayKeyboardFocus ();

    if (uiLanguageHandlerOwner == this)
    {
        setUiLanguageChangedHandler ({});
        uiLanguageHandlerOwner = nullptr;
    }
    ++busyRequestCounter;
    stopTimer ();
    juce::PopupMenu::dismissAllActiveMenus ();

    // Only what was opened over this window: another instance's dialogs stay open.
    endDialogsOpenedOver (*this);
    // The same limit applies to a modal component: it is ended only if it is this editor or one of
    // its descendants.
    if (auto* modal = juce::Component::getCurrentlyModalComponent ())
        if (modal == this || isParentOf (modal))
            modal->exitModalState (0);

    tooltipWindow.stopTicker ();
    tooltipWindow.hideTip ();
    generatingOverlay.setActive (false);
    if (generatingOverlay.isVisible ())
        generatingOverlay.setVisible (false);
    waveformView.detachFromThumbnail ();
    finishBusyOperation ({});

    // The components keep a pointer to the editor's lookAndFeel member, and JUCE asserts when a
    // look-and-feel is destroyed while still in use. The children are therefore cleared before the
    // editor itself, and all of it before the members are destroyed.
    for (auto* child : getChildren ())
        child->setLookAndFeel (nullptr);
    settingsPanel.applyLookAndFeelToChildren (nullptr);
    fineTunePanel.applyLookAndFeelToChildren (nullptr);
    appendShutdownBreadcrumb ("editor-before-lookandfeel");
    setLookAndFeel (nullptr);
    appendShutdownBreadcrumb ("editor-body-end");
}

// Replaces the counter and the delay together and hands the same counter to the waveform view, so
// both measure time alike. The view gets it from clock, because newClock has been moved from by
// then and its functions can no longer be relied on.
void QuillbeatAudioProcessorEditor::setClock (EditorClock newClock)
{
    clock = std::move (newClock);
    waveformView.setClock (clock.now);
}

// Shows the stored settings without notification, so that displaying a value never looks like a
// user's change. The end bar's number is not set here, since its stepper still has the provisional
// range up to 2; the constructor calls updateCustomEndControls with the same snapshot later.
void QuillbeatAudioProcessorEditor::showStoredSettings (const EditorSnapshot& stored)
{
    const auto& settings = stored.status.settings;
    readingModeBox.setSelectedId (settings.barReadingMode == 1 ? 2 : 1, juce::dontSendNotification);
    announceBarsToggle.setToggleState (settings.barCues.announceBars, juce::dontSendNotification);
    announceTempoToggle.setToggleState (settings.announceTempoPreview, juce::dontSendNotification);
    announceTimeSigToggle.setToggleState (settings.announceTimeSigPreview, juce::dontSendNotification);
    customStartSwitch.setToggleState (settings.barCues.useCustomStartBar, juce::dontSendNotification);
    // The slider accepts 1 to 9999, so a stored 0 shows as 1 and a stored 12000 as 9999. Only the
    // display is limited; the stored value is left alone.
    startBarSlider.setValue (juce::jlimit (kFirstStartBar, kLastStartBar, settings.barCues.customStartBar),
                             juce::dontSendNotification);
    customEndSwitch.setToggleState (settings.barCues.useCustomEndBar, juce::dontSendNotification);
    mutePreviewButton.setToggleState (stored.status.previewMuted, juce::dontSendNotification);
}

// Connects the controls to their handlers. Buttons that use onClick report a completed click,
// while onStateChange also runs when the mouse enters, leaves or presses the button. Handlers
// attached to onStateChange must therefore bear being called when the toggle has not changed.
void QuillbeatAudioProcessorEditor::wireControls ()
{
    workTab.onClick = [this] { onWorkTabClicked (); };
    fineTuneTab.onClick = [this] { onFineTuneTabClicked (); };
    settingsTab.onClick = [this] { onSettingsTabClicked (); };
    voiceIndicator.onPicked = [this] (int voice) { onVoicePackPicked (voice); };
    // The pack is parsed again only when its file changed, not at every opening of the chip's menu.
    voiceIndicator.setVoiceListSource ([this]
                                       { return VoicePackListCache::shared ().list (session.getSpeechPackFile ()); });
    languageIndicator.onPicked = [this] (int language) { onAnnouncementLanguagePicked (language); };
    uiLanguageButton.onClick = [this] { onUiLanguageClicked (); };
    metronomeButton.onClick = [this] { onMetronomeToggled (); };
    customStartSwitch.onStateChange = [this] { onCustomStartSwitched (); };
    startBarSlider.onValueChange = [this] { onStartBarChanged (); };
    customEndSwitch.onStateChange = [this] { onCustomEndSwitched (); };
    endBarSlider.onValueChange = [this] { onEndBarChanged (); };
    waveformView.setDragFileProvider ([this] { return onWaveformDragFile (); });
    waveformView.setOnReveal ([this] { onWaveformReveal (); });
    waveformView.setOnSeek ([this] (float fraction) { onWaveformSeek (fraction); });
    clearButton.onClick = [this] { onClearClicked (); };
    readingModeBox.onChange = [this] { onReadingModeChanged (); };
    announceBarsToggle.onStateChange = [this] { onAnnounceBarsToggled (); };
    announceTempoToggle.onStateChange = [this] { onPreviewToggled (); };
    announceTimeSigToggle.onStateChange = [this] { onPreviewToggled (); };
    generateButton.onClick = [this] { onGenerateClicked (); };
    generateButton.onStateChange = [this] { onPrimaryButtonStateChanged (); };
    mutePreviewButton.onStateChange = [this] { onMutePreviewToggled (); };
    playButton.onClick = [this] { onPlayClicked (); };
    rateLadder.onChange = [this] (int step) { onRateLadderChanged (step); };

    settingsPanel.setOnVoicePackSwitch ([this] (int voice) { onCatalogVoiceSwitched (voice); });
    settingsPanel.setOnVoicePackSelect ([this] (int voice) { onCatalogVoicePicked (voice); });
    settingsPanel.onCheckForUpdates = [this] { checkForUpdatesManually (); };
    settingsPanel.onSubmitFeedback = [this] (const juce::String& description) { onFeedbackSend (description); };
}

// Each child carries its member's name as its id, for accessibility tools and tests.
#define QB_CHILD(member) std::pair<juce::Component*, const char*> (&member, #member)

// Adds the children from back to front, since JUCE draws later children above earlier ones. The
// overlays come last and so cover the rest of the window. A new control belongs in the first list,
// or it gets neither a parent nor a component id.
void QuillbeatAudioProcessorEditor::addChildrenInOrder ()
{
    for (const auto& [child, id] : {QB_CHILD (workTab),
                                    QB_CHILD (fineTuneTab),
                                    QB_CHILD (settingsTab),
                                    QB_CHILD (settingsPanel),
                                    QB_CHILD (fineTunePanel),
                                    QB_CHILD (titleLabel),
                                    QB_CHILD (productNameLabel),
                                    QB_CHILD (creditLabel),
                                    QB_CHILD (statusLine),
                                    QB_CHILD (transportLine),
                                    QB_CHILD (cueKindsLine),
                                    QB_CHILD (voiceIndicator),
                                    QB_CHILD (languageIndicator),
                                    QB_CHILD (metronomeButton),
                                    QB_CHILD (uiLanguageButton),
                                    QB_CHILD (projectBarLine),
                                    QB_CHILD (bigReadout),
                                    QB_CHILD (clearCaption),
                                    QB_CHILD (readingCaption),
                                    QB_CHILD (barCaption),
                                    QB_CHILD (timeSigCaption),
                                    QB_CHILD (tempoCaption),
                                    QB_CHILD (clearButton),
                                    QB_CHILD (readingModeBox),
                                    QB_CHILD (announceBarsToggle),
                                    QB_CHILD (announceTempoToggle),
                                    QB_CHILD (announceTimeSigToggle),
                                    QB_CHILD (customStartSwitch),
                                    QB_CHILD (customStartLabel),
                                    QB_CHILD (startBarPrefixLabel),
                                    QB_CHILD (startBarSlider),
                                    QB_CHILD (startBarSuffixLabel),
                                    QB_CHILD (customEndSwitch),
                                    QB_CHILD (customEndLabel),
                                    QB_CHILD (endBarPrefixLabel),
                                    QB_CHILD (endBarSlider),
                                    QB_CHILD (endBarSuffixLabel),
                                    QB_CHILD (generateButton),
                                    QB_CHILD (mutePreviewButton),
                                    QB_CHILD (playButton),
                                    QB_CHILD (rateLadder),
                                    QB_CHILD (waveformView)})
    {
        child->setComponentID (id);
        addAndMakeVisible (child);
    }
    // The loop above has made every child visible, so the two panels are hidden again for the
    // window to open on the work page.
    settingsPanel.setVisible (false);
    fineTunePanel.setVisible (false);

    for (const auto& [overlay, id] : {QB_CHILD (generatingOverlay), QB_CHILD (midiDropOverlay)})
    {
        overlay->setComponentID (id);
        // Unlike addAndMakeVisible, this leaves the overlay hidden until something shows it.
        addChildComponent (overlay);
    }
    generatingOverlay.setSpinnerSize (58.0f);
    midiDropOverlay.setPalette (palette);
    midiDropOverlay.setUiScale (uiScale);
}
#undef QB_CHILD

// ---- Label helpers ----

void QuillbeatAudioProcessorEditor::styleLabel (juce::Label& label, const juce::String& text, float height,
                                                juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    if (label.getJustificationType () != justification)
        label.setJustificationType (justification);
    const auto font = makeUiFont (height, kUiFontRegular);
    if (label.getFont () != font)
        label.setFont (font);
}

void QuillbeatAudioProcessorEditor::makeCaptionLabel (juce::Label& label, const juce::String& text)
{
    styleLabel (label, text, 12.0f, juce::Justification::centred);
    label.setColour (juce::Label::textColourId, palette.textMuted);
}

void QuillbeatAudioProcessorEditor::makePlainLabel (juce::Label& label, const juce::String& text, float height)
{
    label.setText (text, juce::dontSendNotification);
    if (label.getJustificationType () != juce::Justification::centredLeft)
        label.setJustificationType (juce::Justification::centredLeft);
    setComponentStyle (label, styles::qbPlainLabel);
    // The height is meant for a scale of 1: 9.5 becomes 19 at a uiScale of 2. A label must go
    // through here again after a change of scale.
    const auto font = makeUiFont (height * uiScale, kUiFontRegular);
    if (label.getFont () != font)
        label.setFont (font);
    label.setColour (juce::Label::textColourId, palette.textSecondary);
}

// Sets the complete style, so it can be applied again to a switch that already has one. The
// horizontal mark is removed because the vertical one would otherwise stand beside it, and the
// airport mark is set or cleared to suit the skin passed in.
void QuillbeatAudioProcessorEditor::styleSwitch (juce::ToggleButton& toggle, const ThemePalette& skin)
{
    toggle.getProperties ().remove (styles::qbHorizontalSwitch);
    setComponentStyle (toggle, styles::qbVerticalSwitch, true);
    setComponentStyle (toggle, styles::qbVerticalAirportSwitch, skin.theme == kSkinAirport);
}

void QuillbeatAudioProcessorEditor::repaintGenerateSurround ()
{
    if (!generateButton.isVisible ())
        return;
    // Before the first layout the action panel is empty, and the button's own bounds serve
    // instead.
    const auto base = layout.actionPanel.isEmpty () ? generateButton.getBounds () : layout.actionPanel;
    const int grow = juce::roundToInt (18.0f * uiScale);
    const int extraBottom = juce::roundToInt (8.0f * uiScale);
    // The negative trim adds height at the bottom. At a uiScale of 1 an area of 100 by 40 grows by
    // 18 on each side to 136 by 76, and then by 8 downwards to 136 by 84. The editor is repainted,
    // not the button, because this margin lies outside the button's bounds.
    repaint (base.expanded (grow).withTrimmedBottom (-extraBottom));
}

// ---- Callbacks of the controls ----

void QuillbeatAudioProcessorEditor::onWorkTabClicked ()
{
    showPage (workPage);
}

// Without a timeline the current page is kept, yet showPage still runs, since the click has
// already switched this tab's own toggle on.
void QuillbeatAudioProcessorEditor::onFineTuneTabClicked ()
{
    showPage (session.hasTimeline () ? fineTunePage : currentPage);
}

void QuillbeatAudioProcessorEditor::onSettingsTabClicked ()
{
    showPage (settingsPage);
}

// A pick made while a task is pending is dropped, so the voice does not change under a running
// task. The pending state is read fresh from the session, because lastSnapshot may be older.
void QuillbeatAudioProcessorEditor::onVoicePackPicked (int voice)
{
    if (!session.takeEditorSnapshot ().taskPending)
        session.setSpeechVoicePack (voice);
}

void QuillbeatAudioProcessorEditor::onAnnouncementLanguagePicked (int language)
{
    if (!session.takeEditorSnapshot ().taskPending)
        session.setAnnouncementLanguageByUser (language);
}

void QuillbeatAudioProcessorEditor::onUiLanguageClicked ()
{
    toggleUiLanguage ();
}

// Any audition is stopped before the new metronome setting reaches the session.
void QuillbeatAudioProcessorEditor::onMetronomeToggled ()
{
    session.stopAudition ();
    session.setPreviewMetronome (metronomeButton.getToggleState ());
}

// While a task is pending the switch goes back to the stored value. This happens without
// notification, as a notified change would run this same handler again.
void QuillbeatAudioProcessorEditor::onCustomStartSwitched ()
{
    const auto snapshot = session.takeEditorSnapshot ();
    if (snapshot.taskPending)
    {
        customStartSwitch.setToggleState (snapshot.status.settings.barCues.useCustomStartBar,
                                          juce::dontSendNotification);
        return;
    }
    updateCustomStartControls ();
    applyCustomStartBar ();
}

void QuillbeatAudioProcessorEditor::onStartBarChanged ()
{
    applyCustomStartBar ();
}

void QuillbeatAudioProcessorEditor::onCustomEndSwitched ()
{
    const auto snapshot = session.takeEditorSnapshot ();
    const auto& barCues = snapshot.status.settings.barCues;
    if (snapshot.taskPending)
    {
        customEndSwitch.setToggleState (barCues.useCustomEndBar, juce::dontSendNotification);
        return;
    }
    // Turned on (and not merely hovered): the stepper starts at the stored end or the last bar.
    if (customEndSwitch.getToggleState () && !barCues.useCustomEndBar)
    {
        // The stored end wins if it is above 1, otherwise the number of bars is taken. With no
        // stored end and 48 bars the stepper starts at 48; with a stored end of 32 it starts at
        // 32. If neither is above 1 the result is 0 and the stepper keeps its value.
        const int seeded = barCues.customEndBar > 1        ? barCues.customEndBar
                           : snapshot.status.totalBars > 1 ? snapshot.status.totalBars
                                                           : 0;
        if (seeded > 0 && (int)endBarSlider.getValue () != seeded)
        {
            // The range must grow before the value is set, because a slider limits a value to its
            // range: with the initial maximum of 2, a seed of 48 would end up as 2.
            if (endBarSlider.getMaximum () < seeded)
                endBarSlider.setRange (1.0, seeded, 1.0);
            // Set silently, so that the end bar is applied once, by the call at the end of this
            // handler, and not also through onEndBarChanged.
            endBarSlider.setValue (seeded, juce::dontSendNotification);
        }
    }
    updateCustomEndControls (snapshot);
    applyCustomEndBar ();
}

void QuillbeatAudioProcessorEditor::onEndBarChanged ()
{
    applyCustomEndBar ();
}

void QuillbeatAudioProcessorEditor::onClearClicked ()
{
    session.clearSession ();
    repaintGenerateSurround ();
    if (!layout.waveformWell.isEmpty ())
        repaint (layout.waveformWell);
}

// Takes any stored mode other than 1 as 0, so the comparison below is between two clean values.
// While a task is pending the selector returns to the stored item and the skin stays. Otherwise
// the session is told only of a real change, but the skin is applied each time.
void QuillbeatAudioProcessorEditor::onReadingModeChanged ()
{
    const auto snapshot = session.takeEditorSnapshot ();
    const int stored = snapshot.status.settings.barReadingMode == 1 ? 1 : 0;
    if (snapshot.taskPending)
    {
        readingModeBox.setSelectedId (stored == 1 ? 2 : 1, juce::dontSendNotification);
        return;
    }
    const int military = readingModeBox.getSelectedId () == 2 ? 1 : 0;
    if (military != stored)
        session.setReadingMode (military);
    applySkin (military == 1 ? kSkinMilitary : kSkinAirport);
}

void QuillbeatAudioProcessorEditor::onAnnounceBarsToggled ()
{
    applyAnnounceBars ();
}

void QuillbeatAudioProcessorEditor::onPreviewToggled ()
{
    applyPreviewToggles ();
}

// Hands the announcement choices and the custom bar range to the session before starting, so the
// pass is based on what the controls show. The order matters: a setting applied after
// startSpeechGeneration would come too late for the start. The overlay is shown directly, without
// waiting for the next refresh.
void QuillbeatAudioProcessorEditor::onGenerateClicked ()
{
    applyAnnounceBars ();
    applyPreviewToggles ();
    applyCustomStartBar ();
    applyCustomEndBar ();
    session.startSpeechGeneration ();
    // Read after the start, so the count includes a pass begun by this click and marks it as
    // already seen.
    seenGenerationStart = session.takeEditorSnapshot ().generation.startedCount;
    showGeneratingOverlay ();
}

void QuillbeatAudioProcessorEditor::onPrimaryButtonStateChanged ()
{
    repaintGenerateSurround ();
}

void QuillbeatAudioProcessorEditor::onMutePreviewToggled ()
{
    // The state also changes on hover: only a new value reaches the session.
    const bool muted = mutePreviewButton.getToggleState ();
    if (muted != session.takeEditorSnapshot ().status.previewMuted)
        session.setPreviewMuted (muted);
}

void QuillbeatAudioProcessorEditor::onPlayClicked ()
{
    session.togglePlayback ();
}

void QuillbeatAudioProcessorEditor::onRateLadderChanged (int step)
{
    if (session.takeEditorSnapshot ().taskPending)
        return;
    // The automatic step is passed through untouched, because limiting it to 0 to 5 could turn it
    // into an ordinary step. Other values are limited: 7 becomes 5.
    session.setAnnounceRateStep (step == kAutomaticRateStep ? kAutomaticRateStep : juce::jlimit (0, 5, step));
    // The snapshot is renewed before the ladder is updated, so the ladder can follow what the
    // session holds after the change and not the state of the last refresh.
    lastSnapshot = session.takeEditorSnapshot ();
    updateRateLadder ();
}

// Gives an empty juce::File when there is no output or its path is relative. The path is tested
// first because juce::File asserts when it is built from a relative one.
juce::File QuillbeatAudioProcessorEditor::onWaveformDragFile ()
{
    const auto path = session.takeEditorSnapshot ().status.outputPath;
    return path.isNotEmpty () && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File ();
}

void QuillbeatAudioProcessorEditor::onWaveformReveal ()
{
    session.revealOutputFile ();
}

void QuillbeatAudioProcessorEditor::onWaveformSeek (float fraction)
{
    session.seekOutputToFraction (fraction);
}

void QuillbeatAudioProcessorEditor::onCatalogVoicePicked (int voice)
{
    settingsPanel.refreshVoicePackCatalog (voice);
}

// Differs from onCatalogVoicePicked in noting the voice as a pending switch, which is set before
// the catalogue refresh so that it is already known while the refresh runs. Neither handler
// changes the session's voice itself.
void QuillbeatAudioProcessorEditor::onCatalogVoiceSwitched (int voice)
{
    pendingVoiceSwitch = voice;
    settingsPanel.refreshVoicePackCatalog (voice);
}

} // namespace quillbeat
