#pragma once

#include <juce_core/juce_core.h>

// Folders of this user's own, for files another user on the machine must not read or replace.
namespace quillbeat
{
// Creates the folder and its missing parents owner-only, and accepts it only when it is a real folder (opened
// without following a symbolic link) owned by this user; a looser mode of such a folder is tightened to 0700.
// On failure, problem says why in a few words ("is a symbolic link").
bool ensurePrivateFolder (const juce::File& folder, juce::String& problem);
} // namespace quillbeat
