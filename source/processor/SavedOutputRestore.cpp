/*
 * Decides which slot and file of a saved project become its current cue output again.
 * chooseRestoredOutput first checks that the saved output covers the bar range, then passes path
 * and slot through the same confinement and ownership test, and finally picks the file to name.
 * Nothing is loaded or deleted here.
 */
#include "processor/SavedOutputRestore.h"

#include "speech/CueFiles.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
namespace
{
// Calling an empty std::function throws, so a missing check is tested first and means that no slot
// is owned.
bool isOwn (const CueSlotOwnerCheck& isOwnSlot, const juce::File& slotFolder)
{
    return isOwnSlot != nullptr && isOwnSlot (slotFolder);
}

// The last bar the saved output has to reach: the custom end when it lies inside the timeline.
std::int32_t rangeEnd (const BarCueSettings& bars, std::int32_t totalBars)
{
    // With 50 bars in total, a custom end of 30 gives 30, while 80 or 0 falls back to 50.
    return bars.useCustomEndBar && bars.customEndBar >= 1 && bars.customEndBar <= totalBars ? bars.customEndBar
                                                                                            : totalBars;
}

bool savedOutputCoversRange (const SavedProjectState& state)
{
    if (!state.recording || !isTimelineValid (*state.recording))
        return false;
    // 0 passes for any range and a negative bar never does. With a range end of 50, a saved bar of
    // 49 is refused.
    const auto saved = state.outputMaxProjectBar;
    return saved == 0 || (saved > 0 && saved >= rangeEnd (state.render.barCues, state.recording->totalBars));
}

std::optional<juce::File> confinedSavedPath (const juce::String& text, const CueSlotOwnerCheck& isOwnSlot)
{
    // A relative text names no file of ours (and juce::File takes only absolute paths).
    if (text.isEmpty () || !juce::File::isAbsolutePath (text))
        return std::nullopt;
    return confineRestoredOutput (juce::File (text), isOwnSlot);
}
} // namespace

std::optional<juce::File> confineRestoredOutput (const juce::File& path, const CueSlotOwnerCheck& isOwnSlot)
{
    // Ownership is asked of the resolved path's folder, so ".." or a link cannot borrow another
    // slot's owner mark.
    const auto confined = confinedCueOutput (path);
    if (!confined || !isOwn (isOwnSlot, confined->getParentDirectory ()))
        return std::nullopt;
    return confined;
}

std::int32_t confineRestoredSlot (std::int32_t slot, const CueSlotOwnerCheck& isOwnSlot)
{
    if (slot <= 0)
        return 0;
    return confineRestoredOutput (cueSlotWavPath (slot), isOwnSlot) ? slot : 0;
}

RestoredOutput chooseRestoredOutput (const SavedProjectState& state, const CueSlotOwnerCheck& isOwnSlot)
{
    RestoredOutput out;
    if (!savedOutputCoversRange (state))
        return out;
    out.restored = true;

    const auto path = confinedSavedPath (state.outputWav, isOwnSlot);
    auto slot = confineRestoredSlot (state.cueSlotId, isOwnSlot);
    // The path has already passed the ownership check, so its slot number can stand in for a
    // missing or refused one.
    if (slot == 0 && path)
        slot = cueSlotFromWavPath (*path);
    out.cueSlotId = slot;

    // An existing file wins, then the slot's own WAV, and last a confined path whose file is
    // missing.
    if (path && path->existsAsFile ())
        out.outputPath = *path;
    else if (slot > 0)
        out.outputPath = cueSlotWavPath (slot);
    else if (path)
        out.outputPath = *path;
    if (out.outputPath != juce::File ())
        out.outputMaxProjectBar = state.outputMaxProjectBar;
    return out;
}

} // namespace quillbeat
