// A MIDI file dropped on the Work page becomes the timeline: the drop overlay while it is over the window,
// the question before a timeline is replaced, the read behind the busy overlay, the warnings or the notice,
// then the adoption. The old session stays whole until the new timeline is adopted, so a failed read, a
// refusal or a Cancel never costs the user what they had. Every answer is posted and checked against the
// import's number and the editor's life, so a late one changes nothing.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/UiTexts.h"
#include "common/UserPrefs.h"
#include "ui/editor/DroppedMidiPaths.h"
#include "ui/look/StandardDialogs.h"

namespace quillbeat
{
namespace
{
using EditorPointer = juce::Component::SafePointer<QuillbeatAudioProcessorEditor>;
} // namespace

// ---- The drag ----

bool QuillbeatAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return canAcceptMidiDrop () && containsMidiFile (files);
}

void QuillbeatAudioProcessorEditor::fileDragEnter (const juce::StringArray& files, int, int)
{
    if (canAcceptMidiDrop () && containsMidiFile (files))
        setMidiDropOverlayVisible (true);
}

void QuillbeatAudioProcessorEditor::fileDragMove (const juce::StringArray& files, int, int)
{
    setMidiDropOverlayVisible (canAcceptMidiDrop () && containsMidiFile (files));
}

void QuillbeatAudioProcessorEditor::fileDragExit (const juce::StringArray&)
{
    setMidiDropOverlayVisible (false);
}

void QuillbeatAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    setMidiDropOverlayVisible (false);
    if (!canAcceptMidiDrop ())
        return;
    const auto path = firstMidiFilePath (files);
    if (path.isNotEmpty ())
        startMidiImportFlow (path);
}

bool QuillbeatAudioProcessorEditor::canAcceptMidiDrop ()
{
    return currentPage == workPage && generationOverlayActive == 0 && !busyOperation &&
           session.takeEditorSnapshot ().status.sessionState != SessionState::Generating;
}

void QuillbeatAudioProcessorEditor::setMidiDropOverlayVisible (bool show)
{
    if (!show)
    {
        if (midiDropOverlay.isVisible ())
            midiDropOverlay.setVisible (false);
        return;
    }
    midiDropOverlay.setPalette (palette);
    midiDropOverlay.setUiScale (uiScale);
    midiDropOverlay.setVisible (true);
    midiDropOverlay.setBounds (getLocalBounds ());
    midiDropOverlay.toFront (false);
}

// ---- The import ----

void QuillbeatAudioProcessorEditor::startMidiImportFlow (const juce::String& path)
{
    if (!session.takeEditorSnapshot ().status.hasTimeline)
    {
        beginMidiImport (path, false);
        return;
    }
    EditorPointer self (this);
    showConfirmDialog (this, palette, uiScale, textReplaceRecordingData (), textReplaceTimelinePrompt (), textImport (),
                       textCancel (),
                       [self, path] (bool confirmed)
                       {
                           if (self != nullptr)
                               self->onReplaceTimelineConfirmed (confirmed, path);
                       });
}

// Nothing is cleared here: the old session goes in the same step that adopts the new timeline.
void QuillbeatAudioProcessorEditor::onReplaceTimelineConfirmed (bool confirmed, const juce::String& path)
{
    if (confirmed)
        beginMidiImport (path, true);
}

void QuillbeatAudioProcessorEditor::beginMidiImport (const juce::String& path, bool replacesTimeline)
{
    const int id = ++midiImportCounter;
    PendingMidiImport record;
    record.id = id;
    record.path = path;
    record.replacesTimeline = replacesTimeline;
    pendingMidiImport = std::move (record);
    beginBusyOperation ();

    // The processor may call back at once, with its lock held: the answer is always handled from a
    // message of our own.
    EditorPointer self (this);
    session.importMidiFileAsync (path,
                                 [self, id] (MidiImportDelivery result)
                                 {
                                     if (self != nullptr)
                                         postMidiImportResult (self, id, std::move (result));
                                 });
}

void QuillbeatAudioProcessorEditor::postMidiImportResult (EditorPointer editor, int id, MidiImportDelivery result)
{
    auto shared = std::make_shared<MidiImportDelivery> (std::move (result));
    juce::MessageManager::callAsync (
        [editor, id, shared]
        {
            if (editor != nullptr)
                editor->handleMidiImportResult (id, std::move (*shared));
        });
}

void QuillbeatAudioProcessorEditor::handleMidiImportResult (int id, MidiImportDelivery result)
{
    if (!pendingMidiImport.has_value () || pendingMidiImport->id != id || pendingMidiImport->cancelled)
        return;
    auto& record = *pendingMidiImport;
    record.context = result.context;
    record.resultArrived = true;
    record.warnings = result.warnings;
    if (result.timeline.has_value () && result.message.isEmpty ())
        record.timeline = std::move (result.timeline);
    else
        record.error = result.message;

    if (record.error.isEmpty () && record.timeline.has_value ())
    {
        if (!record.warnings.isEmpty ())
        {
            showMidiIssuesDialog (id, record.warnings);
            return;
        }
        if (!UserPrefs::instance ().suppressMidiTimelineImportWarning.load ())
        {
            showMidiImportNotice (id);
            return;
        }
    }
    // A failure is accepted too: its message comes once the busy overlay has gone.
    record.accepted = true;
    finishMidiImport (id);
}

