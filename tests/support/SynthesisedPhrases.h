#pragma once
// Cue phrases spoken by the pack's synthesiser directly: what the voice itself is understood at, before the
// layout assembles and stretches it.
#include "support/HeardSongs.h"

#include <vector>

namespace quillbeat::testing
{

// Speaks each phrase's expected words with the synthesiser of the voice ("male" or "female") directly,
// unstretched and with its words apart, and puts what the recogniser heard in that in place of what it
// heard on the track. Empty, or what failed.
juce::String hearSpokenDirectly (const juce::String& voice, BarReadingMode reading, std::vector<HeardCue>& phrases);

} // namespace quillbeat::testing
