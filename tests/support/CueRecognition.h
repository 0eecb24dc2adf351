#pragma once

// Spoken cues heard by a speech recogniser nobody here wrote: PocketSphinx with its US English model,
// run as its own program (tests/support/recognise_cues.py) on 16 kHz cuts of the audio.
#include "timeline/CueEvent.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace quillbeat::testing
{
inline constexpr double kRecogniserRate = 16000.0;

// Low-passes below the recogniser's band and resamples to 16 kHz (a windowed sinc, so nothing above
// 8 kHz folds into what the recogniser hears).
std::vector<float> resampleForRecogniser (const float* samples, int count, double rate);

// The grammar of everything an English cue can say in one reading: a bar number of up to four digit
// words, a meter of two numbers and "time", or a tempo word.
juce::String englishCueGrammar (BarReadingMode reading);

// The words an English cue says: a bar number digit by digit in the reading's words, a preview as its text.
juce::StringArray englishCueWords (CueKind kind, int bar, const juce::String& text, BarReadingMode reading);

// What the recogniser heard in each cue, in order; nothing, with error set, when it could not run.
std::optional<std::vector<juce::StringArray>> recogniseCues (const std::vector<std::vector<float>>& cues,
                                                             const juce::String& grammar, const juce::File& folder,
                                                             juce::String& error);

// Substitutions, deletions and insertions that turn the expected words into the heard ones.
int wordErrors (const juce::StringArray& expected, const juce::StringArray& heard);

// Word accuracy over many cues: 1 - errors / words.
struct WordTally
{
    int words = 0;
    int errors = 0;
    void add (const juce::StringArray& expected, const juce::StringArray& heard)
    {
        words += expected.size ();
        errors += wordErrors (expected, heard);
    }
    double percent () const { return words > 0 ? 100.0 * (1.0 - static_cast<double> (errors) / words) : 100.0; }
};
} // namespace quillbeat::testing
