#include "processor/QuillbeatAudioProcessor.h"

#include "common/DiagnosticLog.h"
#include "common/ProductInfo.h"
#include "common/ShutdownBreadcrumbs.h"
#include "common/UiTexts.h"
#include "common/UserPrefs.h"
#include "processor/HostDetection.h"
#include "processor/PlaceholderEditor.h"
#include "processor/StartupLine.h"

namespace quillbeat
{
namespace
{
constexpr const char* kGenerationThreadName = "QuillbeatGeneration";
// The one program; a program list entry without a name fails the VST3 validator.
constexpr const char* kProgramName = "Default";

int englishOrChinese ()
{
    return isEnglishUi () ? static_cast<int> (AnnouncementLanguage::english)
                          : static_cast<int> (AnnouncementLanguage::chinese);
}
} // namespace

QuillbeatAudioProcessor::QuillbeatAudioProcessor ()
    : QuillbeatAudioProcessor (ServiceSettings{}, FeedbackHandOff::ofThisSystem ())
{
}

QuillbeatAudioProcessor::QuillbeatAudioProcessor (ServiceSettings services, FeedbackHandOff handOff)
    : juce::AudioProcessor (BusesProperties ().withOutput ("Output", juce::AudioChannelSet::stereo (), true)),
      juce::Thread (kGenerationThreadName), updateChecker (services), serviceSettings (std::move (services)),
      feedbackHandOff (std::move (handOff))
{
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
        const juce::ScopedLock sl (stateLock);
        if (!settings.announcementLanguageOverride)
            setAnnouncementLanguage (englishOrChinese ());
        settings.announcementLanguageOverride = true;
    }

    previewMetronome = UserPrefs::instance ().previewMetronome.load ();

    startTimer (kTimerPeriodMs);

    const juce::ScopedLock sl (stateLock);
    {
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
    previewStream.stopThread (kPreviewStreamStopMs);

    appendShutdownBreadcrumb ("processor-before-stopThread");
    stopThread (kGenerationStopMs);

    appendShutdownBreadcrumb ("processor-after-stopThread");
    thumbnail.clear ();
    thumbnailCache.clear ();

    appendShutdownBreadcrumb ("processor-dtor-end");
}

void QuillbeatAudioProcessor::beginShutdown ()
{
    isClosing = true;
    stopAudition ();
    if (auto token = aliveToken.load ())
        token->store (false, std::memory_order_release);

    {
        const juce::ScopedLock sl (stateLock);
        generationCounter->fetch_add (1);
    }
    signalThreadShouldExit ();

    analysisCounter.fetch_add (1);
    analysisInFlight.exchange (false);
    generationRestartPending.exchange (false);
    recordPassCompletionPosted.exchange (false);
    taskPending.exchange (false);

    const juce::ScopedLock cl (captureLock);
    resetRecordPassCapture (recordCapture);
    recordPassActive = false;
}

void QuillbeatAudioProcessor::cancelStartupWork ()
{
    appendShutdownBreadcrumb ("startup-cancel");
    updateChecker.cancel ();
}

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
    engineSampleRate = sampleRate;
    isPrepared = true;

    const auto samples = juce::jmax (kMinScratchSamples, maximumBlockSize);
    if (scratchBuffer.getNumChannels () != 1 || scratchBuffer.getNumSamples () != samples)
        scratchBuffer.setSize (1, samples, false, false, true);

    hostStreamPrimed = false;

    // Refreshes the output for the rate, then opens the standalone's automation endpoint once.
    postToMessageThread ([this] { startLocalAutomation (); });
}

void QuillbeatAudioProcessor::releaseResources ()
{
    appendShutdownBreadcrumb ("releaseResources-begin");
    isPrepared = false;
    stopAudition ();
    hostStreamPrimed = false;
    appendShutdownBreadcrumb ("releaseResources-end");
}

void QuillbeatAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    buffer.clear ();
    if (isClosing)
        return;

    // A busy slot, or a writer waiting for it, keeps this block silent and any transport request pending.
    // The lease gives the slot back when it leaves this scope, early or not, and only when it took it.
    auto lease = playbackSlot.tryRead ();
    if (lease.get () == nullptr)
        return;

    audioTimeline = lease.get ();
    playSnapshotBlock (buffer, midi);
    audioTimeline = nullptr;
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

juce::AudioProcessorEditor* QuillbeatAudioProcessor::createEditor ()
{
    const juce::ScopedLock sl (stateLock);
    isClosing = false;
    if (!isTokenAlive (aliveToken.load ()))
        aliveToken.store (makeAliveToken ());
    appendShutdownBreadcrumb ("createEditor");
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

void QuillbeatAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const juce::ScopedLock sl (stateLock);
    const auto text = writeProjectState (captureProjectState ());
    destination.replaceAll (text.toRawUTF8 (), text.getNumBytesAsUTF8 ());
}

// A state that cannot be read as a whole is refused before anything of the session changes.
void QuillbeatAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock sl (stateLock);
    if (data == nullptr || sizeInBytes <= 0)
        return;
    const auto reading = readProjectState (data, static_cast<std::size_t> (sizeInBytes), isEnglishUi () ? 1 : 0);
    if (reading.ok)
        applyLoadedState (reading.state);
}

bool QuillbeatAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet ();
    return output.isDisabled () || output == juce::AudioChannelSet::mono () ||
           output == juce::AudioChannelSet::stereo ();
}

void QuillbeatAudioProcessor::timerCallback ()
{
    const juce::ScopedLock sl (stateLock);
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

void QuillbeatAudioProcessor::setAnnouncementLanguageByUser (int language)
{
    const juce::ScopedLock sl (stateLock);
    settings.announcementLanguageOverride = true;
    setAnnouncementLanguage (language);
}

void QuillbeatAudioProcessor::followUiLanguage ()
{
    const juce::ScopedLock sl (stateLock);
    if (!settings.announcementLanguageOverride)
        setAnnouncementLanguage (englishOrChinese ());
}

bool QuillbeatAudioProcessor::isStandaloneWrapper () const
{
    return wrapperType == wrapperType_Standalone;
}

void QuillbeatAudioProcessor::copySettingsIntoStatus ()
{
    const juce::ScopedLock sl (stateLock);
    const juce::ScopedLock ol (outputLock);
    status.settings = settings;
    status.announceRateStep = settings.announceRateStep;
}
} // namespace quillbeat

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter ()
{
    return new quillbeat::QuillbeatAudioProcessor ();
}
