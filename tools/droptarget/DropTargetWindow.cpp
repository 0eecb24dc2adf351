/*
 * Shows a desktop window that turns green while files hover over it and writes the paths of a drop
 * to a record file. The drag callbacks change the hover flag and the drop count, then ask for a
 * repaint, and paint reads both. Events and write failures are told on standard error.
 */
#include "DropTargetWindow.h"

#include <iostream>

namespace
{
constexpr int kWidth = 320, kHeight = 240;
}

DropTargetWindow::DropTargetWindow (juce::File recordFile, const juce::String& title) : record (std::move (recordFile))
{
    setName (title);
    // An opaque component must cover its whole area; paint does so with a solid fill.
    setOpaque (true);
    setSize (kWidth, kHeight);
    addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
    setVisible (true);
}

DropTargetWindow::~DropTargetWindow ()
{
    removeFromDesktop ();
}

void DropTargetWindow::fileDragEnter (const juce::StringArray&, int, int)
{
    hovering = true;
    std::cerr << "drag entered" << std::endl;
    repaint ();
}

void DropTargetWindow::fileDragExit (const juce::StringArray&)
{
    hovering = false;
    std::cerr << "drag left" << std::endl;
    repaint ();
}

void DropTargetWindow::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop ends the hover just as leaving does, so the colour goes back here too.
    hovering = false;
    ++drops;
    // Appended and flushed as one piece, so a reader never sees half a drop.
    juce::String lines;
    for (const auto& path : files)
        lines << path << "\n";
    // The stream opens an existing file at its end, so the paths of earlier drops stay.
    juce::FileOutputStream out (record);
    if (!out.openedOk () || !out.writeText (lines, false, false, nullptr))
        std::cerr << "cannot write " << record.getFullPathName () << std::endl;
    out.flush ();
    std::cerr << "dropped " << files.size () << " file(s)" << std::endl;
    repaint ();
}

void DropTargetWindow::paint (juce::Graphics& g)
{
    g.fillAll (hovering ? juce::Colours::darkgreen : juce::Colours::darkslategrey);
    g.setColour (juce::Colours::white);
    g.setFont (16.0f);
    g.drawText ("Drop files here (" + juce::String (drops) + " dropped)", getLocalBounds (),
                juce::Justification::centred);
}
