#pragma once

#include "processor/CuePlanAnalysisKey.h"
#include "processor/CuePlayer.h"
#include "processor/EditorSession.h"
#include "processor/FineTuneCuePlan.h"
#include "processor/FineTuneVoiceCache.h"
#include "processor/GenerationRequest.h"
#include "processor/GenerationSettings.h"
#include "processor/MidiImportJob.h"
#include "processor/PlaybackSnapshot.h"
#include "processor/PostingHelpers.h"
#include "processor/ProjectStateJson.h"
#include "processor/SameSampleRate.h"
#include "processor/SessionState.h"
#include "processor/SingleSlotExchange.h"
#include "processor/automation/AutomationOwner.h"
#include "processor/automation/DocumentService.h"
#include "processor/automation/ErrorInfo.h"
#include "processor/automation/StandaloneAutomationBridge.h"
#include "timeline/HostBarTracker.h"
#include "timeline/HostKinds.h"
#include "timeline/RecordPassCapture.h"
#include "timeline/RecordedTimeline.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The product's one audio processor: each plug-in instance (and the standalone program) has one, and it owns
// everything of that session. Its own thread renders the generation passes, a 1000 ms timer runs deferred
// work, and the audio thread plays through its cue player. Editors come and go; the processor outlives them.
//
// The map: each group of members, the file that owns it (QuillbeatAudioProcessor<Topic>.cpp), and who writes
// it. stateLock (recursive) is taken first; the other locks are taken inside it or alone, and captureLock (an
// import adopting its timeline) also around outputLock and planLock. The audio thread takes no lock: it only
// tries transportLock and captureLock.
//
// The atomics use the default (sequentially consistent) order: each is a lone flag, counter or value, read
// alone, and where two must be seen in order the writer stores them in that order and the comment says so.
// An alive token's flag is the one exception, cleared with release and read with acquire (PostingHelpers).
// The cue player's atomics are described in CuePlayer.h.
//
//   members                                   Topic                 written by
//   engine rate, prepared, host kind          (the main file)       the host's thread, prepareToPlay
//   alive token, closing                      (the main file)       message thread; shutdown
//   timeline and its revision                 Timeline              message thread, stateLock
//   settings, rate step mirror, document      Settings              message thread, stateLock
//   status snapshot                           Status, Output*       message thread, stateLock + outputLock
//   playback snapshot slot                    SessionPublication    message thread; the audio thread reads
//   generation request, flags, job counters   Generation            message thread, stateLock; generation thread
//   output path, load state, thumbnail        OutputPublication,    message thread, stateLock (+ outputLock)
//                                             OutputLoading, OutputWithdrawal
//   cue slot and its owner mark               CueSlots              message thread, stateLock
//   cue player: stream, cursors, audition     CuePlayer.cpp         audio thread; the message thread's controls
//   host transport readout                    Playback              audio thread, tried transportLock
//   recording pass capture                    RecordPass            audio thread (tried) and message thread,
//                                                                   captureLock
//   overrides, rate ladder, auto-optimise     FineTuneEdits         message thread, stateLock
//   cue-plan analysis, its rows, click track  CuePlanAnalysis       message thread, stateLock + planLock; its job
//   audition bar and counter                  Audition              message thread, auditionLock; its job
//   saved project state                       ProjectState          the host's thread, stateLock
//   automation jobs, local endpoint           AutomationJobs,       message thread, stateLock
//                                             LocalAutomation
//   update check, feedback, task pending      Services              message thread
namespace quillbeat
{
struct ProcessorTestAccess;

class QuillbeatAudioProcessor : public juce::AudioProcessor,
                                public EditorSession,
                                private juce::Thread,
                                private juce::Timer
{
public:
    QuillbeatAudioProcessor ();
    // Services at the given addresses, handing links and text to the given desktop; the default constructor
    // takes the product's addresses and this desktop.
    QuillbeatAudioProcessor (ServiceSettings services, FeedbackHandOff handOff);
    ~QuillbeatAudioProcessor () override;

    // ---- juce::AudioProcessor ----
    const juce::String getName () const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources () override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds () const override;
    bool acceptsMidi () const override;
    bool producesMidi () const override;
    bool isMidiEffect () const override;
    juce::AudioProcessorEditor* createEditor () override;
    bool hasEditor () const override;
    int getNumPrograms () override;
    int getCurrentProgram () override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& name) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    // A state that cannot be read as a whole is refused before anything of the session changes.
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // ---- EditorSession: the window's seam (message thread; each takes its own locks) ----
    EditorSnapshot takeEditorSnapshot () override;
    juce::AudioThumbnail& getOutputThumbnail () override { return thumbnail; }
    SettingsPanelStatus getSettingsPanelStatus (std::optional<int32_t> knownBarPlanRevision,
                                                bool includeBarPlanRows) override;
    BarCueOverride getBarCueOverride (int bar) override;
    std::vector<BarCueOverride> getBarCueOverrides (const std::vector<int32_t>& bars) override;
    bool hasTimeline () override;
    juce::File getSpeechPackFile () const override;
    const ServiceSettings& getServiceSettings () const override { return serviceSettings; }

