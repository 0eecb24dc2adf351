#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The loudness of a stretched cue. The phase vocoder normalises by the window power while its overlapping
// frames partly cancel, so a cue comes out quieter the more it is stretched (several dB at a ratio of 2);
// bringing it back to the level of its unstretched clip keeps neighbouring bars equally loud.
namespace quillbeat
{
// Scales the first channel so that its active level (activeRms, the measure the clip assembly matches
// levels by) equals sourceLevel, within 12 dB either way and never past full scale. A silent clip or
// source level leaves it as it is.
void restoreStretchedLevel (juce::AudioBuffer<float>& stretched, float sourceLevel, double sampleRate);
} // namespace quillbeat
