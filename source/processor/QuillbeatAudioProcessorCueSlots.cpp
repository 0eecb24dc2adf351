// The project's cue slot: the numbered folder its output lives in, reserved and marked as this project's, and
// only ever written, deleted or played when the mark says it is ours.
#include "processor/QuillbeatAudioProcessor.h"

#include "processor/CueSlotOwnerMark.h"
#include "speech/CueFiles.h"

namespace quillbeat
{

bool QuillbeatAudioProcessor::isCueSlotOurs (int slot) const
{
    return slot > 0 && isSlotOwnedBy (cueSlotFolder (slot), cueSlotOwnerId);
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
    if (savedOwnerId.isNotEmpty ())
        cueSlotOwnerId = savedOwnerId;
    else if (cueSlotId > 0 && !hasSlotOwnerMark (cueSlotFolder (cueSlotId)))
        writeSlotOwnerMark (cueSlotFolder (cueSlotId), cueSlotOwnerId); // a project saved before the marks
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
    deleteCueOutputs (slotOurs ? slot : 0, outputOurs ? output : juce::File ());
}
} // namespace quillbeat
