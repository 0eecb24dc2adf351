// The project's cue slot: the numbered folder its output lives in, reserved and marked as this instance's.
// Only a slot marked as ours is ever written or deleted; the slot a saved project named is played, never
// written, since a copy of that project carries the same mark.
#include "processor/QuillbeatAudioProcessor.h"

#include "processor/BackgroundFileRelease.h"
#include "processor/CueSlotOwnerMark.h"
#include "speech/CueFiles.h"

namespace quillbeat
{
bool QuillbeatAudioProcessor::isCueSlotOurs (int slot) const
{
    return slot > 0 && isSlotOwnedBy (cueSlotFolder (slot), cueSlotOwnerId);
}

bool QuillbeatAudioProcessor::isCueSlotPlayable (int slot) const
{
    if (isCueSlotOurs (slot))
        return true;
    if (slot <= 0 || slot != loadedCueSlotId)
        return false;
    const auto folder = cueSlotFolder (slot);
    if (loadedCueSlotOwnerId.isEmpty ())
        return folder.isDirectory () && !hasSlotOwnerMark (folder);
    return isSlotOwnedBy (folder, loadedCueSlotOwnerId);
}

int QuillbeatAudioProcessor::ensureCueSlot ()
{
    const juce::ScopedLock sl (stateLock);
    if (cueSlotId > 0 && !isCueSlotOurs (cueSlotId))
    {
        // A folder that is gone is nobody's and can be taken back; one marked by another project cannot.
        makeCueExportRoot ();
        if (!reserveSlotFolder (cueSlotFolder (cueSlotId), cueSlotOwnerId))
            cueSlotId = 0;
    }
    if (cueSlotId < 1)
    {
        cueSlotId = nextFreeCueSlot ();
        writeSlotOwnerMark (cueSlotFolder (cueSlotId), cueSlotOwnerId);
    }
    return cueSlotId;
}

juce::File QuillbeatAudioProcessor::slotOutputWavPath ()
{
    const juce::ScopedLock sl (stateLock);
    const auto path = cueSlotWavPath (ensureCueSlot ());
    path.getParentDirectory ().createDirectory ();
    return path;
}

void QuillbeatAudioProcessor::restoreCueSlot (int slot, const juce::String& savedOwnerId)
{
    const juce::ScopedLock sl (stateLock);
    cueSlotId = juce::jmax (0, slot);
    // The mark becomes this instance's only when the slot was one it rendered into itself (a state it
    // saved and takes back); any other stays the loaded project's.
    loadedCueSlotId = isCueSlotOurs (cueSlotId) ? 0 : cueSlotId;
    loadedCueSlotOwnerId = loadedCueSlotId > 0 ? savedOwnerId : juce::String ();
}

juce::String QuillbeatAudioProcessor::savedCueSlotOwnerId () const
{
    return cueSlotId > 0 && cueSlotId == loadedCueSlotId ? loadedCueSlotOwnerId : cueSlotOwnerId;
}

// Deletes only what this project wrote: its own slot folder's files, or an output inside its own slot.
void QuillbeatAudioProcessor::deleteOwnCueOutputs (int slot, const juce::String& outputPath)
{
    const juce::File output (outputPath.isNotEmpty () ? juce::File (outputPath) : juce::File ());
    const auto outputSlot = outputPath.isNotEmpty () ? cueSlotFromWavPath (output) : 0;
    const bool slotOurs = isCueSlotOurs (slot);
    const bool outputOurs = outputSlot > 0 && isCueSlotOurs (outputSlot);
    if (!slotOurs && !outputOurs)
        return;
    BackgroundFileRelease release;
    if (slotOurs)
        release.holdFilesIn (cueSlotFolder (slot));
    if (outputOurs)
        release.hold (output);
    deleteCueOutputs (slotOurs ? slot : 0, outputOurs ? output : juce::File ());
}
} // namespace quillbeat
