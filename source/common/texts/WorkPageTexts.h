#pragma once

#include <juce_core/juce_core.h>

// Texts of the Work page and the editor's messages: captions, bar readouts, the cue-language indicator, the waveform
// area and MIDI import notices.
namespace quillbeat
{
juce::String textFineTuneTab ();
juce::String textStandardMode ();
juce::String textCustomStartBar ();
juce::String textBarPrefixEnd ();
juce::String textClear ();
juce::String textTimeSigCaption ();
juce::String textStopped ();
juce::String textCurrentBarNotRecorded ();
juce::String textAutoPerBar ();
juce::String textChineseName ();
juce::String textNoWaveform ();
juce::String textLoadingWaveform ();
juce::String textWaveformDragHint ();
juce::String textReleaseToImportMIDI ();
juce::String textTempoAndTimeSignatureWill ();
juce::String textMidiImportNoticeTitle ();
juce::String textContinueImport ();
juce::String textMidiMayBeIncompatibleTitle ();
juce::String textDetails ();
juce::String textCancel ();
juce::String textMidiImportTitle ();
juce::String textExportMidiMenuAdvice ();
juce::String textSomeBarsNotGenerated ();
juce::String textDismiss ();

// "" in English, "小节" in Chinese: the texts after the start-bar and end-bar fields.
juce::String textBarSuffixStart ();
juce::String textBarSuffixEnd ();

// "Quillbeat" and "English" in both languages.
juce::String productNameLatin ();
juce::String textEnglishName ();

// "Bar " + bar / "第 " + bar + " 小节", the bar text inserted unchanged.
juce::String textBarNumber (const juce::String& bar);
juce::String textBarLabel (int bar);
juce::String textProjectBar (int bar);

// language an AnnouncementLanguage: "EN" for 1, else "CN" / "中文".
juce::String textLanguageBadge (int language);
} // namespace quillbeat
