#pragma once

#include <juce_core/juce_core.h>

// Texts of the editor's tabs, captions, transport button, status words and Work-page tooltips.
namespace quillbeat
{
juce::String textWorkTab ();
juce::String textSettingsTab ();
juce::String textBarCaption ();
juce::String textTempoCaption ();
juce::String textReadingCaption ();
juce::String textTacticalMode ();
juce::String textCustom ();
juce::String textCustomEndBar ();
juce::String textBarPrefix ();
juce::String textMutedSuffix ();
juce::String textPlay ();
juce::String textPause ();
juce::String textPlaying ();
juce::String textRecording ();
juce::String textNotRecorded ();
juce::String textReady ();
juce::String textNotReady ();
juce::String textPleasePlay ();
juce::String textAlreadyAtProjectStart ();
juce::String textGenerateCues ();
juce::String textMutePreview ();
juce::String textImport ();
juce::String textHide ();
juce::String textUiLanguageTooltip ();
juce::String textMetronomeTooltip ();
juce::String textRateLadderTooltip ();
juce::String textFineTuneNeedsTimeline ();

// "" in English, "小节" in Chinese: framed with textBarPrefix around a bar number.
juce::String textBarSuffix ();

// The menu text of a speaking-rate rung, clamped to 0..5.
juce::String textRateRungMenuItem (int rung);

// The captions of the flagged cue kinds (bar, time signature, tempo) joined with "  |  ".
juce::String textCueKindCaptions (bool bar, bool timeSignature, bool tempo);
} // namespace quillbeat
