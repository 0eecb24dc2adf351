/*
 * Supplies the editor's words in Chinese or English. A getter hands pickUiText the Chinese literal
 * first and the English one second, and the choice is made during the call, so a string already
 * fetched keeps its old language until the caller asks again. Two getters do more: one looks up a
 * clamped rung in a pair of tables, the other joins captions taken from sibling getters.
 */
#include "common/texts/EditorControlTexts.h"

#include "common/UiLanguage.h"
#include "common/texts/WorkPageTexts.h"

namespace quillbeat
{
juce::String textWorkTab ()
{
    return pickUiText ("工作", "Work");
}

juce::String textSettingsTab ()
{
    return pickUiText ("设置", "Settings");
}

juce::String textBarCaption ()
{
    return pickUiText ("小节", "Bar");
}

juce::String textTempoCaption ()
{
    return pickUiText ("速度", "Tempo");
}

juce::String textReadingCaption ()
{
    return pickUiText ("读法模式", "Reading");
}

juce::String textTacticalMode ()
{
    return pickUiText ("战术模式", "Tactical Mode");
}

juce::String textCustom ()
{
    return pickUiText ("自定义", "Custom");
}

juce::String textCustomEndBar ()
{
    return pickUiText ("自定义终点", "Custom End Bar");
}

// Stands before the bar number, with textBarSuffix after it: bar 12 reads 第12小节 in Chinese. The
// English word has no trailing blank, so the caller has to supply one.
juce::String textBarPrefix ()
{
    return pickUiText ("第", "Bar");
}

// Ready to be appended directly: the English text brings its own leading blank, while the Chinese
// one uses full-width brackets and has none.
juce::String textMutedSuffix ()
{
    return pickUiText ("（静音）", " (muted)");
}

juce::String textPlay ()
{
    return pickUiText ("播放", "Play");
}

juce::String textPause ()
{
    return pickUiText ("暂停", "Pause");
}

juce::String textPlaying ()
{
    return pickUiText ("播放中", "Playing");
}

juce::String textRecording ()
{
    return pickUiText ("正在录制", "Recording");
}

juce::String textNotRecorded ()
{
    return pickUiText ("未录制", "Not Recorded");
}

juce::String textReady ()
{
    return pickUiText ("已就绪", "Ready");
}

juce::String textNotReady ()
{
    return pickUiText ("未就绪", "Not Ready");
}

juce::String textPleasePlay ()
{
    return pickUiText ("请播放", "Please Play");
}

juce::String textAlreadyAtProjectStart ()
{
    return pickUiText ("已经处于工程起点，请完整播放", "Already at project start — play through");
}

juce::String textGenerateCues ()
{
    return pickUiText ("↻ 生成报号", "↻ Generate Cues");
}

juce::String textMutePreview ()
{
    return pickUiText ("静音预览", "Mute Preview");
}

juce::String textImport ()
{
    return pickUiText ("导入", "Import");
}

juce::String textHide ()
{
    return pickUiText ("收起", "Hide");
}

// The first line names the current language and the second the one a click leads to, so the
// wording assumes exactly two languages.
juce::String textUiLanguageTooltip ()
{
    return pickUiText ("界面语言：中文\n点击切换到 English", "UI Language: English\nClick to switch to 中文");
}

juce::String textMetronomeTooltip ()
{
    return pickUiText ("预览与小节试听加入节拍器；导出的 WAV 保持纯净",
                       "Add metronome to previews and bar audition; exported WAV stays clean");
}

juce::String textRateLadderTooltip ()
{
    return pickUiText ("点击音符可选语速或自动；− / + 逐档调整", "Click the note to pick a rate or Auto; − / + nudges");
}

juce::String textFineTuneNeedsTimeline ()
{
    return pickUiText ("先录制走带或拖入 MIDI，有了时间轴才能微调",
                       "Record a pass or drop a MIDI file first; fine-tune needs a timeline");
}

juce::String textBarSuffix ()
{
    return pickUiText ("小节", "");
}

juce::String textRateRungMenuItem (int rung)
{
    static constexpr const char* kChinese[] = {"最慢  1/8",   "较慢  1/8T", "中速  1/16",
                                               "较快  1/16T", "很快  1/32", "最快  1/32T"};
    static constexpr const char* kEnglish[] = {"Slowest  1/8",  "Slower  1/8T",    "Medium  1/16",
                                               "Faster  1/16T", "Very fast  1/32", "Fastest  1/32T"};
    // Both tables hold six entries, so 5 is the last valid index: -1 gives the slowest text and 9
    // the fastest. A new rung needs an entry in both tables and a higher bound here.
    const auto index = juce::jlimit (0, 5, rung);
    return pickUiText (kChinese[index], kEnglish[index]);
}

juce::String textCueKindCaptions (bool bar, bool timeSignature, bool tempo)
{
    juce::StringArray captions;
    if (bar)
        captions.add (textBarCaption ());
    if (timeSignature)
        captions.add (textTimeSigCaption ());
    if (tempo)
        captions.add (textTempoCaption ());
    // The separator goes between entries, so bar and tempo without time signature give "Bar  |
    // Tempo" in English, and no flag set gives an empty string.
    return captions.joinIntoString ("  |  ");
}
} // namespace quillbeat
