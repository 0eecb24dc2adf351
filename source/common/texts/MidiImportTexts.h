#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Texts around importing a timeline from a Standard MIDI file: notices, import diagnostics and status lines.
namespace quillbeat
{
juce::String textMidiImportAdvice ();
juce::String textDontShowAgain ();
juce::String textReplaceTimelinePrompt ();
juce::String textReplaceRecordingData ();
juce::String textMidiMayBeIncompatible ();
juce::String textIssuesFound ();
juce::String textImportAnyway ();
juce::String textMIDIFileNotFound ();
juce::String textCannotReadMIDIFile ();
juce::String textMIDIFileNotRegular ();
juce::String textMIDIFileIsEmpty ();
juce::String textInvalidMIDIFileFormat ();
juce::String textMIDIWithSMPTETimecodeFormat ();
juce::String textProjectSampleRateIsInvalid ();
juce::String textCannotDeriveBarsFromMIDI ();
juce::String textFewerThan2PositiveBars ();
juce::String textImportedTimelineInvalid ();
juce::String textNoTempoEventsDefaultedTo ();
juce::String textNoTimeSignatureEventsDefaulted ();
juce::String textTimeSignatureChangesAreNot ();
juce::String textOnlyStartTempoMeterBut ();
juce::String textNo11MarkerBar ();
// An event the import could not use, named by the bar that holds it and what it said.
juce::String textMidiTempoIgnored (int bar, std::int64_t microsPerQuarter, int maxBpm);
juce::String textMidiMeterIgnored (int bar, const juce::String& meter);
juce::String textTimelineImportedFromMidi ();
juce::String textExportMidiAdvice ();
juce::String textSpeechGeneratingTryLater ();
juce::String textSampleRateDiffers ();
juce::String textProjectOrRateChanged ();
} // namespace quillbeat
