#pragma once

#include "processor/AuditionState.h"
#include "processor/CueEditBatchResult.h"
#include "processor/CuePlanAnalysisKey.h"
#include "processor/EditorSession.h"
#include "processor/FineTuneVoiceCache.h"
#include "processor/GenerationRequest.h"
#include "processor/GenerationSettings.h"
#include "processor/MidiImportJob.h"
#include "processor/PlaybackSnapshot.h"
#include "processor/PostingHelpers.h"
#include "processor/ProcessorStatus.h"
#include "processor/ProjectStateJson.h"
#include "processor/SameSampleRate.h"
#include "processor/SessionState.h"
#include "processor/SettingsPanelStatus.h"
#include "processor/SingleSlotExchange.h"
#include "processor/TransportDisplay.h"
#include "processor/automation/AutomationOwner.h"
#include "processor/automation/DocumentService.h"
#include "processor/automation/ErrorInfo.h"
#include "processor/automation/StandaloneAutomationBridge.h"
#include "processor/services/DiagnosticsSnapshot.h"
#include "processor/services/FeedbackMail.h"
#include "processor/services/ServiceSettings.h"
#include "processor/services/UpdateChecker.h"
#include "speech/PreviewStream.h"
#include "timeline/BarCueOverrides.h"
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
#include <utility>
#include <vector>

