#pragma once
// The phrases of the rendered songs' cues spoken by the pack's synthesiser directly: what the voice itself
// is understood at, before the layout assembles and stretches it.
#include "support/HeardSongs.h"

#include <vector>

namespace quillbeat::testing
{

// Every phrase that the songs' cues say in the reading, spoken unstretched by the synthesiser of the voice
// ("male" or "female"), its words apart, and appended to phrases with what the recogniser heard.
// Empty, or what failed.
juce::String hearSynthesisedPhrases (const juce::String& voice, BarReadingMode reading, std::vector<HeardCue>& phrases);

} // namespace quillbeat::testing