    // Nothing without a timeline; while a pass runs, a restart follows it.
    void startSpeechGeneration () override;
    // A plug-in asks the host to start or stop; the standalone program plays or pauses its own transport.
    void togglePlayback () override;
    // The standalone program only: a request the audio thread takes at the start of its next block.
    void seekOutputToFraction (float fraction) override;
    void clearSession () override;
    void refreshStatusText () override;
    // Every settings change goes through the document.
    void applyGenerationSettings (const BarCueSettings& barCues) override;
    void setReadingMode (int mode) override;
    void setAnnouncementLanguageByUser (int language) override;
    void followUiLanguage () override;
    void setSpeechVoicePack (int voice) override;
    void setAnnouncePreviews (bool tempo, bool timeSignature) override;
    void setAnnounceRateStep (int step) override;
    void setPreviewMuted (bool muted) override;
    void setPreviewMetronome (bool on) override;
    void revealOutputFile () override;

    // While speech generates the callback runs at once with the busy answer; otherwise the file is read in the
    // background and the callback runs on the message thread, under stateLock, with the result or the stale
    // answer. An empty callback does nothing.
    void importMidiFileAsync (const juce::String& path, MidiImportCallback callback) override;
    juce::String applyMidiImportResult (const MidiImportDelivery& result, const juce::String& path) override;
    // Checks that the import still fits, then clears the old timeline, output, cue files and overrides and
    // adopts the new timeline.
    juce::String replaceSessionWithMidiImport (const MidiImportDelivery& result, const juce::String& path) override;

    CueEditBatchResult applyCueOverrideBatch (std::vector<BarCueOverride> edits) override;
    void resetCueOverrides () override;
    juce::String setFineTuneAutoOptimize (bool on) override;
    void auditionCue (int bar, int subdivision, bool withMetronome) override;
    // Any thread: takes only the audition lock.
    void stopAudition () override;

    // Checks the running version (the first endpoint only, unless tryAllEndpoints) and calls back on the
    // message thread once, while the processor lives; an empty callback does nothing.
    void checkForUpdates (UpdateCallback callback, bool tryAllEndpoints) override;
    // Ends work started for the editor (the update check); the editor's destructor calls it too.
    void cancelStartupWork () override;
    bool isVersionSkipped (const juce::String& version) override;
    void skipVersion (const juce::String& version) override;
    DiagnosticsSnapshot collectDiagnostics () override;
    juce::String describeFeedbackContents (const juce::String& description) override;
    // Saves a report in the background, then opens the mail program (or copies the report to the clipboard)
    // and calls back; never once the processor has closed.
    void submitFeedbackReport (const juce::String& description, FeedbackCallback callback) override;
    // Through the hand-off's link opener, the one the feedback mail takes.
    bool openAddress (const juce::String& address) override;

