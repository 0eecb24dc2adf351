/*
 * Declares getters that take nothing and return a juce::String by value, so a caller owns its copy
 * and may keep it. That copy does not follow a later language change; calling the getter again
 * does.
 */
#pragma once

#include <juce_core/juce_core.h>

// Fixed texts of the fine-tune page: captions, hints, the cue-block menu, bar lanes and the reset-all confirmation.
namespace quillbeat
{
juce::String textPosition ();
juce::String textDuration ();
juce::String textStretch ();
juce::String textRateLabel ();
juce::String textMuteLabel ();
juce::String textText ();
juce::String textEmptyRestoresDefault ();
juce::String textGrid ();
juce::String textAuto ();
juce::String textGoToBar ();
// Button caption, worded like textResetAll but stored separately, so a change to one has to be
// repeated in the other if they are to match.
juce::String textResetAllButton ();
juce::String textRestoreAutomaticPlacementAndRate ();
juce::String textFollowBar ();
juce::String textNoCuesYetGenerateOnce ();
juce::String textLoading ();
juce::String textCueBlockHint ();
juce::String textFineTuneSelectionHint ();
juce::String textCueTextNumberHint ();
juce::String textMixed ();
juce::String textCueRate ();
juce::String textMuteMenuItem ();
juce::String textUnmute ();
juce::String textEditText ();
juce::String textResetThisCue ();
juce::String textRateHeader ();
juce::String textEdited ();
juce::String textFollowGlobal ();
juce::String textReset ();
juce::String textAuditionThisBar ();
juce::String textStopAudition ();
juce::String textResetAll ();
juce::String textClearEveryFineTuneOverride ();
} // namespace quillbeat
