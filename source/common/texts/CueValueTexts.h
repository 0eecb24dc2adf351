#pragma once

#include <juce_core/juce_core.h>

// Short texts for values of the cue plan and the fine-tune overrides: cue kinds, rate rungs, stretch sources, grid
// values, ratios, positions and selection summaries.
namespace quillbeat
{
juce::String textListSeparator ();

// kind a CueKind: 1 time signature, 2 tempo, any other value the bar cue.
juce::String textCueKindName (int kind);

// The rung's note value (English) or speed word (Chinese), rung clamped to 0..5.
juce::String textRateRungShort (int rung);

// source a CueStretchSource: 1 rate, 2 endpoint, 3 auto, any other value follow.
juce::String textRateSourceName (int source);

// The name of a fine-tune grid value in cells per whole note; unknown values as their digits.
juce::String textGridValueName (int cells);

// The ratio with two decimals and "x" / "×".
juce::String textTimesSign (double ratio);

// The beats with two decimals and " beats" / " 拍".
juce::String textBeatsSuffix (double beats);

// beat + "." + two digits of hundredths of the 960-tick beat (ties to even, clamped to 0..99);
// the same in both languages.
juce::String formatBeatPosition (int beat, int ticks);

juce::String textBarNumberFineTune (int bar);
juce::String textAppliedSkippedSummary (int applied, int skipped);

// The summary of the current cue-block selection.
juce::String textCuesSelectedSummary (int count, int kind, bool sameKind, int bar);
} // namespace quillbeat
