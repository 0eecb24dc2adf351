#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A top-level window that accepts any files dragged onto it and appends each path, one per line, to a
// record file, so that a test can read exactly what a drop delivered.
class DropTargetWindow final : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    DropTargetWindow (juce::File recordFile, const juce::String& title);
    ~DropTargetWindow () override;

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void paint (juce::Graphics&) override;

    // How many drops arrived; the window's face shows it.
    int getDropCount () const { return drops; }

private:
    juce::File record;
    bool hovering = false;
    int drops = 0;
};
