/*
 * Lets a press on a dialog's bare background drag the whole window, and passes on at most one
 * answer. Buttons report through answer, any other ending through dialogEnded, and whichever comes
 * first sets answered and shuts out the other. Once silenced is set, neither reports.
 */
#include "ui/look/PluginDraggableDialogContent.h"

namespace quillbeat
{
bool isDialogBackgroundPoint (const juce::Component& content, juce::Point<int> point)
{
    for (auto* child : content.getChildren ())
        if (child->isVisible () && child->getBounds ().contains (point))
            return false;
    // The right and bottom edges are outside: at width 300, x 299 counts and 300 does not.
    return point.x >= 0 && point.y >= 0 && point.x < content.getWidth () && point.y < content.getHeight ();
}

void PluginDraggableDialogContent::mouseDown (const juce::MouseEvent& e)
{
    // A child that lets clicks through passes its press on to this component, so the position is
    // tested as well.
    if (!isDialogBackgroundPoint (*this, e.getPosition ()))
        return;
    auto* window = getTopLevelComponent ();
    dragging = true;
    dragger.startDraggingComponent (window, e.getEventRelativeTo (window));
}

void PluginDraggableDialogContent::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    auto* window = getTopLevelComponent ();
    // No constrainer: the dialog may go anywhere, partly off screen too.
    dragger.dragComponent (window, e.getEventRelativeTo (window), nullptr);
}

void PluginDraggableDialogContent::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void PluginDraggableDialogContent::answer (const std::function<void ()>& report)
{
    if (answered || silenced)
        return;
    // Set before the report runs: if the report closes the dialog, dialogEnded must not add a
    // cancel answer.
    answered = true;
    report ();
}

void PluginDraggableDialogContent::answerWithButtons (juce::Button& cancel, juce::Button& confirm,
                                                      std::function<void (bool)> report)
{
    cancel.onClick = [this, report] { answer ([&report] { report (false); }); };
    confirm.onClick = [this, report] { answer ([&report] { report (true); }); };
}

void PluginDraggableDialogContent::dialogEnded ()
{
    if (answered || silenced)
        return;
    answered = true;
    reportCancel ();
}

void PluginDraggableDialogContent::silence ()
{
    silenced = true;
}
} // namespace quillbeat