    // ---- What the automation bridge calls through ProcessorAutomationOwner (message thread) ----
    DocumentSnapshot getDocumentSnapshot ();
    bool applyAutomationSettingsPatch (int64_t expectedRevision, const juce::var& patch, DocumentSnapshot& outDocument,
                                       ErrorInfo& outError);
    bool startAutomationJob (int64_t expectedRevision, int& generation, ErrorInfo& error);
    bool cancelAutomationJob (int generation, ErrorInfo& error);
    // The generation facts an automation job follows, read together under stateLock.
    Automation::AutomationJobProgress getAutomationJobProgress ();

private:
    friend struct ProcessorTestAccess;

    static constexpr int kTimerPeriodMs = 1000;
    static constexpr int kPreviewStreamStopMs = 2000;
    static constexpr int kGenerationStopMs = 6000;

    // ---- Lifetime (the main file) ----
    void createFirstDocument ();
    void beginShutdown ();
    // juce::Timer: deferred work while no pass runs.
    void timerCallback () override;
    bool isAlive () const;
    bool isClosingDown () const;
    AliveToken getAliveToken () const;
    // Posts the function to the message thread, where it runs under stateLock while the processor lives.
    bool postToMessageThread (std::function<void ()> function);
    // Advances generationCounter under stateLock: every pending load and deferred close goes stale.
    void bumpGenerationCounter ();
    bool isStandaloneWrapper () const;

    // Written by prepareToPlay and releaseResources on the host's thread; read on every thread. The rate is
    // stored before prepared, so whoever sees prepared reads the prepared rate.
    std::atomic<double> engineSampleRate{44100.0};
    std::atomic<bool> isPrepared{false};
    HostKind hostKind = hostKindGeneric; // set at construction
    // Replaced by createEditor when it finds it cleared, cleared by shutdown; every posted or launched job
    // holds a copy and runs only while it holds.
    std::atomic<AliveFlag> aliveToken{makeAliveToken ()};
    // Set by shutdown, cleared by createEditor; read by every thread (a closing processor only clears its
    // blocks and lets no completion run).
    std::atomic<bool> isClosing{false};

    // The main state lock, recursive: taken first, around every message-thread operation.
    juce::CriticalSection stateLock;
    juce::CriticalSection outputLock; // inside stateLock: the status snapshot and the thumbnail

    // ---- The session's timeline (Timeline) ----
    void resetSessionState ();
    void adoptTimeline (const RecordedTimeline& timeline);
    void copyTimelineIntoStatus ();
    bool timelineMatchesEngineRate ();

    RecordedTimeline recordedTimeline; // stateLock
    // Advanced with every assignment of recordedTimeline, and with nothing else (timelineRevision also moves
    // when only the output goes stale); the published timeline is keyed on it.
    int64_t recordedTimelineChanges = 0; // stateLock
    // Advanced (on the message thread) whenever the timeline, or the output made for it, becomes stale; read
    // by every thread, and compared by pending work with the value it started with.
    std::atomic<int64_t> timelineRevision{0};

    // ---- Settings and the document (Settings) ----
    // The settings setter of the cue language; the user's choice goes through setAnnouncementLanguageByUser.
    void setAnnouncementLanguage (int language);
    void applySetterPatch (const juce::var& patch);
    BarCueSettings normaliseBarRange (BarCueSettings barCues);
    void applySettingsToProcessor (const AutomationSettings& documentSettings);
    void copySettingsIntoStatus ();

    GenerationSettings settings; // stateLock
    // A copy of settings.announceRateStep, written with it under stateLock; read without a lock.
    std::atomic<int32_t> rateStepMirror{kAutomaticRateStep};
    DocumentService documentService;
    juce::String documentId;              // set at construction; read under stateLock
    bool documentApplyInProgress = false; // stateLock: settings are being copied from the document, no push back
    bool stateLoadInProgress = false;     // stateLock: a saved state is being read, no push of a half-loaded one

    // ---- The status (Status) ----
    void setSessionState (SessionState state, const juce::String& text);
    void getStatusSnapshot (ProcessorStatusSnapshot& out);

    ProcessorStatusSnapshot status; // outputLock

