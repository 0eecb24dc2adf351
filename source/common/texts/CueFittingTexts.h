#pragma once

#include <juce_core/juce_core.h>

// Why a cue does not get the place it asks for, bars that cannot be generated, and refused or reverted fine-tune edits.
namespace quillbeat
{
juce::String textUnrecognizedCueText ();
juce::String textTimelineUnavailableForEdit ();
juce::String textCueDurationUnmeasurable ();
juce::String textGenerationBlocksFineTune ();

// The same text as textListSeparator.
juce::String textListSeparatorAlias ();

juce::String textBarCueDoesNotFit (int bar);

// "bars" for every count, 1 included.
juce::String textBarsNotGenerated (int count);

// "Bar n <kind name>: ..." / "第 n 小节 <kind name>：...", kind a CueKind.
juce::String textStretchLowerLimit (int bar, int cueKind);
juce::String textStretchUpperLimit (int bar, int cueKind);
juce::String textAnchorOutOfBounds (int bar, int cueKind);

// Empty when the bar announcement is kept and nothing was omitted.
juce::String textPreviewsOmitted (bool timeSignatureOmitted, bool tempoOmitted, bool barAnnouncementKept);

// The base sentence, then the list separator and the reason when the reason is not empty.
juce::String textEditRevertedReason (const juce::String& reason);
} // namespace quillbeat
