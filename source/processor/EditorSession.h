#pragma once

// What the window asks of the session it shows: one record by value per refresh, one operation per change.
// The processor implements it. Every call comes on the message thread and takes the locks it needs itself,
// so the window never holds one of the processor's locks and never reaches a private member.

#include "processor/AuditionState.h"
#include "processor/CueEditBatchResult.h"
#include "processor/MidiImportJob.h"
#include "processor/ProcessorStatus.h"
#include "processor/SettingsPanelStatus.h"
#include "processor/TransportDisplay.h"
#include "processor/services/DiagnosticsSnapshot.h"
#include "processor/services/FeedbackMail.h"
#include "processor/services/ServiceSettings.h"
#include "processor/services/UpdateChecker.h"
#include "timeline/BarCueOverrides.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <optional>
#include <vector>

namespace quillbeat
{
// Where the session's generations stand: the window holds its overlay while one it started runs.
struct EditorGenerationProgress
{
    int startedCount = 0;  // the job counter: a pass that starts advances it and is numbered by it (a cancel too)
    int finishedCount = 0; // the number of the last pass the generation thread finished
    bool running = false;  // a pass was handed to the generation thread and has not yet finished
};

// Everything one refresh of the window reads, taken together.
struct EditorSnapshot
{
    ProcessorStatusSnapshot status;
    TransportDisplayInfo transport;
    EditorGenerationProgress generation;
    bool closing = false;     // the processor is shutting down: the window does nothing
    bool taskPending = false; // a feedback report is being prepared: setting changes are refused
    int32_t rateStep = kAutomaticRateStep;
    bool fineTuneAutoOptimize = true;          // placement and rate chosen automatically for the whole project
    bool announcementLanguageOverride = false; // the cue language no longer follows the UI language
    bool previewMetronome = false;
    AuditionState audition;
    bool standalone = false; // the standalone program: its own transport, seeks on the waveform
};

class EditorSession
{
public:
    virtual ~EditorSession () = default;

    // ---- What the window reads ----
    virtual EditorSnapshot takeEditorSnapshot () = 0;
    // The thumbnail of the current output; it outlives every window (message thread only).
    virtual juce::AudioThumbnail& getOutputThumbnail () = 0;
    // The settings and fine-tune pages' poll; rows only when asked and changed since knownRowsRevision.
    virtual SettingsPanelStatus getSettingsPanelStatus (std::optional<int32_t> knownRowsRevision, bool includeRows) = 0;
    virtual BarCueOverride getBarCueOverride (int bar) = 0;
    // The same for many bars in one call, in the order asked: an edit of every bar of a long song reads them
    // all at once instead of searching the overrides once per bar.
    virtual std::vector<BarCueOverride> getBarCueOverrides (const std::vector<int32_t>& bars) = 0;
    virtual bool hasTimeline () = 0;
    // The speech pack the session speaks from, for the voice list.
    virtual juce::File getSpeechPackFile () const = 0;
    virtual const ServiceSettings& getServiceSettings () const = 0;

    // ---- The Work page ----
    virtual void startSpeechGeneration () = 0;
    virtual void togglePlayback () = 0;
    virtual void seekOutputToFraction (float fraction) = 0;
    virtual void clearSession () = 0;
    // Re-derives the status line of the current state in the current UI language.
    virtual void refreshStatusText () = 0;
    virtual void applyGenerationSettings (const BarCueSettings& barCues) = 0;
    virtual void setReadingMode (int mode) = 0;
    virtual void setAnnouncementLanguageByUser (int language) = 0;
    // The UI language changed: the cue language follows it unless the user chose one.
    virtual void followUiLanguage () = 0;
    virtual void setSpeechVoicePack (int voice) = 0;
    virtual void setAnnouncePreviews (bool tempo, bool timeSignature) = 0;
    // A rung 0..5, or -1: automatic, which clears every override.
    virtual void setAnnounceRateStep (int step) = 0;
    virtual void setPreviewMuted (bool muted) = 0;
    virtual void setPreviewMetronome (bool on) = 0;
    virtual void revealOutputFile () = 0;

    // ---- A dropped MIDI file ----
    virtual void importMidiFileAsync (const juce::String& path, MidiImportCallback callback) = 0;
    // Both check the delivery's own context against the session. Empty when adopted, else the message to show.
    virtual juce::String applyMidiImportResult (const MidiImportDelivery& result, const juce::String& path) = 0;
    // Clears the old session and adopts the import in one step; a refused import leaves the old session whole.
    virtual juce::String replaceSessionWithMidiImport (const MidiImportDelivery& result, const juce::String& path) = 0;

    // ---- The Fine-tune page ----
    virtual CueEditBatchResult applyCueOverrideBatch (std::vector<BarCueOverride> edits) = 0;
    // Removes every override and sets fineTuneAutoOptimize when the global rate step is automatic; refused
    // while generating. Nothing to change: nothing is invalidated.
    virtual void resetCueOverrides () = 0;
    virtual juce::String setFineTuneAutoOptimize (bool on) = 0;
    virtual void auditionCue (int bar, int gridCells, bool withMetronome) = 0;
    virtual void stopAudition () = 0;

    // ---- Updates and feedback ----
    // Calls back once on the message thread while the session lives; all endpoints or only the first.
    virtual void checkForUpdates (UpdateCallback callback, bool tryAllEndpoints) = 0;
    virtual void cancelStartupWork () = 0;
    virtual bool isVersionSkipped (const juce::String& version) = 0;
    // Stores the normalised version as skipped and saves it.
    virtual void skipVersion (const juce::String& version) = 0;
    virtual DiagnosticsSnapshot collectDiagnostics () = 0;
    virtual juce::String describeFeedbackContents (const juce::String& description) = 0;
    virtual void submitFeedbackReport (const juce::String& description, FeedbackCallback callback) = 0;
    // Opens a web address with the desktop's handler, the launcher the feedback mail goes through too;
    // true when a handler started.
    virtual bool openAddress (const juce::String& address) = 0;
};
} // namespace quillbeat