    // ---- The session published to the document and the audio thread (SessionPublication) ----
    // After every change: the document follows the processor's state (unless a load or the document's own
    // patch is being applied), and the audio thread gets a new playback snapshot.
    void refreshOutputState ();
    void applyDocumentState ();
    void publishPlaybackSnapshot ();

    // Published by the message thread; the audio thread reads it one block at a time.
    SingleSlotExchange<PlaybackSnapshot> playbackSlot;

    // The timeline as last published (its lookup index built) and its source digest, made again only when
    // recordedTimelineChanges has moved.
    struct PublishedTimeline
    {
        int64_t changes = -1;
        std::shared_ptr<const ProjectTimeline> timeline;
        juce::String sourceDigest; // empty without a valid timeline
    };
    const PublishedTimeline& currentPublishedTimeline ();
    PublishedTimeline publishedTimeline; // stateLock

    // ---- Generation (Generation) ----
    // juce::Thread: the generation pass.
    void run () override;
    void runDeferredWork ();
    void restartGenerationIfTimeline ();
    // The session state is Generating. Takes the state lock: never on the audio thread.
    bool isGenerating ();
    std::function<bool ()> makeCancelPredicate ();

    std::unique_ptr<GenerationRequest> pendingRequest; // stateLock
    // A request waits for the thread: set by a start on the message thread, taken by the generation thread,
    // cleared by a cancel, a clear or a load.
    std::atomic<bool> generationActive{false};
    // A start asked for while a pass runs: set by the message thread, taken (one exchange) by the deferred
    // work, so one restart follows however many starts were asked for.
    std::atomic<bool> generationRestartPending{false};
    // The job counter: advanced by the message thread when a pass starts (its new value numbers the pass) and
    // by an automation cancel; read by the message thread.
    std::atomic<int> generationJobCounter{0};
    // The number of the last pass the generation thread finished, stored before it posts the pass's result,
    // so the result's handler reads it; read by the message thread.
    std::atomic<int> lastFinishedJobId{0};
    // An invalidation count, not a job id: advanced under stateLock whenever the output goes stale or a load
    // starts (the new value is that load's id). Shared with the output loads and the deferred closes and
    // clears, which go on only while it still has the value they started with.
    std::shared_ptr<std::atomic<uint32_t>> generationCounter = std::make_shared<std::atomic<uint32_t>> (0u);

    // ---- The output: published, loaded, withdrawn (OutputPublication, OutputLoading, OutputWithdrawal) ----
    bool isResultCurrent (const GenerationRequest& request);
    void publishGeneratedOutput (std::shared_ptr<RenderResult> result);
    bool moveRenderIntoSlot (const GenerationRequest& request);
    void storeOutputFacts (const RenderResult& result);
    // Opens the current output for playback (the file checked and the thumbnail built in the background).
    // Any thread: off the message thread it posts itself there.
    void loadGeneratedOutputAsync ();
    void onOutputLoaded (const juce::String& path, int loadId, int64_t revision, bool passed);
    void onThumbnailBuilt (const juce::String& path, int64_t hashCode, int loadId, int64_t revision,
                           const juce::MemoryBlock& bytes);
    // Runs after a state load, after every publication and after a prepare: withdraws the output while the
    // engine runs at another rate than the timeline's, else opens it for playback.
    void refreshAfterStateLoad ();
    // Closes the preview stream; off the message thread, later there unless the output moved on meanwhile.
    void closeAndWait (const juce::String& reason);
    void reportPreviewStreamMisses ();
    void invalidateOutputAndRefresh ();
    void invalidateGeneratedOutput ();
    void clearOutputPreview ();
    void clearThumbnail ();
    // Withdraws the output while the engine runs at another rate than the timeline's.
    void sampleRateMismatch ();

    std::vector<CueEvent> publishedCues; // stateLock: the cues of the published output
    juce::String outputWavPath;          // stateLock: what the stream was last opened with; empty forces a reopen
    int64_t loadedOutputRevision = 0;    // stateLock
    double loadedOutputSampleRate = 0.0; // stateLock
    uint64_t reportedStreamMisses = 0;   // stateLock
    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbnailCache{5};                        // outputLock
    juce::AudioThumbnail thumbnail{512, formatManager, thumbnailCache}; // outputLock; message thread

