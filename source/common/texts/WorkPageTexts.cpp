/*
 * Supplies the captions, messages and bar readouts in Chinese or English. Fixed texts that differ
 * between the languages hand both wordings, Chinese first, to pickUiText. The texts around a bar
 * number ask isEnglishUi and join the pieces themselves, because the number ends the English text
 * but stands inside the Chinese one. Nothing is cached here, so a string taken before a change of
 * language keeps its old wording until the caller asks again.
 */
#include "common/texts/WorkPageTexts.h"

#include "common/UiLanguage.h"
#include "common/texts/TextLiterals.h"

namespace quillbeat
{
juce::String textFineTuneTab ()
{
    return pickUiText ("微调", "Fine-tune");
}

juce::String textStandardMode ()
{
    return pickUiText ("标准模式", "Standard Mode");
}

juce::String textCustomStartBar ()
{
    return pickUiText ("自定义起点", "Custom Start Bar");
}

// Chinese wraps the number, as in "第 8 小节", so this opening half needs a suffix text after the
// field; the English "Bar 8" is complete without one.
juce::String textBarPrefixEnd ()
{
    return pickUiText ("第", "Bar");
}

juce::String textClear ()
{
    return pickUiText ("清除", "Clear");
}

juce::String textTimeSigCaption ()
{
    return pickUiText ("拍号", "Time Sig");
}

juce::String textStopped ()
{
    return pickUiText ("已停止", "Stopped");
}

juce::String textCurrentBarNotRecorded ()
{
    return pickUiText ("当前小节未录制，请清空后重新录制", "Current bar not recorded — clear and re-record");
}

juce::String textAutoPerBar ()
{
    return pickUiText ("自动  按小节选速", "Auto  per bar");
}

juce::String textChineseName ()
{
    return pickUiText ("中文", "Chinese");
}

juce::String textNoWaveform ()
{
    return pickUiText ("暂无波形", "No waveform yet");
}

juce::String textLoadingWaveform ()
{
    return pickUiText ("波形加载中…", "Loading waveform…");
}

juce::String textWaveformDragHint ()
{
    return pickUiText ("拖动音频到工程 或 双击音频在 Finder 中显示",
                       "Drag audio into the project, or double-click to show in Finder");
}

juce::String textReleaseToImportMIDI ()
{
    return pickUiText ("松开以导入 MIDI", "Release to import MIDI");
}

juce::String textTempoAndTimeSignatureWill ()
{
    return pickUiText ("将从文件读取速度与拍号信息", "Tempo and time signature will be read from the file");
}

juce::String textMidiImportNoticeTitle ()
{
    return pickUiText ("MIDI 导入提示", "MIDI Import Notice");
}

juce::String textContinueImport ()
{
    return pickUiText ("继续导入", "Continue Import");
}

juce::String textMidiMayBeIncompatibleTitle ()
{
    return pickUiText ("MIDI 可能不兼容", "MIDI May Be Incompatible");
}

juce::String textDetails ()
{
    return pickUiText ("详细", "Details");
}

juce::String textCancel ()
{
    return pickUiText ("取消", "Cancel");
}

juce::String textMidiImportTitle ()
{
    return pickUiText ("MIDI 导入", "MIDI Import");
}

juce::String textExportMidiMenuAdvice ()
{
    return pickUiText ("请从 DAW 的导出菜单导出需要的 MIDI 文件",
                       "Export the required MIDI file from your DAW's export menu");
}

juce::String textSomeBarsNotGenerated ()
{
    return pickUiText ("部分小节未生成", "Some bars were not generated");
}

juce::String textDismiss ()
{
    return pickUiText ("关闭", "Dismiss");
}

juce::String textBarSuffixStart ()
{
    return pickUiText ("小节", "");
}

juce::String textBarSuffixEnd ()
{
    return pickUiText ("小节", "");
}

juce::String productNameLatin ()
{
    return "Quillbeat";
}

juce::String textEnglishName ()
{
    return "English";
}

juce::String textBarNumber (const juce::String& bar)
{
    using textliterals::utf8;
    if (isEnglishUi ())
        return utf8 ("Bar ") + bar;
    return utf8 ("第 ") + bar + " 小节";
}

// Goes through textBarNumber so that both forms keep one wording: 12 gives "Bar 12" or "第 12 小节".
juce::String textBarLabel (int bar)
{
    return textBarNumber (juce::String (bar));
}

juce::String textProjectBar (int bar)
{
    using textliterals::utf8;
    // The number is shown as passed, with no range check and no shift between counting from 0 and
    // from 1.
    const juce::String number (bar);
    if (isEnglishUi ())
        return utf8 ("Project bar: Bar ") + number;
    return utf8 ("工程小节：第 ") + number + " 小节";
}

juce::String textLanguageBadge (int language)
{
    // Language 1 gives "EN" whatever the UI language is. For other values the UI language decides
    // only the spelling: 0 gives "中文" in a Chinese UI and "CN" in an English one.
    if (language == 1)
        return "EN";
    return pickUiText ("中文", "CN");
}
} // namespace quillbeat
