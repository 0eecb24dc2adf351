/*
 * Supplies the wording around a MIDI import, from the advice and replace prompts through failure
 * reasons and warnings to the final status. Most getters pick between two fixed literals. The two
 * messages about ignored events build a sentence around the caller's values, branching on
 * isEnglishUi because the values sit in the middle and the word order differs by language. Nothing
 * here inspects a file or checks a value; the importer decides which text applies.
 */
#include "common/texts/MidiImportTexts.h"

#include "common/UiLanguage.h"
#include "common/texts/TextLiterals.h"

namespace quillbeat
{
// The text says that reading is already under way and that import waits for consent. It therefore
// fits a dialog shown after the background read has started and before the timeline is touched.
juce::String textMidiImportAdvice ()
{
    return pickUiText ("建议优先在工程「导出设置」中完整导出工程 MIDI。直接拖动时间轴上的 MIDI "
                       "可能导致报号不准。\n\n文件已在后台读取，确认后将开始导入并生成报号。",
                       "For best results, export project MIDI from your DAW's export settings first. Dragging timeline "
                       "MIDI may produce inaccurate cues.\n\nThe file is being read in the background; confirm to "
                       "start import and cue generation.");
}

juce::String textDontShowAgain ()
{
    return pickUiText ("下次导入不再提示", "Don't show again on import");
}

juce::String textReplaceTimelinePrompt ()
{
    return pickUiText ("当前已有时间轴数据。导入 MIDI 将替换现有数据并重新生成报号。确定继续？",
                       "Timeline data already exists. Importing MIDI will replace it and regenerate cues. Continue?");
}

juce::String textReplaceRecordingData ()
{
    return pickUiText ("替换录制数据", "Replace Recording Data");
}

juce::String textMidiMayBeIncompatible ()
{
    return pickUiText ("MIDI 可能不兼容，请改用 DAW「导出 MIDI」含 tempo/拍号轨的文件，否则报号会与工程错位。",
                       "This MIDI may be incompatible. Export project MIDI from your DAW with tempo and time-signature "
                       "tracks, or cues will drift from the project.");
}

juce::String textIssuesFound ()
{
    return pickUiText ("检测到的问题：", "Issues found:");
}

juce::String textImportAnyway ()
{
    return pickUiText ("仍要导入", "Import Anyway");
}

juce::String textMIDIFileNotFound ()
{
    return pickUiText ("找不到 MIDI 文件", "MIDI file not found");
}

juce::String textCannotReadMIDIFile ()
{
    return pickUiText ("无法读取 MIDI 文件", "Cannot read MIDI file");
}

juce::String textMIDIFileNotRegular ()
{
    return pickUiText ("MIDI 文件必须是普通文件，不能是设备或管道",
                       "MIDI file must be a regular file, not a device or pipe");
}

juce::String textMIDIFileIsEmpty ()
{
    return pickUiText ("MIDI 文件为空", "MIDI file is empty");
}

juce::String textInvalidMIDIFileFormat ()
{
    return pickUiText ("MIDI 文件格式无效", "Invalid MIDI file format");
}

juce::String textMIDIWithSMPTETimecodeFormat ()
{
    return pickUiText ("暂不支持 SMPTE 时间码格式的 MIDI", "MIDI with SMPTE timecode format is not supported yet");
}

juce::String textProjectSampleRateIsInvalid ()
{
    return pickUiText ("工程采样率无效", "Project sample rate is invalid");
}

juce::String textCannotDeriveBarsFromMIDI ()
{
    return pickUiText ("无法从 MIDI 推导小节", "Cannot derive bars from MIDI");
}

// The minimum of 2 is part of the literal, so it has to be kept equal to the limit the importer
// applies.
juce::String textFewerThan2PositiveBars ()
{
    return pickUiText ("解析到的正小节少于 2", "Fewer than 2 positive bars derived");
}

juce::String textImportedTimelineInvalid ()
{
    return pickUiText ("导入的时间轴无效", "Imported timeline is invalid");
}

// The 120 BPM is spelled in the text rather than passed in, as is the 4/4 of
// textNoTimeSignatureEventsDefaulted. Changing an import default means changing its message too.
juce::String textNoTempoEventsDefaultedTo ()
{
    return pickUiText ("未检测到速度（tempo）事件，已默认 120 BPM", "No tempo events; defaulted to 120 BPM");
}

juce::String textNoTimeSignatureEventsDefaulted ()
{
    return pickUiText ("未检测到拍号事件，已默认 4/4", "No time-signature events; defaulted to 4/4");
}

// Meant for a meter change inside a bar: under 4/4, a change after six quarter notes lands halfway
// through the second bar instead of on its start or end.
juce::String textTimeSignatureChangesAreNot ()
{
    return pickUiText ("拍号变化未落在前一拍号的小节线上",
                       "Time-signature changes are not on previous-meter downbeats");
}

juce::String textOnlyStartTempoMeterBut ()
{
    return pickUiText ("仅有开头拍号/速度，但下拍间距与网格不一致（疑似只导出了 Click / 单轨）",
                       "Only start tempo/meter, but note downbeats disagree (likely Click/region-only export)");
}

juce::String textNo11MarkerBar ()
{
    return pickUiText ("未找到「1.1」标记；第 1 小节起点可能是前置区 / pickup",
                       "No \"1.1\" marker; bar 1 may be pickup/pre-roll");
}

// Names the bar, the raw tempo value and the limit it broke. With bar 3, 50000 microseconds and a
// limit of 999, the English text reads "Bar 3: a tempo of 50000 microseconds per quarter note
// (faster than 999 BPM)"; 60,000,000 / 50000 is 1200 BPM. The comparison is the caller's job,
// since the values are printed unchecked.
juce::String textMidiTempoIgnored (int bar, std::int64_t microsPerQuarter, int maxBpm)
{
    using textliterals::utf8;
    const juce::String number (bar);
    // std::int64_t and juce::int64 may be different types of equal width, depending on the
    // platform; the cast selects the juce::int64 constructor.
    const juce::String micros (static_cast<juce::int64> (microsPerQuarter));
    const juce::String bpm (maxBpm);
    // Wrapping the opening literal in utf8 makes it a juce::String from the start. Left bare, it
    // would pass through the const char* constructor, which reads ASCII and would spoil the
    // Chinese text.
    if (isEnglishUi ())
        return utf8 ("Bar ") + number + ": a tempo of " + micros + " microseconds per quarter note (faster than " +
               bpm + " BPM) cannot be used; the tempo event was ignored";
    return utf8 ("第 ") + number + " 小节：速度事件为每四分音符 " + micros + " 微秒（快于 " + bpm +
           " BPM），无法使用，已忽略";
}

// The meter arrives as finished text and is inserted unchanged, so even an impossible one can be
// shown: bar 5 with "0/4" gives "Bar 5: 0/4 is not a valid time signature".
juce::String textMidiMeterIgnored (int bar, const juce::String& meter)
{
    using textliterals::utf8;
    const juce::String number (bar);
    if (isEnglishUi ())
        return utf8 ("Bar ") + number + ": " + meter +
               " is not a valid time signature; the time-signature event was ignored";
    return utf8 ("第 ") + number + " 小节：" + meter + " 不是有效的拍号，已忽略该拍号事件";
}

juce::String textTimelineImportedFromMidi ()
{
    return pickUiText ("已从 MIDI 导入时间轴", "Timeline imported from MIDI");
}

juce::String textExportMidiAdvice ()
{
    return pickUiText ("请从 DAW 的导出菜单导出需要的 MIDI 文件",
                       "Export the required MIDI file from your DAW's export menu");
}

juce::String textSpeechGeneratingTryLater ()
{
    return pickUiText ("正在生成语音，请稍后再导入", "Speech is generating — please import again later");
}

// Offers two ways out, going back to the old rate or importing again. textProjectOrRateChanged
// leaves just the second, so the two are not interchangeable.
juce::String textSampleRateDiffers ()
{
    return pickUiText ("采样率与时间轴不同。请切回原采样率，或重新导入 MIDI。",
                       "Sample rate differs from the timeline. Restore the original rate or import MIDI again.");
}

juce::String textProjectOrRateChanged ()
{
    return pickUiText ("工程或采样率已改变，请重新导入 MIDI。",
                       "The project or sample rate changed. Import MIDI again.");
}

} // namespace quillbeat
