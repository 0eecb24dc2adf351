/*
 * Answers a page's queries from plain public fields and turns its commands into records, changes
 * to the snapshot or nothing at all. Bar cue settings and the voice are written back into the
 * snapshot, so the next status query shows them, as a page would expect after a change. Rows
 * travel only when the caller's revision differs from rowsRevision, so a test that changes the
 * rows must change that number too. Imports and feedback reports drop their callbacks, which
 * leaves a page waiting for as long as the test likes.
 */
#pragma once

#include "common/UiTexts.h"
#include "processor/EditorSession.h"
#include "speech/SpeechPackPath.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

// A session whose facts the test sets and whose operations it counts, for pages tested on their own:
// the rows of a song of any size, a report in preparation that never ends, a pack without voices. The
// update checks are the real checker's, at the test's addresses.
namespace quillbeat::testing
{
class ScriptedEditorSession : public EditorSession
{
public:
    // The update checker is built from the argument, not from the services field. Changing
    // services later affects getServiceSettings and the feedback preview, but not where updates
    // are looked up.
    explicit ScriptedEditorSession (ServiceSettings settings = {})
        : packFile (speechPackPath ()), services (settings), updateChecker (settings)
    {
    }

    ~ScriptedEditorSession () override
    {
        // The flag is cleared before the cancel, so a check that is still finishing can see that
        // the session is going. It is shared, so it stays readable for whoever still holds it
        // after the session is gone.
        alive->store (false);
        updateChecker.cancel ();
    }

    // ---- What the test sets
    EditorSnapshot snapshot;
    double engineSampleRate = 44100.0;
    std::vector<BarPlanRow> rows;
    int rowsRevision = 0;
    juce::File packFile;
    ServiceSettings services;
    bool launcherOpens = true;
    // Set apart from the rows: filling rows does not make hasTimeline true, so a test that needs
    // both sets both.
    bool withTimeline = false;

    // ---- What the test reads
    std::vector<BarCueSettings> appliedSettings;
    juce::StringArray openedAddresses;
    // Counts the status answers that carried rows, so a test can show that a page does not fetch
    // unchanged rows again.
    int rowCopies = 0;

    EditorSnapshot takeEditorSnapshot () override { return snapshot; }
    juce::AudioThumbnail& getOutputThumbnail () override { return thumbnail; }

    SettingsPanelStatus getSettingsPanelStatus (std::optional<int32_t> knownRowsRevision, bool includeRows) override
    {
        SettingsPanelStatus status;
        status.engineSampleRate = engineSampleRate;
        status.version = "2.5.0";
        status.speechVoicePack = snapshot.status.settings.speechVoicePack;
        status.useCardinalBarReading = snapshot.status.settings.barCues.useCardinalBarReading;
        status.barPlanRevision = rowsRevision;
        // A caller that knows no revision gets the rows, as does one with another revision. With
        // rowsRevision at 3, a known 3 brings none and a known 2 brings them all. The revision
        // itself is in each answer, so the page can notice a change without asking for rows.
        if (includeRows && (!knownRowsRevision.has_value () || *knownRowsRevision != rowsRevision))
        {
            status.barPlanRows = rows;
            status.barPlanRowsIncluded = true;
            ++rowCopies;
        }
        return status;
    }

    // No override is stored, so each bar comes back as unedited, carrying only its number.
    BarCueOverride getBarCueOverride (int bar) override
    {
        BarCueOverride empty;
        empty.bar = bar;
        return empty;
    }
    // Gives one entry per requested bar in the order asked, duplicates included, and an empty list
    // for an empty request.
    std::vector<BarCueOverride> getBarCueOverrides (const std::vector<int32_t>& bars) override
    {
        std::vector<BarCueOverride> found;
        for (const auto bar : bars)
            found.push_back (getBarCueOverride (bar));
        return found;
    }
    bool hasTimeline () override { return withTimeline; }
    juce::File getSpeechPackFile () const override { return packFile; }
    const ServiceSettings& getServiceSettings () const override { return services; }

    void startSpeechGeneration () override {}
    void togglePlayback () override {}
    void seekOutputToFraction (float) override {}
    void clearSession () override {}
    void refreshStatusText () override {}
    void applyGenerationSettings (const BarCueSettings& barCues) override
    {
        appliedSettings.push_back (barCues);
        snapshot.status.settings.barCues = barCues;
    }
    void setReadingMode (int) override {}
    void setAnnouncementLanguageByUser (int) override {}
    void followUiLanguage () override {}
    void setSpeechVoicePack (int voice) override { snapshot.status.settings.speechVoicePack = voice; }
    void setAnnouncePreviews (bool, bool) override {}
    void setAnnounceRateStep (int) override {}
    void setPreviewMuted (bool) override {}
    void setPreviewMetronome (bool) override {}
    void revealOutputFile () override {}

    void importMidiFileAsync (const juce::String&, MidiImportCallback) override {}
    juce::String applyMidiImportResult (const MidiImportDelivery&, const juce::String&) override { return {}; }
    juce::String replaceSessionWithMidiImport (const MidiImportDelivery&, const juce::String&) override { return {}; }

    CueEditBatchResult applyCueOverrideBatch (std::vector<BarCueOverride>) override { return {}; }
    void resetCueOverrides () override {}
    juce::String setFineTuneAutoOptimize (bool) override { return {}; }
    void auditionCue (int, int, bool) override {}
    void stopAudition () override {}

    void checkForUpdates (UpdateCallback callback, bool tryAllEndpoints) override
    {
        // The same version as in the settings status above; the two must change together, or the
        // page would show one version and compare another. The callback is moved on to the
        // checker, with the flag that tells it whether this session still lives.
        updateChecker.check ("2.5.0", std::move (callback), alive, tryAllEndpoints);
    }
    void cancelStartupWork () override { updateChecker.cancel (); }
    bool isVersionSkipped (const juce::String& version) override { return updateChecker.isVersionSkipped (version); }
    void skipVersion (const juce::String& version) override { updateChecker.setSkippedVersion (version); }
    DiagnosticsSnapshot collectDiagnostics () override { return {}; }
    juce::String describeFeedbackContents (const juce::String& description) override
    {
        return textIssueReportPreview (description, services.supportMailboxAddress, withTimeline);
    }
    void submitFeedbackReport (const juce::String&, FeedbackCallback) override {}
    bool openAddress (const juce::String& address) override
    {
        // The address is recorded before the result is given, so an attempt counts even when
        // launcherOpens is false and the page is told it failed.
        openedAddresses.add (address);
        return launcherOpens;
    }

private:
    UpdateChecker updateChecker;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache thumbnailCache{1};
    // Built from the two members above it, which it refers to, so it must stay declared after
    // them: it is then created last and destroyed first.
    juce::AudioThumbnail thumbnail{512, formats, thumbnailCache};
};
} // namespace quillbeat::testing
