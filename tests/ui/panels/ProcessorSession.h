#pragma once

#include "processor/EditorSession.h"
#include "processor/QuillbeatAudioProcessor.h"

#include <cstdlib>

namespace quillbeat::testing
{
// Until the processor speaks the window's seam itself: the calls the page and these tests make, passed on.
class ProcessorSession final : public EditorSession
{
public:
    explicit ProcessorSession (QuillbeatAudioProcessor& processorToUse) : p (processorToUse) {}

    EditorSnapshot takeEditorSnapshot () override
    {
        EditorSnapshot snapshot;
        p.getStatusSnapshot (snapshot.status);
        snapshot.taskPending = p.isTaskPending ();
        snapshot.rateStep = p.getAnnounceRateStep ();
        snapshot.automaticLayout = p.getSettingsPanelStatus (std::nullopt, false).fineTuneAutoOptimize;
        snapshot.previewMetronome = p.getPreviewMetronome ();
        snapshot.audition = p.getAuditionState ();
        snapshot.generation.running = p.isGenerating ();
        return snapshot;
    }
    juce::AudioThumbnail& getOutputThumbnail () override { std::abort (); }
    SettingsPanelStatus getSettingsPanelStatus (std::optional<int32_t> known, bool rows) override
    {
        return p.getSettingsPanelStatus (known, rows);
    }
    BarCueOverride getBarCueOverride (int bar) override { return p.getBarCueOverride (bar); }
    bool hasTimeline () override { return p.hasTimeline (); }
    juce::File getSpeechPackFile () override { return {}; }
    const ServiceSettings& getServiceSettings () const override { return p.getServiceSettings (); }
    void startSpeechGeneration () override { p.startSpeechGeneration (); }
    void togglePlayback () override {}
    void seekOutputToFraction (float) override {}
    void clearSession () override {}
    void refreshStatusText () override {}
    void applyGenerationSettings (const BarCueSettings& barCues) override { p.applyGenerationSettings (barCues); }
    void setReadingMode (int mode) override { p.setReadingMode (mode); }
    void setAnnouncementLanguageByUser (int language) override { p.setAnnouncementLanguageByUser (language); }
    void followUiLanguage () override {}
    void setSpeechVoicePack (int) override {}
    void setAnnouncePreviews (bool, bool) override {}
    void setAnnounceRateStep (int step) override { p.setAnnounceRateStep (step); }
    void setPreviewMuted (bool) override {}
    void setPreviewMetronome (bool on) override { p.setPreviewMetronome (on); }
    void revealOutputFile () override {}
    void importMidiFileAsync (const juce::String& path, MidiImportCallback callback) override
    {
        p.importMidiFileAsync (path, std::move (callback));
    }
    juce::String applyMidiImportResult (const MidiImportDelivery& result, const juce::String& path) override
    {
        return p.applyMidiImportResult (result, path, result.context);
    }
    juce::String replaceSessionWithMidiImport (const MidiImportDelivery&, const juce::String&) override { return {}; }
    CueEditBatchResult applyCueOverrideBatch (std::vector<BarCueOverride> edits) override
    {
        return p.applyCueOverrideBatch (std::move (edits));
    }
    void resetCueOverrides () override { p.resetCueOverrides (); }
    juce::String setFineTuneAutoOptimize (bool on) override { return p.setFineTuneAutoOptimize (on); }
    void auditionCue (int bar, int cells, bool withMetronome) override { p.auditionCue (bar, cells, withMetronome); }
    void stopAudition () override { p.stopAudition (); }
    void checkForUpdates (UpdateCallback, bool) override {}
    void cancelStartupWork () override {}
    bool isVersionSkipped (const juce::String&) override { return false; }
    void skipVersion (const juce::String&) override {}
    DiagnosticsSnapshot collectDiagnostics () override { return {}; }
    juce::String describeFeedbackContents (const juce::String&) override { return {}; }
    void submitFeedbackReport (const juce::String&, FeedbackCallback) override {}

private:
    QuillbeatAudioProcessor& p;
};

} // namespace quillbeat::testing
