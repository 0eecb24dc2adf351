#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quillbeat::speechpack
{

// Raises the quiet parts of a recording towards its loud ones, by at most maxLiftDb: an upward compressor
// (3:1 below 20 dB under the clip's peak) on a peak envelope that rises at once and falls over 20 ms, so a
// consonant is lifted as a whole and a vowel not at all. Sound 60 dB or more under the peak is lifted less,
// decibel for decibel, so silence stays silence. Short, weak consonants otherwise drown in the vowels
// around them once a cue is compressed to its slot, and weak word ends fall under the product's tail trim.
// A lift of 0 (or less) leaves the clip as it is. First channel only.
void liftWeakSounds (juce::AudioBuffer<float>& clip, double sampleRate, double maxLiftDb);

} // namespace quillbeat::speechpack
