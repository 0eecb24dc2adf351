// What the window does with the session's later answers: the automatic update check started when it
// opened, the manual one from the Settings page, and a sent issue report. Each answer holds the window
// weakly: one that comes after the window closed is dropped.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/UiTexts.h"
#include "ui/look/StandardDialogs.h"
#include "ui/panels/UpdateOutcome.h"

namespace quillbeat
{
void QuillbeatAudioProcessorEditor::onUpdateCheckResult (const UpdateCheckResult& result)
{
    handleAutoUpdateResult (result);
}

void QuillbeatAudioProcessorEditor::handleAutoUpdateResult (const UpdateCheckResult& result)
{
    if (session.takeEditorSnapshot ().closing)
        return;
    // Unreachable or up to date stays silent; the dialog comes once per window, never for a skipped release.
    if (updateDialogShown || !result.updateAvailable || session.isVersionSkipped (result.info.version))
        return;
    updateDialogShown = true;
    showUpdateAvailableDialog (this, palette, uiScale, session, result.info);
}

void QuillbeatAudioProcessorEditor::checkForUpdatesManually ()
{
    beginBusyOperation ();
    juce::Component::SafePointer<QuillbeatAudioProcessorEditor> self (this);
    // Replaces a check still running (the automatic one): only this answer comes.
    checkForUpdatesInteractive (
        this, session, palette, uiScale,
        [self] (const UpdateInfo& info)
        {
            if (self != nullptr)
                self->onUpdateInfo (info);
        },
        [self]
        {
            if (self != nullptr)
                self->onManualUpdateCheckFinished ();
        });
}

void QuillbeatAudioProcessorEditor::onUpdateInfo (const UpdateInfo& info)
{
    // Asked for: shown whatever was skipped or shown before.
    showUpdateAvailableDialog (this, palette, uiScale, session, info);
}

void QuillbeatAudioProcessorEditor::onManualUpdateCheckFinished ()
{
    endBusyOperation (nullptr);
}

void QuillbeatAudioProcessorEditor::onFeedbackSend (const juce::String& description)
{
    beginBusyOperation ();
    juce::Component::SafePointer<QuillbeatAudioProcessorEditor> self (this);
    session.submitFeedbackReport (description,
                                  [self] (const FeedbackSubmitResult& result)
                                  {
                                      if (self != nullptr)
                                          self->showFeedbackResult (result);
                                  });
}

void QuillbeatAudioProcessorEditor::showFeedbackResult (const FeedbackSubmitResult& result)
{
    // Success and failure alike: the session's message says which.
    endBusyOperation (nullptr);
    showMessageDialog (this, palette, uiScale, textIssueFeedbackTitle (), result.message, textDismiss ());
}
} // namespace quillbeat
