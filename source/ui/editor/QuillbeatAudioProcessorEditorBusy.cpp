// Busy operations: work that ends later through a completion (a feedback report, a manual update check, a
// MIDI import) stands under the shared overlay for at least 300 ms, so a fast one does not flash. The
// overlay also stands over a generation; it goes only when neither holds it.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
// Drives one overlay that stands over the window while work is pending. A begin raises
// busyRequestCounter, stamps the start and shows the overlay; its end either finishes at once or
// waits through clock for the rest of the minimum time. Finishing clears busyOperation, hides the
// overlay unless generationOverlayActive still holds it, and then runs the completion. Deferred
// steps hold a SafePointer, so they do nothing once the window is gone.
void QuillbeatAudioProcessorEditor::beginBusyOperation ()
{
    ++busyRequestCounter;
    busyOperation = true;
    busyStartedAt = clock.now ();
    generatingOverlay.setSpinnerAngle (0.0f);
    layoutGeneratingOverlay ();

    // The controls go grey as soon as the message loop runs again, not at the next tick.
    juce::Component::SafePointer<QuillbeatAudioProcessorEditor> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr && self->busyOperation)
                self->refreshFromProcessor ();
        });
}

void QuillbeatAudioProcessorEditor::endBusyOperation (std::function<void ()> completion)
{
    const int request = busyRequestCounter;
    // The signed cast keeps the unsigned difference right when the millisecond counter wraps.
    // Started at 1000 and ended at 1120, 180 ms remain; ended at 1450, the result is -150 and the
    // operation finishes at once.
    const auto remaining = (juce::int32) (busyStartedAt + (juce::uint32)kBusyMinimumMs - clock.now ());
    if (remaining <= 0)
    {
        finishBusyOperation (std::move (completion));
        return;
    }
    juce::Component::SafePointer<QuillbeatAudioProcessorEditor> self (this);
    clock.callAfterDelay ((int)remaining,
                          [self, request, completion = std::move (completion)] () mutable
                          {
                              // A begin during the wait has raised the counter, so this older end
                              // leaves the overlay to the newer operation and its completion does
                              // not run.
                              if (self == nullptr || self->busyRequestCounter != request)
                                  return;
                              // While the session closes, the flag and the overlay are still
                              // cleared but the completion is dropped.
                              if (self->session.takeEditorSnapshot ().closing)
                                  completion = nullptr;
                              self->finishBusyOperation (std::move (completion));
                          });
}

void QuillbeatAudioProcessorEditor::finishBusyOperation (std::function<void ()> completion)
{
    if (busyOperation)
    {
        // Cleared before the completion runs, so the completion may begin a busy operation of its
        // own.
        busyOperation = false;
        if (generationOverlayActive == 0)
            hideGeneratingOverlay ();
        else
            generatingOverlay.setActive (true);
        if (completion != nullptr && !session.takeEditorSnapshot ().closing)
            completion ();
        return;
    }
    if (completion != nullptr)
        completion ();
}

void QuillbeatAudioProcessorEditor::layoutGeneratingOverlay ()
{
    generatingOverlay.setBounds (getLocalBounds ());
    generatingOverlay.setPalette (palette);
    generatingOverlay.setUiScale (uiScale);
    generatingOverlay.setSpinnerSize (readoutFontSize);
    generatingOverlay.setSpinnerBounds (busySpinnerArea ());
    raiseGeneratingOverlay ();
}

juce::Rectangle<int> QuillbeatAudioProcessorEditor::busySpinnerArea () const
{
    const auto readout = bigReadout.getBounds ();
    const bool sized = readout.getWidth () > 0 && readout.getHeight () > 0;
    if (sized && currentPage == workPage && bigReadout.isVisible ())
        return readout;
    int width = readout.getWidth (), height = readout.getHeight ();
    if (!sized)
    {
        // Until the readout has a size, one is derived from its font: scale 1 and size 58 give a
        // height of 67 and a width of 201.
        height = std::max ((int)std::lround (uiScale * readoutFontSize * 1.15f), 1);
        width = std::max (3 * height, (int)std::lround (uiScale * 120.0f));
    }
    return {(getWidth () - width) / 2, (getHeight () - height) / 2, width, height};
}

void QuillbeatAudioProcessorEditor::raiseGeneratingOverlay ()
{
    generatingOverlay.setActive (true);
    if (!generatingOverlay.isVisible ())
    {
        generatingOverlay.setVisible (true);
        generatingOverlay.toFront (false);
    }
}

void QuillbeatAudioProcessorEditor::hideGeneratingOverlay ()
{
    generatingOverlay.setActive (false);
    if (generatingOverlay.isVisible ())
        generatingOverlay.setVisible (false);
}
} // namespace quillbeat