// The product's one audio processor: each plug-in instance (and the standalone program) has one, and it
// owns everything of that session. It is also the generation thread, and runs a 1000 ms timer for
// deferred work. Editors come and go; the processor outlives them.
namespace quillbeat
{
struct ProcessorTestAccess;

class QuillbeatAudioProcessor final : public juce::AudioProcessor,
                                      public EditorSession,
                                      private juce::Thread,
                                      private juce::Timer
{
public:
    static constexpr int kTimerPeriodMs = 1000;
    static constexpr int kMinScratchSamples = 64;
    static constexpr int kPreviewStreamStopMs = 2000;
    static constexpr int kGenerationStopMs = 6000;

    QuillbeatAudioProcessor ();
    ~QuillbeatAudioProcessor () override;

    // juce::AudioProcessor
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
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Lifetime of background work and completions.
    bool isAlive () const;
    bool isClosingDown () const;
    AliveToken getAliveToken () const;
    // Posts the function to the message thread, where it runs under stateLock while the processor lives.
    bool postToMessageThread (std::function<void ()> function);
    void bumpGenerationCounter ();
    // Ends work started for the editor (the update check); the editor's destructor calls it too.
    void cancelStartupWork () override;

    // The cue language: chosen by the user it stays; otherwise it follows the UI language.
    void setAnnouncementLanguage (int language);
    void setAnnouncementLanguageByUser (int language) override;
    void followUiLanguage () override;

    bool isStandaloneWrapper () const;
    HostKind getHostKind () const { return hostKind; }

    // Session state and status (message thread).
    void setSessionState (SessionState state, const juce::String& text);
    // Re-derives the status line of the current state in the current UI language.
    void refreshStatusText () override;
    void getStatusSnapshot (ProcessorStatusSnapshot& out);
    void getTransportDisplay (TransportDisplayInfo& out);

    // The main state lock: always taken first, recursive. The editor holds it around short reads and writes.
    juce::CriticalSection& getStateLock () { return stateLock; }

    // Cue playback and its transport (message thread). A seek in the standalone program is a request that
    // the audio callback takes at the start of its next block, so a block in flight never overwrites it.
    void seekOutputToFraction (float fraction) override;
    void togglePlayback () override;
    juce::String getOutputWavPath ();
    void setDisplayPosition (int64_t position, int64_t length, bool valid);

    // Recording pass: throws away a running or finished pass before a MIDI import takes its place.
    void abortRecordPassForMidiImport ();
    // ---- Generation settings: every change goes through the document (message thread) ----
    void setSpeechVoicePack (int voice) override;
    void setAnnouncePreviews (bool tempo, bool timeSignature) override;
    void setReadingMode (int mode) override;
    void applyGenerationSettings (const BarCueSettings& barCues) override;
    BarCueSettings normaliseBarRange (BarCueSettings barCues);
    bool applyAutomationSettingsPatch (int64_t expectedRevision, const juce::var& patch, DocumentSnapshot& outDocument,
                                       ErrorInfo& outError);
    DocumentSnapshot getDocumentSnapshot ();
    void applySettingsToProcessor (const AutomationSettings& documentSettings);
    SettingsPanelStatus getSettingsPanelStatus (std::optional<int32_t> knownBarPlanRevision,
                                                bool includeBarPlanRows) override;
    int getRateStepMirror () const { return rateStepMirror.load (); }

    // ---- The session's timeline and output (message thread, under stateLock) ----
    void clearSession () override;
    void resetSessionState ();
    void adoptTimeline (const RecordedTimeline& timeline);
    void clearOutputPreview ();
    void clearThumbnail ();
    void refreshOutputState ();
    void refreshAfterStateLoad ();
    void sampleRateMismatch ();
    bool timelineMatchesEngineRate ();
    int ensureCueSlot ();
    juce::File slotOutputWavPath ();
    // The project's mark in the slot folders it reserved; saved with the project so a restored slot can be
    // told apart from another project's slot of the same number.
    const juce::String& getCueSlotOwnerId () const { return cueSlotOwnerId; }
    // A slot and owner mark read from a saved project: its track is played, but never written or deleted,
    // since a copy of the project (a host's "Save As") carries the same mark. The next render takes a slot
    // of this instance's own. An empty mark (older projects) stands for an unmarked folder of that slot.
    void restoreCueSlot (int slot, const juce::String& savedOwnerId);
    // The mark a saved state carries for the slot it names: the loaded project's while its slot is the one.
    juce::String savedCueSlotOwnerId () const;
    int getCueSlotId () const { return cueSlotId; }

    // ---- Generation (message thread unless said otherwise) ----
    void startSpeechGeneration () override;
    void restartGenerationIfTimeline ();
    bool isGenerating (); // any thread
    void invalidateOutputAndRefresh ();
    void invalidateGeneratedOutput ();
    void loadGeneratedOutputAsync (); // any thread
    void closeAndWait (const juce::String& reason);
    void reportPreviewStreamMisses ();
    void revealOutputFile () override;

    // ---- Automation render jobs (message thread) ----
    bool startAutomationJob (int64_t expectedRevision, int& generation, ErrorInfo& error);
    bool cancelAutomationJob (int generation, ErrorInfo& error);
    bool takeAutomationReport (int generation, juce::var& report);
    // The generation facts an automation job follows, read together under stateLock.
    Automation::AutomationJobProgress getAutomationJobProgress ();

private:
    friend struct ProcessorTestAccess;

    // juce::Thread: the generation pass.
    void run () override;
    // juce::Timer
    void timerCallback () override;

    void runDeferredWork ();
    void createFirstDocument ();
    void beginShutdown ();
    void copySettingsIntoStatus ();
    void readStandalonePosition (TransportDisplayInfo& out) const;

    // ---- Settings, document, session, generation and output: helpers ----
    void applySetterPatch (const juce::var& patch);
    void applyDocumentState ();
    void copyTimelineIntoStatus ();
    void publishPlaybackSnapshot ();
    void publishGeneratedOutput (std::shared_ptr<RenderResult> result);
    bool isResultCurrent (const GenerationRequest& request);
    bool moveRenderIntoSlot (const GenerationRequest& request);
    void storeOutputFacts (const RenderResult& result);
    void onOutputLoaded (const juce::String& path, int loadId, int64_t revision, bool passed);
    void onThumbnailBuilt (const juce::String& path, int64_t hashCode, int loadId, int64_t revision,
                           const juce::MemoryBlock& bytes);
    std::function<bool ()> makeCancelPredicate ();
    bool isCueSlotOurs (int slot) const;
    // Ours, or the slot the saved project was loaded with, as long as it still carries that project's mark.
    bool isCueSlotPlayable (int slot) const;
    void deleteOwnCueOutputs (int slot, const juce::String& outputPath);

    // Written by prepareToPlay on the host's thread, read on the others.
    std::atomic<double> engineSampleRate{44100.0};
    std::atomic<bool> isPrepared{false};
    HostKind hostKind = hostKindGeneric;

    RecordPassCapture recordCapture;           // captureLock
    std::atomic<bool> recordPassActive{false}; // exchanged under captureLock
    RecordedTimeline recordedTimeline;         // stateLock

    juce::CriticalSection stateLock;

    // Bumped whenever the timeline or the output becomes stale.
    std::atomic<int64_t> timelineRevision{0};

    GenerationSettings settings; // stateLock

    std::atomic<bool> hostStreamPrimed{false}; // audio thread

    // Written by the audio thread, read by the readout.
    std::atomic<bool> standalonePlaying{false};
    std::atomic<int64_t> displayPosition{0};
    std::atomic<int64_t> displayLength{0};
    std::atomic<bool> displayPositionValid{false};

    std::atomic<bool> generationActive{false};
    std::atomic<bool> generationRestartPending{false};
    std::atomic<bool> recordPassCompletionPosted{false};
    std::atomic<int> generationJobCounter{0};
    std::atomic<int> lastFinishedJobId{0};
    std::atomic<int> analysisCounter{0};
    std::atomic<bool> analysisInFlight{false};

    std::atomic<bool> previewMetronome{false}; // mix the click track into playback; read by the audio thread

    // Shared with pending work, which compares the value it was started with.
    std::shared_ptr<std::atomic<uint32_t>> generationCounter = std::make_shared<std::atomic<uint32_t>> (0u);
    std::shared_ptr<std::atomic<uint32_t>> auditionCounter = std::make_shared<std::atomic<uint32_t>> (0u);

    // Replaced by createEditor when it finds it cleared; copied by every posted or launched job.
    std::atomic<AliveFlag> aliveToken{makeAliveToken ()};
    // Read by the audio thread: a closing processor only clears its blocks.
    std::atomic<bool> isClosing{false};

    juce::CriticalSection outputLock; // inside stateLock
    ProcessorStatusSnapshot status;   // outputLock

    juce::CriticalSection transportLock; // the audio thread only tries it
    HostTransportInfo hostTransport;     // transportLock

    juce::CriticalSection captureLock; // inside stateLock; the audio thread only tries it

    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbnailCache{5};
    juce::AudioThumbnail thumbnail{512, formatManager, thumbnailCache}; // outputLock

    PreviewStreamSource previewStream;

    // Published by refreshOutputState on the message thread; the audio thread reads it one block at a time.
    SingleSlotExchange<PlaybackSnapshot> playbackSlot;
    // Set once a loaded cue track is open in the preview stream; cleared before it is closed or replaced.
    std::atomic<bool> outputReady{false};

    juce::AudioBuffer<float> scratchBuffer{1, 4096}; // audio thread

    // The audio callback's steps (ProcessorPlayback.cpp). Each runs on the audio thread with the block's
    // snapshot held in audioTimeline.
    void playSnapshotBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void playPluginBlock (juce::AudioBuffer<float>& buffer, bool rateOk);
    bool renderAuditionBlock (juce::AudioBuffer<float>& buffer);
    void mixClickTrackIntoBlock (juce::AudioBuffer<float>& buffer, int numSamples, int64_t timelineStart);
    void renderStandalonePlayback (juce::AudioBuffer<float>& buffer);
    void renderHostSyncedPlayback (juce::AudioBuffer<float>& buffer, const juce::AudioPlayHead::PositionInfo& position);
    bool readPreviewIntoBuffer (juce::AudioBuffer<float>& buffer, int numSamples, int64_t start, int64_t end,
                                const PreviewSnapshot* snapshot);
    int64_t primeStreamAtHostPosition (const juce::AudioPlayHead::PositionInfo& position);
    void positionStreamForHostBlock (int64_t timelineSample, int blockLength);
    void passPositionToRecordCapture (const juce::AudioPlayHead::PositionInfo& position);
    bool isCuePlaybackPosition (const juce::AudioPlayHead::PositionInfo& position, int64_t hostSample) const;
    int64_t mapHostSampleToTimeline (int64_t hostSample) const;
    bool canRenderToOutput () const;
    void setStreamHints (int64_t first, int64_t second);
    int64_t takeStandaloneCursor ();
    int64_t currentStandaloneCursor () const;

    // The recording pass around the capture (ProcessorRecordPass.cpp).
    void captureRecordPassBlock (const juce::AudioPlayHead::PositionInfo* position);
    void postRecordPassCallbacks ();
    void armRecordPass ();
    void completeRecordPass ();

    // The snapshot the audio thread holds for one block; audio thread only.
    const PlaybackSnapshot* audioTimeline = nullptr;
    std::atomic<bool> previewMuted{false}; // the Mute Preview toggle
    std::atomic<int64_t> hostStreamExpectedNext{-1};
    // The standalone transport: the cursor is written by the audio thread only; the message thread asks for a
    // new position through standaloneSeekRequest (-1 = none).
    std::atomic<int64_t> standaloneCursor{0};
    std::atomic<int64_t> standaloneSeekRequest{-1};
    std::atomic<juce::int32> pendingTransportRequest{transportNone};
    // The stream's two hint positions as last set here: the stream takes both at once.
    std::atomic<int64_t> streamHintFirst{-1};
    std::atomic<int64_t> streamHintSecond{-1};
    HostBarTracker barStrategyState;       // transportLock
    bool wasHostPlaying = false;           // captureLock
    bool recordPassActiveNotified = false; // captureLock

    DocumentService documentService;
    juce::String documentId; // set at construction; read under stateLock
    UpdateChecker updateChecker;

    // The online services: update check and feedback reports (ProcessorServices.cpp).
public:
    // Services at the given addresses, handing links and text to the given desktop; the default
    // constructor takes the product's addresses and this desktop.
    QuillbeatAudioProcessor (ServiceSettings services, FeedbackHandOff handOff);

    // Message thread. Checks the running version (the first endpoint only, unless tryAllEndpoints)
    // and calls back there once, while the processor lives; an empty callback does nothing.
    void checkForUpdates (UpdateCallback callback, bool tryAllEndpoints) override;
    UpdateChecker& getUpdateChecker () { return updateChecker; }
    const ServiceSettings& getServiceSettings () const override { return serviceSettings; }

    // Message thread: the session's facts for a feedback report.
    DiagnosticsSnapshot collectDiagnostics () override;
    // What the feedback form shows before sending.
    juce::String describeFeedbackContents (const juce::String& description) override;
    // Message thread. Saves a report in the background, then opens the mail program (or copies the
    // report to the clipboard) and calls back; never once the processor has closed.
    void submitFeedbackReport (const juce::String& description, FeedbackCallback callback) override;
    // Set while a feedback report is being prepared; the settings refuse changes meanwhile.
    bool isTaskPending () const { return taskPending.load (); }
    // Through the hand-off's link opener, the one the feedback mail takes.
    bool openAddress (const juce::String& address) override;

private:
    void finishFeedbackSubmission (const juce::String& description, const juce::String& reportText,
                                   const juce::File& reportFile, const FeedbackCallback& callback);

    const ServiceSettings serviceSettings;
    const FeedbackHandOff feedbackHandOff;
    std::atomic<bool> taskPending{false};
    // ---- Settings, document, session, generation and output: members (stateLock unless said) ----
    bool documentApplyInProgress = false; // settings are being copied from the document: no push back
    bool stateLoadInProgress = false;     // a saved state is being read: no push of a half-loaded state
    bool fineTuneAutoOptimize = true;
    std::atomic<int32_t> rateStepMirror{kAutomaticRateStep}; // lock-free copy of settings.announceRateStep
    std::vector<BarCueOverride> cueOverrides;
    std::vector<CueEvent> publishedCues;
    int cueSlotId = 0;
    juce::String cueSlotOwnerId;       // random for each instance, written into every slot folder it reserves
    int loadedCueSlotId = 0;           // the slot the saved project named: played, never written
    juce::String loadedCueSlotOwnerId; // the mark that project carried
    juce::String outputWavPath;        // what the preview stream was last opened with; empty forces a reopen
    int64_t loadedOutputRevision = 0;
    double loadedOutputSampleRate = 0.0;
    uint64_t reportedStreamMisses = 0;
    std::unique_ptr<GenerationRequest> pendingRequest;
    int automationJobId = 0;
    juce::var automationJobResult;
    juce::CriticalSection planLock;      // inside stateLock
    std::vector<BarPlanRow> barPlanRows; // planLock
    int32_t barPlanRevision = 0;         // planLock
    juce::File speechPackForTesting;     // empty: the pack beside the module

    // ---- The window's own reads and the skipped version (QuillbeatAudioProcessorEditorSession.cpp) ----
public:
    EditorSnapshot takeEditorSnapshot () override;
    // Message thread only.
    juce::AudioThumbnail& getOutputThumbnail () override { return thumbnail; }
    // The pack the session speaks from.
    juce::File getSpeechPackFile () const override;
    bool isVersionSkipped (const juce::String& version) override;
    void skipVersion (const juce::String& version) override;

    // ---- Local automation of the standalone program (ProcessorAutomation.cpp) ----
public:
    // Message thread: the endpoint's socket, or no file while no endpoint is open.
    juce::File getLocalAutomationSocket () const;

private:
    void startLocalAutomation ();
    void stopLocalAutomation ();
    std::unique_ptr<Automation::AutomationOwner> automationOwner;               // message thread
    std::unique_ptr<Automation::StandaloneAutomationBridge> automationEndpoint; // message thread

    // ---- A timeline from a MIDI file, and the project state the host saves (message thread) ----
public:
    // While speech generates the callback runs at once with the busy answer; otherwise the file is read in
    // the background and the callback runs on the message thread, under stateLock, with the result or the
    // stale answer. An empty callback does nothing.
    void importMidiFileAsync (const juce::String& path, MidiImportCallback callback) override;
    // Adopts an import the callback delivered, checked against the delivery's own context: empty when
    // adopted, else the message to show.
    juce::String applyMidiImportResult (const MidiImportDelivery& result, const juce::String& path) override;
    // Replaces the session with an import in one step: checks that it still fits, then clears the old
    // timeline, output, cue files and overrides and adopts the new timeline. A refused import leaves the
    // old session whole. Empty when adopted, else the message to show.
    juce::String replaceSessionWithMidiImport (const MidiImportDelivery& result, const juce::String& path) override;

private:
    juce::String adoptImportedTimeline (const ProjectTimeline& timeline, const juce::String& path);
    bool importStillFits (const MidiImportDelivery& result);
    MidiImportJob makeMidiImportJob ();
    SavedProjectState captureProjectState ();
    void applyLoadedState (const SavedProjectState& state);
    bool restoreSavedOutput (const SavedProjectState& state);
    void postRefreshAfterStateLoad ();
    // ---- Fine-tune edits, the cue-plan analysis and its click track, the single-bar audition ----
public:
    // Message thread. An empty text means the edit was accepted and stored.
    juce::String applyCueOverrideEdit (BarCueOverride edit);
    CueEditBatchResult applyCueOverrideBatch (std::vector<BarCueOverride> edits) override;
    BarCueOverride getBarCueOverride (int bar) override;
    void storeCueOverride (const BarCueOverride& edit);
    juce::String clearAllCueOverrides ();
    void resetCueOverrides () override;
    juce::String setFineTuneAutoOptimize (bool on) override;
    void refreshCuePlanIfAutoOptimized ();
    void setAnnounceRateStep (int step) override;
    int getAnnounceRateStep () const { return rateStepMirror.load (); }

    void scheduleCuePlanAnalysis ();
    void ensureCuePlanAnalysis ();
    void clearClickTrack ();
    std::vector<CueEvent> buildPlannedCues ();
    bool getPreviewMetronome () const { return previewMetronome.load (); }
    void setPreviewMetronome (bool on) override;
    void setPreviewMuted (bool muted) override;

    void auditionCue (int bar, int subdivision, bool withMetronome) override;
    // Any thread: takes only the audition lock.
    void stopAudition () override;
    AuditionState getAuditionState ();
    bool hasTimeline () override;

private:
    struct CuePlanAnalysisJob;
    struct CuePlanAnalysisResult;
    struct AuditionJob;

    void copySpokenSettings (SpokenCueSettings& spoken, int32_t& rateStep);
    std::vector<CueEvent> planCuesFor (const ProjectTimeline& timeline, const SpokenCueSettings& spoken) const;
    void writeRateStep (int step);
    static void runCuePlanAnalysis (CuePlanAnalysisJob job);
    void publishCuePlanAnalysis (CuePlanAnalysisResult result);
    static void renderAuditionCue (AuditionJob job);
    void finishAudition (const AuditionRenderResult& result);
    void dropStaleAudition ();

    FineTuneVoiceCache fineTuneVoice;     // stateLock
    CuePlanAnalysisKey inFlightAnalysis;  // stateLock
    CuePlanAnalysisKey publishedAnalysis; // stateLock
    SingleSlotExchange<PublishedClickTrack> clickTrackSlot;

    juce::CriticalSection auditionLock; // inside stateLock, or alone
    int32_t auditionedBar = 0;          // auditionLock
    std::atomic<int64_t> auditionReadPosition{0};
    std::atomic<int64_t> auditionLength{0};
    std::atomic<bool> auditionPending{false};
    std::atomic<bool> auditionPlaying{false};
    SingleSlotExchange<AuditionBuffer> auditionBufferSlot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillbeatAudioProcessor)
};
} // namespace quillbeat

// The framework's factory entry point of every deliverable.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter ();
