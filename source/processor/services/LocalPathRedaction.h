#pragma once

#include <juce_core/juce_core.h>

// Shortens the user's own folders in text that leaves the machine (feedback reports and mails),
// so the report names neither the user's account nor where their projects lie.
namespace quillbeat
{
// The folders whose paths are redacted; empty members are left out.
struct LocalFolders
{
    juce::String home;      // "~"
    juce::String documents; // "~/Documents"
    juce::String settings;  // the per-user application-data folder, "~/.config"
    juce::String userName;  // "/home/<userName>" and "/Users/<userName>" also become "~"

    // This user's folders as the framework reports them (nothing is created).
    static LocalFolders ofThisUser ();
};

// Every occurrence of a folder as a whole path prefix (never the front of a longer name:
// "/home/al" is left alone inside "/home/alice") is replaced, the product's feedback folder
// first, then the most specific folder, and "/root"; a path is judged as the system reads it
// ("//home/al", "/home/./al", "/home/bo/../al" and "file:///home/al" are the home too); the user's
// name in the mount folders "/media" and "/run/media" becomes "[user]"; names of song files
// (.mid, .midi, .kar, .smf, .rmi, with whatever follows) and the file named in the import's log
// line, whatever its extension, are replaced by "[MIDI file]".
juce::String redactLocalPaths (const juce::String& text, const LocalFolders& folders);
juce::String redactLocalPaths (const juce::String& text);

// A path as a report shows it: "(none)" when empty, "~/Documents/..." or "~/..." inside those
// folders, else the file name alone; redacted in every case.
juce::String displayReportPath (const juce::String& path, const LocalFolders& folders);
juce::String displayReportPath (const juce::String& path);
} // namespace quillbeat
