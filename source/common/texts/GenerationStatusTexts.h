#pragma once

#include <juce_core/juce_core.h>

// Status lines of recording and generation, the issue feedback flow, and the build number.
namespace quillbeat
{
juce::String textGeneratingSpeech ();
juce::String textGenerationCompletePressPlay ();
juce::String textPlayAdvice ();
juce::String textClickGenerateCues ();
juce::String textSettingsUpdated ();
juce::String textRecordingFailed ();
juce::String textSpeechGenerationFailed ();
juce::String textLoadedRecordingData ();
juce::String textIssueFeedbackTitle ();
juce::String textCannotWriteLog ();

// The fixed sentence, a line break, then the path of the local copy.
juce::String textMailClientOpened (const juce::String& localCopyPath);

// The fixed sentence ending in a blank, then the support address.
juce::String textCannotOpenMailClient (const juce::String& supportAddress);

// "56" in both languages.
juce::String buildNumber ();
} // namespace quillbeat