    // ---- The cue slot (CueSlots) ----
    int ensureCueSlot ();
    juce::File slotOutputWavPath ();
    // A slot and owner mark read from a saved project: its track is played, but never written or deleted,
    // since a copy of the project (a host's "Save As") carries the same mark. The next render takes a slot
    // of this instance's own. An empty mark (older projects) stands for an unmarked folder of that slot.
    void restoreCueSlot (int slot, const juce::String& savedOwnerId);
    // The mark a saved state carries for the slot it names: the loaded project's while its slot is the one.
    juce::String savedCueSlotOwnerId () const;
    bool isCueSlotOurs (int slot) const;
    // Ours, or the slot the saved project was loaded with, as long as it still carries that project's mark.
    bool isCueSlotPlayable (int slot) const;
    void deleteOwnCueOutputs (int slot, const juce::String& outputPath);

    int cueSlotId = 0; // stateLock
    // stateLock: random for each instance, written into every slot folder it reserves and saved with the
    // project, so a restored slot can be told apart from another project's slot of the same number.
    juce::String cueSlotOwnerId;
    int loadedCueSlotId = 0;           // stateLock: the slot the saved project named: played, never written
    juce::String loadedCueSlotOwnerId; // stateLock: the mark that project carried

    // ---- The audio callback (Playback) and its player (CuePlayer) ----
    void playSnapshotBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void playPluginBlock (juce::AudioBuffer<float>& buffer, bool rateOk);
    // Fills the transport readout from the host's position (and keeps the bar tracker of the host's kind).
    void passPositionToRecordCapture (const juce::AudioPlayHead::PositionInfo& position);
    bool canRenderToOutput () const;

    CuePlayer player;
    // The playback snapshot the audio thread holds for the current block; audio thread only.
    const PlaybackSnapshot* audioTimeline = nullptr;
    juce::CriticalSection transportLock; // the audio thread only tries it
    HostTransportInfo hostTransport;     // transportLock: written by the audio thread, read by the readout
    HostBarTracker barStrategyState;     // transportLock

    // ---- The transport's message-thread side (Transport) ----
    void getTransportDisplay (TransportDisplayInfo& out);
    // In the standalone program, while its own transport plays, the bar fields follow its cursor.
    void readStandalonePosition (TransportDisplayInfo& out) const;

    // ---- The recording pass around the capture (RecordPass) ----
    void captureRecordPassBlock (const juce::AudioPlayHead::PositionInfo* position);
    void postRecordPassCallbacks ();
    void armRecordPass ();
    void completeRecordPass ();
    // Throws away a running or finished pass before a MIDI import takes its place.
    void abortRecordPassForMidiImport ();

    juce::CriticalSection captureLock;     // inside stateLock; the audio thread only tries it
    RecordPassCapture recordCapture;       // captureLock
    bool wasHostPlaying = false;           // captureLock
    bool recordPassActiveNotified = false; // captureLock
    // Written under captureLock (by the audio thread and the message thread); read without a lock by the
    // audio thread, which keeps the cue track silent while a pass is active.
    std::atomic<bool> recordPassActive{false};
    // A finished pass was posted to the message thread: set by the audio thread, cleared when it runs.
    std::atomic<bool> recordPassCompletionPosted{false};

    // ---- A timeline from a MIDI file (MidiImport) ----
    juce::String adoptImportedTimeline (const ProjectTimeline& timeline, const juce::String& path);
    bool importStillFits (const MidiImportDelivery& result);
    MidiImportJob makeMidiImportJob ();

    // ---- The state the host saves (ProjectState) ----
    SavedProjectState captureProjectState ();
    void applyLoadedState (const SavedProjectState& state);
    bool restoreSavedOutput (const SavedProjectState& state);
    void postRefreshAfterStateLoad ();

