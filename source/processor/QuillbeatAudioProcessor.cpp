// The processor as the host sees it: construction and shutdown, the host's overrides, and the processor's
// lifetime (the alive token, posting to the message thread, the deferred-work timer).
#include "processor/QuillbeatAudioProcessor.h"

#include "common/DiagnosticLog.h"
#include "common/ProductInfo.h"
#include "common/ShutdownBreadcrumbs.h"
#include "common/UiTexts.h"
#include "common/UserPrefs.h"
#include "processor/HostDetection.h"
#include "processor/PlaceholderEditor.h"
#include "processor/StartupLine.h"
#include "speech/SpeechPackPath.h"

namespace quillbeat
{
namespace
{
// Sets up a session in a fixed order, takes it down in stages and answers the host's fixed
// questions. The constructor creates the document first, then the settings and status that are
// published to it, and starts the timer near the end. Work for the message thread passes through
// postToMessageThread, which ties it to the alive token and runs it under stateLock. Shutdown
// lowers that token and advances the counters before it waits for the stream and generation
// threads, so late results find themselves stale; createEditor can bring a closed processor back
// with a new token.
constexpr const char* kGenerationThreadName = "QuillbeatGeneration";
// The one program; a program list entry without a name fails the VST3 validator.
constexpr const char* kProgramName = "Default";
} // namespace

QuillbeatAudioProcessor::QuillbeatAudioProcessor ()
    : QuillbeatAudioProcessor (ServiceSettings{}, FeedbackHandOff::ofThisSystem ())
{
}

// Members are initialised in the order the class declares them, so updateChecker copies services
// before serviceSettings moves from it. Swapping the two declarations would hand the checker a
// moved-from value.
QuillbeatAudioProcessor::QuillbeatAudioProcessor (ServiceSettings services, FeedbackHandOff handOff)
    : juce::AudioProcessor (BusesProperties ().withOutput ("Output", juce::AudioChannelSet::stereo (), true)),
      juce::Thread (kGenerationThreadName), updateChecker (services), serviceSettings (std::move (services)),
      feedbackHandOff (std::move (handOff))
{
    // Must precede the first refreshOutputState, which publishes the session into the document
    // that documentId names.
    createFirstDocument ();
    formatManager.registerBasicFormats ();

    hostKind = detectHostKind ();
    recordCapture.hostKind = hostKind;
    DiagnosticLog::instance ().add (startupLogLine (hostKind), kStartupLogCategory);

    resetRecordPassCapture (recordCapture);
    setSessionState (SessionState::Idle, textExportMidiAdvice ());

    {
        // The record goes into the document before the language call, so that the call changes only the
        // language and every fresh instance starts with the record's own values in either UI language.
        const juce::ScopedLock sl (stateLock);
        cueSlotOwnerId = juce::Uuid ().toString ();
        refreshOutputState ();
    }

    {
        // The cue language is fixed here, from the UI language, and a state load fixes it again.
        const juce::ScopedLock sl (stateLock);
        followUiLanguage ();
        settings.announcementLanguageOverride = true;
    }

    player.setPreviewMetronome (UserPrefs::instance ().previewMetronome.load ());

    startTimer (kTimerPeriodMs);

    const juce::ScopedLock sl (stateLock);
    {
        // Taken inside stateLock, the order used everywhere for these two; the opposite nesting
        // could deadlock.
        const juce::ScopedLock ol (outputLock);
        status.announceRateStep = settings.announceRateStep;
    }
    refreshOutputState ();
}

QuillbeatAudioProcessor::~QuillbeatAudioProcessor ()
{
    stopLocalAutomation ();
    stopTimer ();

    appendShutdownBreadcrumb ("processor-dtor-begin");
    isClosing = true;
    beginShutdown ();
    cancelStartupWork ();

    appendShutdownBreadcrumb ("processor-before-previewStream-shutdown");
    player.getStream ().stopThread (kPreviewStreamStopMs);

    appendShutdownBreadcrumb ("processor-before-stopThread");
    // The thread was already asked to exit in beginShutdown; this waits up to 6000 ms for it. It
    // has to happen in this body, because the members the pass uses are destroyed before the
    // juce::Thread base.
    stopThread (kGenerationStopMs);

    appendShutdownBreadcrumb ("processor-after-stopThread");
    thumbnail.clear ();
    thumbnailCache.clear ();

    appendShutdownBreadcrumb ("processor-dtor-end");
}

// Makes all pending work stale without waiting for any of it; the destructor does the waiting
// afterwards.
void QuillbeatAudioProcessor::beginShutdown ()
{
    isClosing = true;
    stopAudition ();
    // Jobs hold copies of the pointer to one shared flag, so the flag itself is lowered. Replacing
    // the pointer would leave those copies alive.
    if (auto token = aliveToken.load ())
        token->store (false, std::memory_order_release);

    {
        const juce::ScopedLock sl (stateLock);
        // A load that started with the value 7 now finds 8 and goes no further.
        generationCounter->fetch_add (1);
    }
    signalThreadShouldExit ();

    analysisCounter.fetch_add (1);
    analysisInFlight.exchange (false);
    generationRestartPending.exchange (false);
    recordPassCompletionPosted.exchange (false);
    taskPending.exchange (false);

    // The audio thread only tries this lock, so a block that arrives during the reset skips its
    // capture instead of waiting.
    const juce::ScopedLock cl (captureLock);
    resetRecordPassCapture (recordCapture);
    recordPassActive = false;
}

// If creation fails, documentId stays empty and construction goes on, with the error in the log.
void QuillbeatAudioProcessor::createFirstDocument ()
{
    DocumentSnapshot document;
    ErrorInfo error;
    // A new service has room for its first document, so this does not fail.
    if (documentService.createDocument (document, error))
        documentId = document.documentId;
    else
        DiagnosticLog::instance ().add ("Document unavailable: " + error.message, kStartupLogCategory);
}

const juce::String QuillbeatAudioProcessor::getName () const
{
    return kProductName;
}

void QuillbeatAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Stored before isPrepared, so a thread that sees the prepared flag also reads the new rate.
    engineSampleRate = sampleRate;
    isPrepared = true;

