#pragma once

// Folders for tests that check which files an operation leaves behind.
#include <juce_core/juce_core.h>

namespace quillbeat::testing
{
// An empty folder of that name in this test process's own temporary folder.
inline juce::File freshScratchFolder (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    folder.deleteRecursively ();
    folder.createDirectory ();
    return folder;
}

// Every name in the folder, hidden ones included (a temporary file left behind would be one), sorted.
inline juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile ().getFileName ());
    names.sort (false);
    return names;
}
} // namespace quillbeat::testing
