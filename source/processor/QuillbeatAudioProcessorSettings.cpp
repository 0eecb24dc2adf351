// The generation settings: the setters, the one patch path through the document, the bar-range clamps and
// the settings page's status.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/ProductInfo.h"
#include "common/UiLanguage.h"
#include "processor/VoicePackIds.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
namespace
{
// Routes changes to the generation settings through the document before they reach the processor.
// The setters build a small JSON patch, applySetterPatch adds the current revision, and
// applyAutomationSettingsPatch checks it, updates the document and, if its revision moved, copies
// the result back with applySettingsToProcessor. That last step also refreshes the copy in the
// status. The shared state is guarded by stateLock, which these methods take again as they call
// one another.
constexpr int32_t kMaxBar = 9999;
const juce::String kRateRefusal = "Desktop output uses its timeline sample rate";
const juce::String kBetaRefusal = "Beta voices are unavailable in this build";

int englishOrChinese ()
{
    return isEnglishUi () ? static_cast<int> (AnnouncementLanguage::english)
                          : static_cast<int> (AnnouncementLanguage::chinese);
}

// The var takes a reference to the new object and frees it with the last one, so there is no
// delete here.
juce::var singleKeyPatch (const juce::Identifier& key, const juce::var& value)
{
    auto* object = new juce::DynamicObject ();
    object->setProperty (key, value);
    return juce::var (object);
}

// A patch may carry the output rate as long as it equals the document's. With 48000 in the
// document, 48000 passes and 44100 is refused. This lets applyGenerationSettings send a complete
// settings object.
bool refusesOutputRate (const juce::var& patch, const DocumentSnapshot& old, ErrorInfo& error)
{
    if (!patch.isObject () || !patch.hasProperty ("outputSampleRate"))
        return false;
    const auto current = settingsToVar (old.settings).getProperty ("outputSampleRate", {});
    if (current == patch.getProperty ("outputSampleRate", {}))
        return false;
    setError (error, "unsupported", "$.settings.outputSampleRate", kRateRefusal, old.documentRevision);
    return true;
}

bool refusesBetaVoice (const juce::var& patch, const DocumentSnapshot& old, ErrorInfo& error)
{
    // A missing key reads as an empty string, which lacks the prefix, so patches that leave the
    // voice alone pass.
    if (!patch.isObject () || !patch.getProperty ("voicePackId", {}).toString ().startsWith ("beta."))
        return false;
    setError (error, "unsupported", "$.settings.voicePackId", kBetaRefusal, old.documentRevision);
    return true;
}
} // namespace

// Takes the revision under the same lock as the update, so another change made under stateLock
// cannot slip in between. The outcome is dropped: after a refusal the settings simply stay as they
// were.
void QuillbeatAudioProcessor::applySetterPatch (const juce::var& patch)
{
    const juce::ScopedLock sl (stateLock);
    DocumentSnapshot document;
    ErrorInfo error;
    applyAutomationSettingsPatch (getDocumentSnapshot ().documentRevision, patch, document, error);
}

// 1 selects "en"; every other number falls back to "zh".
void QuillbeatAudioProcessor::setAnnouncementLanguage (int language)
{
    applySetterPatch (singleKeyPatch ("language", language == 1 ? "en" : "zh"));
}

void QuillbeatAudioProcessor::setSpeechVoicePack (int voice)
{
    applySetterPatch (singleKeyPatch ("voicePackId", voicePackIdForIndex (voice)));
}

// Both keys travel in one patch, so the document sees a single update instead of two.
void QuillbeatAudioProcessor::setAnnouncePreviews (bool tempo, bool timeSignature)
{
    auto* object = new juce::DynamicObject ();
    object->setProperty ("announceTempo", tempo);
    object->setProperty ("announceTimeSignature", timeSignature);
    applySetterPatch (juce::var (object));
}

// 1 selects "military"; every other number gives "concise".
void QuillbeatAudioProcessor::setReadingMode (int mode)
{
    applySetterPatch (singleKeyPatch ("readingMode", mode == 1 ? "military" : "concise"));
}

// Starts from the document's complete settings and replaces the bar fields, so the rest goes back
// unchanged. The range is normalised first, since the document should receive the clamped numbers.
void QuillbeatAudioProcessor::applyGenerationSettings (const BarCueSettings& barCues)
{
    const juce::ScopedLock sl (stateLock);
    const auto b = normaliseBarRange (barCues);
    auto documentSettings = getDocumentSnapshot ().settings;
    documentSettings.announceBars = b.announceBars;
    documentSettings.cardinal = b.useCardinalBarReading;
    documentSettings.desktop =
        DesktopSettings{b.useCustomStartBar, b.useCustomEndBar, b.customStartBar, b.customEndBar};
    applySetterPatch (settingsToVar (documentSettings));
}

BarCueSettings QuillbeatAudioProcessor::normaliseBarRange (BarCueSettings b)
{
    const juce::ScopedLock sl (stateLock);
    b.customStartBar = juce::jlimit (0, kMaxBar, b.customStartBar);
    // An end bar in use is limited to the timeline's last bar, or to 1 without a valid timeline;
    // one that is switched off may keep a value up to 9999. With 120 bars, an enabled end of 200
    // becomes 120.
    const int32_t endLimit =
        b.useCustomEndBar ? (isTimelineValid (recordedTimeline) ? recordedTimeline.totalBars : 1) : kMaxBar;
    // The inner jmax keeps the upper limit from falling below the lower one when the bar count is
    // 0.
    b.customEndBar = juce::jlimit (1, juce::jmax (1, endLimit), b.customEndBar);
    // With both limits on, the end is raised to the start rather than the start lowered: start 12
    // and end 8 become 12 and 12.
    if (b.useCustomStartBar && b.useCustomEndBar && b.customEndBar < b.customStartBar)
        b.customEndBar = b.customStartBar;
    return b;
}

