#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The drag source's window: one green square that starts an external drag of its files when pressed, and
// writes a line to standard output when the drag starts and when it ends, so a script can wait on both.
namespace quillbeat::dragsource
{
class DragSourceComponent : public juce::Component, public juce::DragAndDropContainer
{
public:
    explicit DragSourceComponent (juce::StringArray filesToDrag);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    juce::StringArray files;
    bool dragging = false;
};

class DragSourceWindow : public juce::DocumentWindow
{
public:
    explicit DragSourceWindow (juce::StringArray filesToDrag);

    void closeButtonPressed () override;
};
} // namespace quillbeat::dragsource