void QuillbeatAudioProcessorEditor::showMidiIssuesDialog (int id, const juce::StringArray& warnings)
{
    auto details = textIssuesFound () + "\n";
    for (const auto& warning : warnings)
        details << juce::String::fromUTF8 ("\xe2\x80\xa2 ") << warning << "\n";
    EditorPointer self (this);
    showAlertOkCancelDialog (this, palette, uiScale, textMidiMayBeIncompatibleTitle (), textMidiMayBeIncompatible (),
                             details, textDetails (), textHide (), textImportAnyway (), textCancel (),
                             [self, id] (bool import)
                             {
                                 if (self != nullptr)
                                     self->onMidiIssuesClosed (id, import);
                             });
}

void QuillbeatAudioProcessorEditor::onMidiIssuesClosed (int id, bool import)
{
    if (import)
        acceptMidiImport (id);
    else
        cancelMidiImport (id);
}

void QuillbeatAudioProcessorEditor::showMidiImportNotice (int id)
{
    EditorPointer self (this);
    showConfirmWithOptionDialog (this, palette, uiScale, textMidiImportNoticeTitle (), textMidiImportAdvice (),
                                 textContinueImport (), textCancel (), textDontShowAgain (),
                                 [self, id] (bool proceed, bool dontShowAgain)
                                 {
                                     if (self != nullptr)
                                         self->onMidiImportNoticeClosed (id, proceed, dontShowAgain);
                                 });
}

// The tick counts only with Continue: a user who cancels has not agreed to anything.
void QuillbeatAudioProcessorEditor::onMidiImportNoticeClosed (int id, bool proceed, bool dontShowAgain)
{
    if (!proceed)
    {
        cancelMidiImport (id);
        return;
    }
    if (dontShowAgain)
        UserPrefs::instance ().suppressMidiImportWarning ();
    acceptMidiImport (id);
}

void QuillbeatAudioProcessorEditor::acceptMidiImport (int id)
{
    if (!pendingMidiImport.has_value () || pendingMidiImport->id != id || pendingMidiImport->cancelled)
        return;
    pendingMidiImport->accepted = true;
    finishMidiImport (id);
}

// The counter moves on, so a late answer of this import is stale. Only the import's own busy operation
// ends: an answer for another number has none left to end.
void QuillbeatAudioProcessorEditor::cancelMidiImport (int id)
{
    const bool current = pendingMidiImport.has_value () && pendingMidiImport->id == id;
    if (current)
    {
        pendingMidiImport->cancelled = true;
        pendingMidiImport.reset ();
    }
    ++midiImportCounter;
    if (current)
        endBusyOperation (nullptr);
}

void QuillbeatAudioProcessorEditor::finishMidiImport (int id)
{
    if (!pendingMidiImport.has_value () || pendingMidiImport->id != id || pendingMidiImport->cancelled ||
        !pendingMidiImport->resultArrived || !pendingMidiImport->accepted)
        return;
    auto record = std::make_shared<PendingMidiImport> (std::move (*pendingMidiImport));
    pendingMidiImport.reset ();
    EditorPointer self (this);
    endBusyOperation (
        [self, record]
        {
            if (self != nullptr)
                self->applyMidiImportOutcome (*record);
        });
}

void QuillbeatAudioProcessorEditor::applyMidiImportOutcome (const PendingMidiImport& record)
{
    if (session.takeEditorSnapshot ().closing)
        return;
    if (!record.error.isEmpty () || !record.timeline.has_value ())
    {
        const auto message = record.error.isNotEmpty () ? record.error : textImportedTimelineInvalid ();
        showMessageDialog (this, palette, uiScale, textMidiImportTitle (), message, textDismiss ());
        return;
    }
    MidiImportDelivery delivery;
    delivery.ok = true;
    delivery.timeline = record.timeline;
    delivery.warnings = record.warnings;
    delivery.context = record.context;
    const auto message = record.replacesTimeline ? session.replaceSessionWithMidiImport (delivery, record.path)
                                                 : session.applyMidiImportResult (delivery, record.path);
    refreshFromProcessor ();
    repaintGenerateSurround ();
    if (layout.waveformWell.getWidth () >= 1 && layout.waveformWell.getHeight () >= 1)
        repaint (layout.waveformWell);
    if (message.isNotEmpty ())
        showMessageDialog (this, palette, uiScale, textMidiImportTitle (), message, textDismiss ());
}
} // namespace quillbeat
