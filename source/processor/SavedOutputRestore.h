#pragma once

// Which cue output a loaded project takes back. A saved state decides what later invalidation and Clear
// delete, so only a cue output of the export root's slot layout, in a slot this project owns, counts.

#include "processor/ProjectStateJson.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace quillbeat
{

// True when the slot folder (resolved, inside the cue export root) carries this project's owner mark.
using CueSlotOwnerCheck = std::function<bool (const juce::File& slotFolder)>;

// The resolved cue output that path names (a slot WAV or a render file of its slot, in the layout and
// confinement of the cue export root, with ".." and symbolic links resolved), when its slot folder is
// this project's; otherwise nothing.
std::optional<juce::File> confineRestoredOutput (const juce::File& path, const CueSlotOwnerCheck& isOwnSlot);

// The slot, when its folder lies in the cue export root and is this project's; otherwise 0.
std::int32_t confineRestoredSlot (std::int32_t slot, const CueSlotOwnerCheck& isOwnSlot);

struct RestoredOutput
{
    bool restored = false; // false: the state's output is not taken back, slot and path stay empty
    std::int32_t cueSlotId = 0;
    juce::File outputPath; // may name a file that is missing now; the background load finds out
    std::int32_t outputMaxProjectBar = 0;
};

// The saved output is taken back when the state brought a valid recording and its saved bar covers the
// range (0, or at least the timeline's last bar or the custom end bar); the slot and path are then
// confined as above, a path outside counting as no output and a foreign slot as no slot.
RestoredOutput chooseRestoredOutput (const SavedProjectState& state, const CueSlotOwnerCheck& isOwnSlot);

} // namespace quillbeat
