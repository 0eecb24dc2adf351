#pragma once

#include <juce_core/juce_core.h>

// Which project a cue slot folder belongs to: the project that reserved it writes its owner id into a
// small file in the folder and keeps the same id in its saved state. A folder whose mark is missing or
// differs is another project's: it is never overwritten, deleted or played.
namespace quillbeat
{
inline constexpr const char* kCueSlotOwnerFileName = ".quillbeat-owner";

// Creates the mark exclusively (never over an existing file, never through a link). False when the folder
// already has a mark or the file cannot be written.
bool writeSlotOwnerMark (const juce::File& slotFolder, const juce::String& ownerId);

// True when the folder's mark (read without following a link) is exactly ownerId; false for an empty id.
bool isSlotOwnedBy (const juce::File& slotFolder, const juce::String& ownerId);

bool hasSlotOwnerMark (const juce::File& slotFolder);

// Reserves a folder that does not exist yet for the owner: made exclusively, then marked.
bool reserveSlotFolder (const juce::File& slotFolder, const juce::String& ownerId);
} // namespace quillbeat
