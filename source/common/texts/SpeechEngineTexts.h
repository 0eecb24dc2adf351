#pragma once

#include <juce_core/juce_core.h>

// Failure texts of the speech engine: speech pack, manifest and asset library, cue synthesis and the output WAV.
namespace quillbeat
{
juce::String textCannotReadSpeechPack ();
juce::String textSpeechPackCorrupt ();
juce::String textManifestEmpty ();
juce::String textManifestNoAudioEntries ();
juce::String textSpeechManifestInvalid ();
juce::String textSpeechLibraryNotLoaded ();
juce::String textSpeechLibraryNotReady ();
juce::String textInvalidTimeline ();
juce::String textCannotCreateOutputFile ();
juce::String textCannotCreateAudioWriter ();
juce::String textOutputFileIncomplete ();

// Texts with a detail append it unchanged after the fixed prefix.
juce::String textSpeechPackNotFound (const juce::String& path);
juce::String textSpeechPackVersionUnsupported (int version);
juce::String textSpeechPackDecodeFailed (const juce::String& detail);
juce::String textSpeechPackMissingData (const juce::String& detail);
juce::String textManifestNotFound (const juce::String& path);
juce::String textReleasePackMissingVoice (const juce::String& subPackName);
juce::String textMissingSpeechFile (const juce::String& path);
juce::String textCannotRead (const juce::String& path);
juce::String textMissingSpeechAsset (const juce::String& key);
juce::String textCannotSynthesizeCue (const juce::String& detail);
juce::String textInvalidAnnouncementAtBar (int bar);
juce::String textGenerationIncomplete (int count);
} // namespace quillbeat
