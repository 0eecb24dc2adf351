/*
 * Answers the window's reads from public fields that a test fills in, and turns its operations
 * into lines of text. Operations go through record, which appends the line to calls and then runs
 * onCall, so a hook can change the snapshot before the operation returns. Operations that finish
 * later park their callback in a pending field first, and the test delivers the result by calling
 * it. The processor beside it only satisfies the framework's interface and puts out silence.
 */
#pragma once

#include "processor/EditorSession.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// A scripted session for the window's pages: the test writes the snapshot the window reads, and every
// operation the window calls is recorded by name (with its arguments) instead of acting. Where a test
// needs an operation to change the snapshot, it sets that operation's hook.
namespace quillbeat::testing
{
class FakeEditorSession : public EditorSession
{
public:
    FakeEditorSession () { snapshot.status.statusText = "Idle"; }

    EditorSnapshot snapshot;
    SettingsPanelStatus settingsStatus;
    // What the two override reads search. The edit operations don't write here, so a test that
    // wants an edit to show must change this list itself.
    std::vector<BarCueOverride> overrides;
    juce::File speechPack;
    ServiceSettings services;
    // Every operation called, as "name(arguments)", in order.
    juce::StringArray calls;
    // Run after the call is recorded, when set: a test's way to let an operation change the snapshot.
    std::function<void (const juce::String& name)> onCall;

    // Each holds the callback of the latest call of its kind; a second call before delivery
    // replaces the first one's.
    UpdateCallback pendingUpdateCallback;
    FeedbackCallback pendingFeedbackCallback;
    MidiImportCallback pendingImportCallback;

    // The operations called that change a setting or the session (reads excluded).
    juce::StringArray changes () const
    {
        juce::StringArray result;
        // Matches by the start of the line, since the arguments follow the name: from
        // "refreshStatusText()" and "setPreviewMuted(1)" only the second remains. A new operation
        // whose name begins with one of these four would be dropped as well.
        for (const auto& call : calls)
            if (!call.startsWith ("refreshStatusText") && !call.startsWith ("checkForUpdates") &&
                !call.startsWith ("cancelStartupWork") && !call.startsWith ("stopAudition"))
                result.add (call);
        return result;
    }

    EditorSnapshot takeEditorSnapshot () override
    {
        // Counted here and not added to calls, so taking snapshots never disturbs a comparison of
        // the recorded operations. The caller gets a copy, and the snapshot stays for the next
        // take.
        ++snapshotsTaken;
        return snapshot;
    }
    juce::AudioThumbnail& getOutputThumbnail () override { return thumbnail; }
    SettingsPanelStatus getSettingsPanelStatus (std::optional<int32_t>, bool) override { return settingsStatus; }
    // The first entry for the bar wins if there are several. A bar without one gets a default
    // override that still carries the bar's number, so the caller can tell which bar it belongs
    // to.
    BarCueOverride getBarCueOverride (int bar) override
    {
        for (const auto& entry : overrides)
            if (entry.bar == bar)
                return entry;
        BarCueOverride empty;
        empty.bar = bar;
        return empty;
    }
    // One result for each bar asked for, in the order asked, repeated bars included; the result
    // has the same length as bars.
    std::vector<BarCueOverride> getBarCueOverrides (const std::vector<int32_t>& bars) override
    {
        std::vector<BarCueOverride> found;
        for (const auto bar : bars)
            found.push_back (getBarCueOverride (bar));
        return found;
    }
    bool hasTimeline () override { return snapshot.status.hasTimeline; }
    juce::File getSpeechPackFile () const override { return speechPack; }
    const ServiceSettings& getServiceSettings () const override { return services; }

    void startSpeechGeneration () override { record ("startSpeechGeneration"); }
    void togglePlayback () override { record ("togglePlayback"); }
    // The fraction is recorded as juce::String prints a float, so an expected line is best built
    // the same way.
    void seekOutputToFraction (float fraction) override { record ("seekOutputToFraction", juce::String (fraction)); }
    void clearSession () override { record ("clearSession"); }
    void refreshStatusText () override { record ("refreshStatusText"); }
    void applyGenerationSettings (const BarCueSettings& barCues) override
    {
        // Flags become 1 or 0, and the bar numbers are recorded even when their flag is off:
        // announcing on, custom start on at 5, custom end off at 9 gives
        // "applyGenerationSettings(1,1,5,0,9)".
        record ("applyGenerationSettings",
                juce::String ((int)barCues.announceBars) + "," + juce::String ((int)barCues.useCustomStartBar) + "," +
                    juce::String (barCues.customStartBar) + "," + juce::String ((int)barCues.useCustomEndBar) + "," +
                    juce::String (barCues.customEndBar));
    }
    void setReadingMode (int mode) override { record ("setReadingMode", juce::String (mode)); }
    void setAnnouncementLanguageByUser (int language) override
    {
        record ("setAnnouncementLanguageByUser", juce::String (language));
    }
    void followUiLanguage () override { record ("followUiLanguage"); }
    void setSpeechVoicePack (int voice) override { record ("setSpeechVoicePack", juce::String (voice)); }
    void setAnnouncePreviews (bool tempo, bool timeSignature) override
    {
        record ("setAnnouncePreviews", juce::String ((int)tempo) + "," + juce::String ((int)timeSignature));
    }
    void setAnnounceRateStep (int step) override { record ("setAnnounceRateStep", juce::String (step)); }
    void setPreviewMuted (bool muted) override { record ("setPreviewMuted", juce::String ((int)muted)); }
    void setPreviewMetronome (bool on) override { record ("setPreviewMetronome", juce::String ((int)on)); }
    void revealOutputFile () override { record ("revealOutputFile"); }