    // ---- Fine-tune edits and the rate ladder (FineTuneEdits) ----
    // An empty text means the edit was accepted and stored.
    juce::String applyCueOverrideEdit (BarCueOverride edit);
    void storeCueOverride (const BarCueOverride& edit);
    // Every override removed, automatic layout and rate; always asks for an analysis.
    juce::String clearAllCueOverrides ();
    void refreshCuePlanIfAutoOptimized ();
    void copySpokenSettings (SpokenCueSettings& spoken, int32_t& rateStep);
    // What the remembered plan and steps of the fine-tune edits must match to be used now.
    FineTuneStepKey currentFineTuneStepKey ();
    void writeRateStep (int step);

    std::vector<BarCueOverride> cueOverrides; // stateLock
    bool fineTuneAutoOptimize = true;         // stateLock
    FineTuneVoiceCache fineTuneVoice;         // stateLock
    FineTuneCuePlan fineTunePlan;             // stateLock

    // ---- The cue-plan analysis and its click track (CuePlanAnalysis) ----
    struct CuePlanAnalysisJob;
    struct CuePlanAnalysisResult;
    void scheduleCuePlanAnalysis ();
    void ensureCuePlanAnalysis ();
    void clearClickTrack ();
    // The cues as they are rendered now: the plan with the overrides applied.
    std::vector<CueEvent> buildPlannedCues ();
    static void runCuePlanAnalysis (CuePlanAnalysisJob job);
    void publishCuePlanAnalysis (CuePlanAnalysisResult result);

    // Advanced by the message thread whenever the plan is asked for again; an analysis result of an older
    // value is stale. Read by the message thread.
    std::atomic<int> analysisCounter{0};
    // An analysis holds the claim: set by the message thread when it launches one, cleared when its result
    // arrives or a change drops it.
    std::atomic<bool> analysisInFlight{false};
    CuePlanAnalysisKey inFlightAnalysis;  // stateLock
    CuePlanAnalysisKey publishedAnalysis; // stateLock
    juce::CriticalSection planLock;       // inside stateLock
    std::vector<BarPlanRow> barPlanRows;  // planLock
    int32_t barPlanRevision = 0;          // planLock

    // ---- The single-bar audition (Audition) ----
    struct AuditionJob;
    AuditionState getAuditionState ();
    static void renderAuditionCue (AuditionJob job);
    void finishAudition (const AuditionRenderResult& result);
    void dropStaleAudition ();

    juce::CriticalSection auditionLock; // inside stateLock, or alone
    int32_t auditionedBar = 0;          // auditionLock
    // Shared with the render job: advanced under auditionLock by every audition and stop; a render whose
    // value is no longer current is dropped.
    std::shared_ptr<std::atomic<uint32_t>> auditionCounter = std::make_shared<std::atomic<uint32_t>> (0u);

    // ---- Automation (AutomationJobs, LocalAutomation) ----
    void startLocalAutomation ();
    void stopLocalAutomation ();
    // The endpoint's socket, or no file while no endpoint is open.
    juce::File getLocalAutomationSocket () const;

    int automationJobId = 0;       // stateLock: the pass the last automation start launched
    juce::var automationJobResult; // stateLock: its render report once published
    std::unique_ptr<Automation::AutomationOwner> automationOwner;               // message thread
    std::unique_ptr<Automation::StandaloneAutomationBridge> automationEndpoint; // message thread

    // ---- Online services (Services) ----
    void finishFeedbackSubmission (const juce::String& description, const juce::String& reportText,
                                   const juce::File& reportFile, const FeedbackCallback& callback);

    UpdateChecker updateChecker; // message thread; made before serviceSettings, from the same settings
    const ServiceSettings serviceSettings;
    const FeedbackHandOff feedbackHandOff;
    // A feedback report is being prepared: set by submitFeedbackReport, cleared by its completion and by
    // shutdown (message thread); read without a lock. The settings refuse changes meanwhile.
    std::atomic<bool> taskPending{false};

    juce::File speechPackForTesting; // empty: the pack beside the module

protected:
    // The window createEditor returns, made under the state lock: a placeholder here, where no window
    // library is linked; the deliverables' processor returns the product window.
    virtual juce::AudioProcessorEditor* makeEditor ();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillbeatAudioProcessor)
};
} // namespace quillbeat
