#pragma once

#include "processor/EditorSession.h"
#include "ui/editor/EditorClock.h"
#include "ui/editor/QuillbeatTooltipWindow.h"
#include "ui/editor/RateLadderColumn.h"
#include "ui/editor/WindowKeyRelay.h"
#include "ui/look/QuillbeatLookAndFeel.h"
#include "ui/look/ThemePalette.h"
#include "ui/panels/AnnouncementLanguageIndicator.h"
#include "ui/panels/FineTunePanel.h"
#include "ui/panels/GeneratingOverlay.h"
#include "ui/panels/MidiDropOverlay.h"
#include "ui/panels/SettingsPanel.h"
#include "ui/panels/VoicePackIndicator.h"
#include "ui/panels/WaveformView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// The product's window: the plug-in editor inside a host and the content of the standalone program's
// window, with its Work, Settings and Fine-tune pages. It follows the session every 66 ms through one
// snapshot and changes it only through the session's operations (processor/EditorSession.h).
//
// One class over topic files:
//   QuillbeatAudioProcessorEditor.cpp         members, construction, destruction, callbacks
//   QuillbeatAudioProcessorEditorLayout.cpp   resized and the Work page's layout
//   QuillbeatAudioProcessorEditorPainting.cpp paint and paintOverChildren
//   QuillbeatAudioProcessorEditorRefresh.cpp  the 66 ms refresh, re-texting, the bars-not-generated notice
//   QuillbeatAudioProcessorEditorPages.cpp    pages, skin, the Work page's setting controls, keys
//   QuillbeatAudioProcessorEditorBusy.cpp     busy operations and the shared overlay
//   QuillbeatAudioProcessorEditorMidiDrop.cpp a dropped MIDI file: the drop overlay and the import's dialogs
//   QuillbeatAudioProcessorEditorResults.cpp  the update checks' and the issue report's answers
// Message thread only.
namespace quillbeat
{
class QuillbeatAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                            public juce::FileDragAndDropTarget,
                                            private juce::Timer
{
public:
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 620;
    static constexpr int kMinWidth = 405;
    static constexpr int kMaxWidth = 945;
    static constexpr int kMinHeight = 465;
    static constexpr int kMaxHeight = 1085;
    static constexpr int kRefreshMs = 66;
    static constexpr int kTabRadioGroup = 9101;
    static constexpr juce::uint32 kGenerationOverlayMinimumMs = 500;
    static constexpr int kBusyMinimumMs = 300;

    enum Page : int
    {
        workPage = 0,
        settingsPage = 1,
        fineTunePage = 2,
    };

    // The window of the processor, which is also its session.
    QuillbeatAudioProcessorEditor (juce::AudioProcessor& owner, EditorSession& session);
    ~QuillbeatAudioProcessorEditor () override;

    // juce::Component
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void parentHierarchyChanged () override;
    void resized () override;

    // juce::FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The 66 ms refresh (tests call it directly, with a clock of their own).
    void timerCallback () override;
    void refreshFromProcessor ();
    void refreshUiTexts ();

    // Pages and skin.
    void showPage (int page);
    void applySkin (int theme);

    // The automatic update check's answer: the update dialog at most once per window, never for the
    // skipped release, nothing when unreachable or up to date.
    void handleAutoUpdateResult (const UpdateCheckResult& result);

    // Busy operations: the shared overlay stands at least 300 ms; exactly one end per begin.
    void beginBusyOperation ();
    void endBusyOperation (std::function<void ()> completion);
    juce::Rectangle<int> busySpinnerArea () const;

    // The clock the overlays are stamped and held with; the framework's unless a test gives another.
    void setClock (EditorClock newClock);

    // What tests and the standalone probes read.
    int getCurrentPage () const { return currentPage; }
    int getSkinTheme () const { return skinTheme; }
    float getUiScale () const { return uiScale; }
    float getReadoutFontSize () const { return readoutFontSize; }
    bool isGenerationOverlayHeld () const { return generationOverlayActive != 0; }
    bool isBusy () const { return busyOperation; }
    int getBlinkCounter () const { return blinkCounter; }
    int getWorkflowState () const { return workflowState; }
    // The blink phase: 8 ticks on, 7 off.
    bool isBlinkPhaseOn () const;
    const ThemePalette& getPalette () const { return palette; }
    QuillbeatTooltipWindow& getTooltipWindow () { return tooltipWindow; }
    GeneratingOverlay& getGeneratingOverlay () { return generatingOverlay; }
    MidiDropOverlay& getMidiDropOverlay () { return midiDropOverlay; }
    int getMidiImportCounter () const { return midiImportCounter; }
    bool isMidiImportPending () const { return pendingMidiImport.has_value (); }

    // The maker's credit line over the display and the one-line notice engraved in the footer, the same in
    // both languages.
    static juce::String makerCreditLine ();
    static juce::String footerNotice ();

    // The layout's rectangles.
    struct Layout
    {
        juce::Rectangle<int> tabArea, displayPanel, controlPanel, actionPanel, waveformWell, footerArea,
            footerNoticeArea, statusLampArea;
        juce::Rectangle<float> startClusterArea, endClusterArea;
        int clusterDividerX1 = 0, clusterDividerX2 = 0;
        float clusterDividerTop = 0.0f, clusterDividerBottom = 0.0f;
    };
    const Layout& getLayout () const { return layout; }

    // How often the readout was fitted anew (it is only when its text, size or scale changed).
    int getReadoutFitCount () const { return readoutFitCount; }

private:
    struct ReadoutArea
    {
        int x = 0, y = 0, width = 0, height = 0, top = 0, bottom = 0;
    };

    // ---- Construction helpers (QuillbeatAudioProcessorEditor.cpp) ----
    void makeCaptionLabel (juce::Label& label, const juce::String& text);
    void makePlainLabel (juce::Label& label, const juce::String& text, float height);
    static void styleLabel (juce::Label& label, const juce::String& text, float height,
                            juce::Justification justification);
    static void styleSwitch (juce::ToggleButton& toggle, const ThemePalette& palette);
    void wireControls ();
    void addChildrenInOrder ();
    void showStoredSettings (const EditorSnapshot& snapshot);
    void repaintGenerateSurround ();

    // ---- Callbacks ----
    void onWorkTabClicked ();
    void onFineTuneTabClicked ();
    void onSettingsTabClicked ();
    void onVoicePackPicked (int voice);
    void onAnnouncementLanguagePicked (int language);
    void onUiLanguageClicked ();
    void onMetronomeToggled ();
    void onCustomStartSwitched ();
    void onStartBarChanged ();
    void onCustomEndSwitched ();
    void onEndBarChanged ();
    void onClearClicked ();
    void onReadingModeChanged ();
    void onAnnounceBarsToggled ();
    void onPreviewToggled ();
    void onGenerateClicked ();
    void onPrimaryButtonStateChanged ();
    void onMutePreviewToggled ();
    void onPlayClicked ();
    void onRateLadderChanged (int step);
    juce::File onWaveformDragFile ();
    void onWaveformReveal ();
    void onWaveformSeek (float fraction);
    void onCatalogVoicePicked (int voice);
    void onCatalogVoiceSwitched (int voice);

    // ---- Update and feedback answers (QuillbeatAudioProcessorEditorResults.cpp) ----
    void onUpdateCheckResult (const UpdateCheckResult& result);
    void checkForUpdatesManually ();
    void onUpdateInfo (const UpdateInfo& info);
    void onManualUpdateCheckFinished ();
    void onFeedbackSend (const juce::String& description);
    void showFeedbackResult (const FeedbackSubmitResult& result);

    // ---- Layout (QuillbeatAudioProcessorEditorLayout.cpp) ----
    void layoutPanels (float s);
    void layoutHeader (int m, int iw);
    void layoutDisplayPanel (int x, int y, int width, int height);
    void layoutControlPanel ();
    void layoutReadoutArea ();
    void layoutActionRow (juce::Rectangle<int>& remaining, int m, int iw, int avail);
    void layoutRangeCluster (juce::Rectangle<float> area, bool startCluster, int switchWidth);
    int stepperRowWidth () const;
    void layoutOverlays ();
    void applyLabelFonts ();

    // ---- Painting (QuillbeatAudioProcessorEditorPainting.cpp) ----
    void paintBackground (juce::Graphics& g);
    void paintWorkPage (juce::Graphics& g);
    void paintGenerateButtonHalo (juce::Graphics& g);
    void paintStatusLamp (juce::Graphics& g);
    bool beatPhaseOn () const;

    // ---- Refresh (QuillbeatAudioProcessorEditorRefresh.cpp) ----
    void checkGenerationStart (const EditorSnapshot& snapshot);
    void updateGenerationOverlayHold (const EditorSnapshot& snapshot);
    void showGeneratingOverlay ();
    void showBarsNotGeneratedNotice (const EditorSnapshot& snapshot);
    void refreshWith (const EditorSnapshot& snapshot);
    void refreshReadouts (const EditorSnapshot& snapshot, bool busyShown);
    void refreshEnabledStates (const EditorSnapshot& snapshot, bool blocked);
    void refreshBarRangeValues (const EditorSnapshot& snapshot);
    void refreshWaveform (const EditorSnapshot& snapshot);
    bool isBusyShown () const { return generationOverlayActive != 0 || busyOperation; }

    // ---- Pages, skin and setting controls (QuillbeatAudioProcessorEditorPages.cpp) ----
    void setWorkControlsVisible (bool visible);
    void updateFineTuneTab ();
    void recolourEditorLabels ();
    void recolourReadingModeBox ();
    void updateRateLadder ();
    void updatePlayButton (const TransportDisplayInfo& transport);
    void updateCustomStartControls ();
    void updateCustomEndControls (const EditorSnapshot& snapshot);
    void applyCustomStartBar ();
    void applyCustomEndBar ();
    void applyAnnounceBars ();
    void applyPreviewToggles ();
    void applyPendingVoiceSwitch ();

    // ---- A dropped MIDI file (QuillbeatAudioProcessorEditorMidiDrop.cpp) ----
    struct PendingMidiImport
    {
        int id = 0;
        juce::String path;
        MidiImportContext context;
        std::optional<ProjectTimeline> timeline;
        juce::String error;
        juce::StringArray warnings;
        bool resultArrived = false;
        bool accepted = false;
        bool cancelled = false;
        // The user agreed to replace the timeline there was: the old session goes only when this one is adopted.
        bool replacesTimeline = false;
    };
    bool canAcceptMidiDrop ();
    void setMidiDropOverlayVisible (bool show);
    void startMidiImportFlow (const juce::String& path);
    void onReplaceTimelineConfirmed (bool confirmed, const juce::String& path);
    void beginMidiImport (const juce::String& path, bool replacesTimeline);
    static void postMidiImportResult (juce::Component::SafePointer<QuillbeatAudioProcessorEditor> editor, int id,
                                      MidiImportDelivery result);
    void handleMidiImportResult (int id, MidiImportDelivery result);
    void showMidiIssuesDialog (int id, const juce::StringArray& warnings);
    void onMidiIssuesClosed (int id, bool import);
    void showMidiImportNotice (int id);
    void onMidiImportNoticeClosed (int id, bool proceed, bool dontShowAgain);
    void acceptMidiImport (int id);
    void cancelMidiImport (int id);
    void finishMidiImport (int id);
    void applyMidiImportOutcome (const PendingMidiImport& record);

    // ---- Busy operations (QuillbeatAudioProcessorEditorBusy.cpp) ----
    void finishBusyOperation (std::function<void ()> completion);
    void layoutGeneratingOverlay ();
    void raiseGeneratingOverlay ();
    void hideGeneratingOverlay ();

    EditorSession& session;
    EditorClock clock;

    // Destroyed after every member below: the breadcrumb that says they are gone.
    struct MembersDoneBreadcrumb
    {
        ~MembersDoneBreadcrumb ();
    } membersDoneBreadcrumb;

    // ---- Members, in the order they are built ----
    QuillbeatLookAndFeel lookAndFeel;
    QuillbeatTooltipWindow tooltipWindow{this};
    ThemePalette palette = makeThemePalette (kSkinAirport);
    int skinTheme = kSkinAirport;
    float uiScale = 1.0f;
    float readoutFontSize = 58.0f;
    int readoutAreaHeight = 130;
    ReadoutArea readoutArea;

    juce::TextButton workTab, fineTuneTab, settingsTab;
    SettingsPanel settingsPanel{session};
    FineTunePanel fineTunePanel{session};
    juce::Label titleLabel, productNameLabel, creditLabel;
    juce::Label statusLine, transportLine, cueKindsLine;
    VoicePackIndicator voiceIndicator;
    AnnouncementLanguageIndicator languageIndicator;
    juce::ToggleButton metronomeButton;
    juce::TextButton uiLanguageButton;
    juce::Label projectBarLine, bigReadout;
    juce::Label clearCaption, readingCaption, barCaption, timeSigCaption, tempoCaption;
    juce::TextButton clearButton;
    juce::ComboBox readingModeBox;
    juce::ToggleButton announceBarsToggle, announceTempoToggle, announceTimeSigToggle;
    juce::TextButton generateButton;
    juce::ToggleButton customStartSwitch;
    juce::Label customStartLabel, startBarPrefixLabel;
    juce::Slider startBarSlider;
    juce::Label startBarSuffixLabel;
    juce::ToggleButton customEndSwitch;
    juce::Label customEndLabel, endBarPrefixLabel;
    juce::Slider endBarSlider;
    juce::Label endBarSuffixLabel;
    juce::ToggleButton mutePreviewButton;
    juce::TextButton playButton;
    RateLadderColumn rateLadder;
    WaveformView waveformView{session.getOutputThumbnail ()};
    GeneratingOverlay generatingOverlay;
    MidiDropOverlay midiDropOverlay;
    WindowKeyRelay windowKeys{*this, [this] (const juce::KeyPress& key) { return keyPressed (key); }};

    // ---- Further state ----
    int currentPage = workPage;
    std::optional<PendingMidiImport> pendingMidiImport;
    int midiImportCounter = 0;
    bool updateDialogShown = false;
    int lastOutputCounter = -1;
    int generationOverlayActive = 0;
    int seenGenerationStart = 0;
    juce::uint32 generationOverlayShownAt = 0;
    bool generationFinishSeen = false;
    int lastNoticeGeneration = 0;
    bool busyOperation = false;
    juce::uint32 busyStartedAt = 0;
    int busyRequestCounter = 0;
    std::optional<int> pendingVoiceSwitch;
    int workflowState = 0;
    int blinkCounter = 0;
    Layout layout;

    // What the last refresh read: the lamp's beat phase and the rate ladder follow it between ticks.
    EditorSnapshot lastSnapshot;

    // The face behind the children, painted again only after a layout, a skin or a page changed it.
    juce::Image backgroundCache;
    bool backgroundStale = true;

    // The readout's fit, kept while its inputs stay.
    struct ReadoutFit
    {
        juce::String sample;
        int width = -1, height = -1;
        float scale = 0.0f;
        juce::String text;
        int textHeight = 0;
    };
    ReadoutFit readoutFit;
    int readoutFitCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillbeatAudioProcessorEditor)
};
} // namespace quillbeat