// Returns false with outError filled when the patch is refused here or by the document, leaving
// the processor's settings untouched. A patch that changes nothing still returns true.
bool QuillbeatAudioProcessor::applyAutomationSettingsPatch (int64_t expectedRevision, const juce::var& patch,
                                                            DocumentSnapshot& outDocument, ErrorInfo& outError)
{
    const juce::ScopedLock sl (stateLock);
    outError = {};
    const auto old = getDocumentSnapshot ();
    if (refusesOutputRate (patch, old, outError) || refusesBetaVoice (patch, old, outError))
        return false;
    if (!documentService.updateSettings (documentId, expectedRevision, patch, outDocument, outError))
        return false;

    if (patch.isObject () && patch.hasProperty ("language"))
        settings.announcementLanguageOverride = true;

    // An unchanged revision means there is nothing new to copy, so existing output is not
    // invalidated.
    if (outDocument.documentRevision != old.documentRevision)
    {
        // While this is set, refreshOutputState skips applyDocumentState, so values that just came
        // from the document are not written back to it. It must stay set until the refresh is
        // done.
        documentApplyInProgress = true;
        applySettingsToProcessor (outDocument.settings);
        invalidateOutputAndRefresh ();
        scheduleCuePlanAnalysis ();
        documentApplyInProgress = false;
    }
    return true;
}

// Gives a default-constructed snapshot when the document cannot be found.
DocumentSnapshot QuillbeatAudioProcessor::getDocumentSnapshot ()
{
    const juce::ScopedLock sl (stateLock);
    DocumentSnapshot document;
    ErrorInfo error;
    if (!documentService.getDocument (documentId, document, error))
        return {};
    return document;
}

// Writes the processor's copy directly, without a patch, so it can serve both an accepted patch
// and the rollback in applyDocumentState.
void QuillbeatAudioProcessor::applySettingsToProcessor (const AutomationSettings& s)
{
    const juce::ScopedLock sl (stateLock);
    settings.barReadingMode = s.readingMode == 0 ? 0 : 1;
    settings.barCues.announceBars = s.announceBars;
    settings.barCues.useCardinalBarReading = s.cardinal;
    // Settings without a desktop part reset the bar range to its defaults instead of keeping the
    // old one.
    const auto desktop = s.desktop.value_or (DesktopSettings{});
    settings.barCues.useCustomStartBar = desktop.startEnabled;
    settings.barCues.customStartBar = desktop.startBar;
    settings.barCues.useCustomEndBar = desktop.endEnabled;
    settings.barCues.customEndBar = desktop.endBar;
    settings.announceTempoPreview = s.announceTempo;
    settings.announceTimeSigPreview = s.announceTimeSignature;
    settings.speechVoicePack = voicePackIndexForId (s.voicePackId);
    settings.announcementLanguage = s.language == 0 ? 0 : 1;
    settings.announceRateStep = s.rateStep;
    rateStepMirror = s.rateStep;
    copySettingsIntoStatus ();
}

SettingsPanelStatus QuillbeatAudioProcessor::getSettingsPanelStatus (std::optional<int32_t> knownBarPlanRevision,
                                                                     bool includeBarPlanRows)
{
    const juce::ScopedLock sl (stateLock);
    SettingsPanelStatus out;
    out.engineSampleRate = engineSampleRate;
    out.hasTimeline = isTimelineValid (recordedTimeline);
    out.timelineSampleRate = out.hasTimeline ? recordedTimeline.sampleRate : 0.0;
    out.version = kVersionString;
    out.speechVoicePack = settings.speechVoicePack;
    out.announcementLanguage = settings.announcementLanguage;
    out.useCardinalBarReading = settings.barCues.useCardinalBarReading;
    out.fineTuneAutoOptimize = fineTuneAutoOptimize;

    const juce::ScopedLock pl (planLock);
    out.barPlanRevision = barPlanRevision;
    out.analysisInFlight = analysisInFlight;
    // Rows are copied for a caller that names no revision or an outdated one. A caller that knows
    // revision 7 while 7 is current gets no rows, and the included flag is not set.
    if (includeBarPlanRows && (!knownBarPlanRevision.has_value () || *knownBarPlanRevision != barPlanRevision))
    {
        out.barPlanRows = barPlanRows;
        out.barPlanRowsIncluded = true;
    }
    return out;
}

void QuillbeatAudioProcessor::setAnnouncementLanguageByUser (int language)
{
    const juce::ScopedLock sl (stateLock);
    // Set before the patch, so the user's choice counts as made even if the patch is refused.
    settings.announcementLanguageOverride = true;
    setAnnouncementLanguage (language);
}

void QuillbeatAudioProcessor::followUiLanguage ()
{
    const juce::ScopedLock sl (stateLock);
    if (!settings.announcementLanguageOverride)
        setAnnouncementLanguage (englishOrChinese ());
}

void QuillbeatAudioProcessor::copySettingsIntoStatus ()
{
    const juce::ScopedLock sl (stateLock);
    const juce::ScopedLock ol (outputLock);
    status.settings = settings;
    status.announceRateStep = settings.announceRateStep;
}
} // namespace quillbeat
