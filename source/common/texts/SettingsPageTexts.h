#pragma once

#include <juce_core/juce_core.h>

// Texts of the settings page: headings, the voice table, the cue preview table, version and sample-rate lines, and
// voice names.
namespace quillbeat
{
juce::String textSystemHeading ();
juce::String textVoicePackHeading ();
juce::String textIntegerReading ();
juce::String textDebugLog ();
juce::String textVoiceNameColumn ();
juce::String textStatusColumn ();
juce::String textInstalled ();
juce::String textNotInstalled ();
juce::String textCurrent ();
juce::String textSelected ();
juce::String textClickAStatusCellTo ();
juce::String textBarUnit ();
juce::String textRecorded ();
juce::String textCueText ();
juce::String textNoPreviewData ();

// Used by the settings page: the System section title, the voice-pack column and the licence link.
juce::String textSystemLanguage ();
juce::String textVoicePackColumn ();
juce::String textViewLicenseAgreement ();
// "All Rights Reserved." in both languages: the footer line has no Chinese text of its own.
juce::String textAllRightsReserved ();

// "Version: " / "版本：", the version unchanged, then textBuildSuffix.
juce::String textVersionLine (const juce::String& version);

// " (Build 56)" in both languages.
juce::String textBuildSuffix ();

// The rate truncated toward zero to whole hertz.
juce::String textSampleRateLine (double rate);

// voice a SpeechVoicePack: 1 female, 2 beta male, 3 beta female, any other value the male voice.
juce::String textVoiceDisplayName (int voice);
juce::String textVoiceMale ();
juce::String textVoiceFemale ();
juce::String textVoiceMaleBeta ();
juce::String textVoiceFemaleBeta ();
} // namespace quillbeat
