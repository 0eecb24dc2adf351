/*
 * Picks the status line for a session state. Most states have one fixed text; Recorded has
 * several, so recordedHint recognises the earlier one by keywords in the current text and returns
 * its counterpart from the UI texts.
 */
#include "processor/WorkflowHint.h"

#include "common/EngineMessageTranslation.h"
#include "common/UiTexts.h"

#include <initializer_list>

namespace quillbeat
{
namespace
{
bool containsAny (const juce::String& text, std::initializer_list<const char*> phrases)
{
    // The phrases include Chinese text, and juce::String needs fromUTF8 to decode it correctly.
    for (const auto* phrase : phrases)
        if (text.contains (juce::String::fromUTF8 (phrase)))
            return true;
    return false;
}

// The order decides when several keywords occur: a rate mismatch beats them all, and a text with
// both "MIDI" and "Loaded" counts as an import. Without a match the advice to generate cues is
// returned.
juce::String recordedHint (bool rateMismatch, const juce::String& currentText)
{
    if (rateMismatch)
        return textSampleRateDiffers ();
    if (containsAny (currentText,
                     {"Generate Speech", "Generate Cues", "Settings updated", "生成语音", "生成报号", "设置已更新"}))
        return textSettingsUpdated ();
    if (containsAny (currentText, {"MIDI", "导入"}))
        return textTimelineImportedFromMidi ();
    if (containsAny (currentText, {"Loaded", "加载"}))
        return textLoadedRecordingData ();
    return textClickGenerateCues ();
}
} // namespace

juce::String workflowHintFor (SessionState state, bool rateMismatch, const juce::String& currentText)
{
    switch (state)
    {
    case SessionState::Idle:
        return textExportMidiAdvice ();
    case SessionState::RecordingArmed:
        return textPlayAdvice ();
    case SessionState::RecordingActive:
        return textRecording ();
    case SessionState::Recorded:
        return recordedHint (rateMismatch, currentText);
    case SessionState::Generating:
        return textGeneratingSpeech ();
    case SessionState::Ready:
        return textGenerationCompletePressPlay ();
    case SessionState::Error:
        return translateEngineMessage (currentText);
    }
    // Reached only by a value outside the enumeration.
    return currentText;
}
} // namespace quillbeat