    void importMidiFileAsync (const juce::String& path, MidiImportCallback callback) override
    {
        // Stored before the call is recorded, so that onCall can already deliver the result from
        // inside the operation.
        pendingImportCallback = std::move (callback);
        record ("importMidiFileAsync", path);
    }
    // The delivery is ignored and only the path recorded; the answer is an empty string whatever
    // came in. The same holds for the replacing variant below.
    juce::String applyMidiImportResult (const MidiImportDelivery&, const juce::String& path) override
    {
        record ("applyMidiImportResult", path);
        return {};
    }
    juce::String replaceSessionWithMidiImport (const MidiImportDelivery&, const juce::String& path) override
    {
        record ("replaceSessionWithMidiImport", path);
        return {};
    }

    CueEditBatchResult applyCueOverrideBatch (std::vector<BarCueOverride> edits) override
    {
        // Only the number of edits is recorded: three edits give "applyCueOverrideBatch(3)",
        // whatever bars they touch.
        record ("applyCueOverrideBatch", juce::String ((int)edits.size ()));
        return {};
    }
    void resetCueOverrides () override { record ("resetCueOverrides"); }
    juce::String setFineTuneAutoOptimize (bool on) override
    {
        record ("setFineTuneAutoOptimize", juce::String ((int)on));
        return {};
    }
    void auditionCue (int bar, int gridCells, bool withMetronome) override
    {
        record ("auditionCue",
                juce::String (bar) + "," + juce::String (gridCells) + "," + juce::String ((int)withMetronome));
    }
    void stopAudition () override { record ("stopAudition"); }

    void checkForUpdates (UpdateCallback callback, bool tryAllEndpoints) override
    {
        pendingUpdateCallback = std::move (callback);
        record ("checkForUpdates", juce::String ((int)tryAllEndpoints));
    }
    void cancelStartupWork () override { record ("cancelStartupWork"); }
    bool isVersionSkipped (const juce::String& version) override { return skippedVersion == version; }
    void skipVersion (const juce::String& version) override
    {
        // Only the last version skipped is remembered, so skipping 1.1 and then 1.2 makes 1.1
        // count as not skipped again. It is set before the call is recorded, so onCall already
        // sees it.
        skippedVersion = version;
        record ("skipVersion", version);
    }
    DiagnosticsSnapshot collectDiagnostics () override { return {}; }
    juce::String describeFeedbackContents (const juce::String& description) override { return description; }
    void submitFeedbackReport (const juce::String& description, FeedbackCallback callback) override
    {
        pendingFeedbackCallback = std::move (callback);
        record ("submitFeedbackReport", description);
    }
    bool openAddress (const juce::String& address) override
    {
        // Nothing is opened; the window is told that it worked.
        record ("openAddress", address);
        return true;
    }

    int snapshotsTaken = 0;
    juce::String skippedVersion;

private:
    void record (const juce::String& name, const juce::String& arguments = {})
    {
        // Added before the hook runs, so the hook finds its own call last in the list. It gets the
        // bare name without arguments, and an operation it calls in turn comes back through here
        // and is recorded after this one.
        calls.add (name + "(" + arguments + ")");
        if (onCall)
            onCall (name);
    }

    // The thumbnail refers to the two members above it, so they must stay declared first. Nothing
    // here fills it.
    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache thumbnailCache{1};
    juce::AudioThumbnail thumbnail{512, formats, thumbnailCache};
};

// The window needs an AudioProcessor to belong to; a fake session has none of its own.
class SilentProcessor final : public juce::AudioProcessor
{
public:
    SilentProcessor ()
        : juce::AudioProcessor (BusesProperties ().withOutput ("Output", juce::AudioChannelSet::stereo ()))
    {
    }
    const juce::String getName () const override { return "Silent"; }
    void prepareToPlay (double, int) override {}
    void releaseResources () override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear (); }
    double getTailLengthSeconds () const override { return 0.0; }
    bool acceptsMidi () const override { return false; }
    bool producesMidi () const override { return false; }
    // No editor from here, in line with hasEditor: a test has to build the window itself.
    juce::AudioProcessorEditor* createEditor () override { return nullptr; }
    bool hasEditor () const override { return false; }
    // One program rather than none, as some hosts cope badly with zero.
    int getNumPrograms () override { return 1; }
    int getCurrentProgram () override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace quillbeat::testing