    player.prepare (maximumBlockSize);

    // Refreshes the output for the rate, then opens the standalone's automation endpoint once.
    postToMessageThread ([this] { startLocalAutomation (); });
}

void QuillbeatAudioProcessor::releaseResources ()
{
    appendShutdownBreadcrumb ("releaseResources-begin");
    isPrepared = false;
    stopAudition ();
    player.forgetHostPosition ();
    appendShutdownBreadcrumb ("releaseResources-end");
}

double QuillbeatAudioProcessor::getTailLengthSeconds () const
{
    return 0.0;
}

bool QuillbeatAudioProcessor::acceptsMidi () const
{
    return true;
}

bool QuillbeatAudioProcessor::producesMidi () const
{
    return !isStandaloneWrapper ();
}

bool QuillbeatAudioProcessor::isMidiEffect () const
{
    return false;
}

// The lock is recursive, so makeEditor and the editor's constructor may call methods that take it
// again.
juce::AudioProcessorEditor* QuillbeatAudioProcessor::createEditor ()
{
    const juce::ScopedLock sl (stateLock);
    isClosing = false;
    // A lowered flag is replaced and not raised again: work posted before the shutdown holds the
    // old flag and stays dead, while new work gets the new one. A token that is still alive is
    // kept, so opening a second editor cancels nothing.
    if (!isTokenAlive (aliveToken.load ()))
        aliveToken.store (makeAliveToken ());
    appendShutdownBreadcrumb ("createEditor");
    return makeEditor ();
}

juce::AudioProcessorEditor* QuillbeatAudioProcessor::makeEditor ()
{
    return new PlaceholderEditor (*this);
}

bool QuillbeatAudioProcessor::hasEditor () const
{
    return true;
}

int QuillbeatAudioProcessor::getNumPrograms ()
{
    return 1;
}

int QuillbeatAudioProcessor::getCurrentProgram ()
{
    return 0;
}

void QuillbeatAudioProcessor::setCurrentProgram (int) {}

const juce::String QuillbeatAudioProcessor::getProgramName (int)
{
    return kProgramName;
}

void QuillbeatAudioProcessor::changeProgramName (int, const juce::String&) {}

bool QuillbeatAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only the main output decides: disabled, mono and stereo pass, while a 5.1 layout is refused.
    const auto output = layouts.getMainOutputChannelSet ();
    return output.isDisabled () || output == juce::AudioChannelSet::mono () ||
           output == juce::AudioChannelSet::stereo ();
}

void QuillbeatAudioProcessor::timerCallback ()
{
    const juce::ScopedLock sl (stateLock);
    // Deferred work waits while a pass runs. A restart requested during a pass is therefore picked
    // up at the first tick after the thread ends, normally within about 1000 ms.
    if (isAlive () && !isThreadRunning ())
        runDeferredWork ();
}

bool QuillbeatAudioProcessor::isAlive () const
{
    return isTokenAlive (aliveToken.load ());
}

bool QuillbeatAudioProcessor::isClosingDown () const
{
    return isClosing;
}

AliveToken QuillbeatAudioProcessor::getAliveToken () const
{
    return aliveToken.load ();
}

// The lock is taken when the function runs, not when it is posted, so a caller may hold other
// locks. The function must check for itself whether the state it was posted for still applies.
bool QuillbeatAudioProcessor::postToMessageThread (std::function<void ()> function)
{
    return postIfAlive (aliveToken.load (),
                        [this, function = std::move (function)]
                        {
                            const juce::ScopedLock sl (stateLock);
                            function ();
                        });
}

void QuillbeatAudioProcessor::bumpGenerationCounter ()
{
    const juce::ScopedLock sl (stateLock);
    generationCounter->fetch_add (1);
}

bool QuillbeatAudioProcessor::isStandaloneWrapper () const
{
    return wrapperType == wrapperType_Standalone;
}

juce::File QuillbeatAudioProcessor::getSpeechPackFile () const
{
    // A default-constructed File means no override is set, and the regular pack path is used.
    return speechPackForTesting == juce::File () ? speechPackPath () : speechPackForTesting;
}
} // namespace quillbeat
