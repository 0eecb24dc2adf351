/*
 * Paints a square that is green at rest and orange during a drag, starts the drag on a press, and
 * hosts the square in a window whose close button quits the application. The dragging flag links
 * the three steps: the press sets it, painting reads it and the end of the drag clears it.
 */
#include "DragSourceWindow.h"

#include <iostream>
#include <utility>

namespace quillbeat::dragsource
{
namespace
{
constexpr int kSide = 160;
} // namespace

DragSourceComponent::DragSourceComponent (juce::StringArray filesToDrag) : files (std::move (filesToDrag))
{
    setSize (kSide, kSide);
}

void DragSourceComponent::paint (juce::Graphics& g)
{
    g.fillAll (dragging ? juce::Colours::orange : juce::Colours::green);
}

// The drag starts on the press itself: X11 takes it over with a pointer grab, so the pointer's next moves
// and its release belong to the drag, wherever they happen.
void DragSourceComponent::mouseDown (const juce::MouseEvent&)
{
    if (dragging)
        return;
    // The drag can outlast the component, so the callback holds a pointer that turns null when the
    // component is deleted.
    juce::Component::SafePointer<DragSourceComponent> self (this);
    // False means that the files may not be moved, only copied. A refused drag leaves the flag
    // false, so the next press tries again.
    dragging = performExternalDragDropOfFiles (files, false, this,
                                               [self]
                                               {
                                                   std::cout << "drag ended" << std::endl;
                                                   if (self != nullptr)
                                                   {
                                                       self->dragging = false;
                                                       self->repaint ();
                                                   }
                                               });
    std::cout << (dragging ? "drag started" : "drag refused") << std::endl;
    repaint ();
}

DragSourceWindow::DragSourceWindow (juce::StringArray filesToDrag)
    : juce::DocumentWindow ("Quillbeat drag source", juce::Colours::black, juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new DragSourceComponent (std::move (filesToDrag)), true);
    setTopLeftPosition (0, 0);
    setVisible (true);
}

void DragSourceWindow::closeButtonPressed ()
{
    juce::JUCEApplicationBase::quit ();
}
} // namespace quillbeat::dragsource
