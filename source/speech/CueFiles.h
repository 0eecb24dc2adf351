#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <set>

// Where rendered cue tracks live: numbered cue slots in the user's documents folder, and the
// names of the copies made when the user drags a rendered track into the host.
namespace quillbeat
{
inline constexpr const char* kCueExportFolderName = "Quillbeat";
// The misspelt prefixes are the product's own and existing users' folders carry them.
inline constexpr const char* kCueSlotFolderPrefix = "Quillbeaet_Cue_";
inline constexpr const char* kCueSlotWavPrefix = "Quillbeaet_cue_";
inline constexpr const char* kCueRenderPrefix = ".render-";
inline constexpr int kCueRenderTokenLength = 32;

juce::File cueExportRoot ();
// Makes the root and its parents; true when it is a folder afterwards. Safe while other threads or
// processes make the same folders.
bool makeCueExportRoot ();
juce::File cueSlotFolder (juce::int32 slot);
juce::File cueSlotWavPath (juce::int32 slot);

// The number after the last "_" when only digits follow it, else 0.
juce::int32 parseTrailingNumber (const juce::String& name);

void collectUsedCueSlots (const juce::File& folder, std::set<juce::int32>& used);

// Picks the smallest free slot and reserves it by creating its folder, so that two instances
// scanning at once cannot both take the same number.
juce::int32 nextFreeCueSlot ();

// The saved output path is used only when it is one of our cue outputs; a path from a
// crafted project that points elsewhere counts as no output.
juce::File resolveOutputWavPath (juce::int32 slot, const juce::File& path);

juce::int32 cueSlotFromWavPath (const juce::File& path);

// The name of the file a generation pass renders into beside the slot's WAV: ".render-", 32 lowercase
// hexadecimal digits and ".wav".
bool isCueRenderFileName (const juce::String& name);

// The resolved location of a cue output (a slot WAV or a per-render file inside a slot
// folder of the export root), or nullopt for any other path.
std::optional<juce::File> confinedCueOutput (const juce::File& path);

void deleteCueSlotFolder (juce::int32 slot);
void deleteCueOutputs (juce::int32 slot, const juce::File& outputWav);

// Drag copies go to a folder of this user's own (never a temporary folder shared by all users).
juce::File dragExportFolder ();
juce::File makeDragExportPath (const juce::File& source, const juce::String& suffix);

// Creates the drag folder with owner-only rights; false when it is missing, not a directory
// of its own, or a symbolic link.
bool prepareDragExportFolder ();

// Replaces target (inside the drag folder) with a copy of source, never writing through a
// symbolic link.
bool writeDragCopy (const juce::File& source, const juce::File& target);
} // namespace quillbeat
