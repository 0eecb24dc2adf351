/*
 * Supplies the fine-tune page's wording in the language chosen when a getter is called. The
 * getters take no arguments and keep no state, so they can be called in any order, and a page that
 * changes language has to fetch its texts again. Several hints describe gestures and reset rules
 * that are carried out elsewhere; they have to be reworded when that behaviour changes.
 */
#include "common/texts/FineTunePageTexts.h"

#include "common/UiLanguage.h"

namespace quillbeat
{
juce::String textPosition ()
{
    return pickUiText ("位置", "Position");
}

juce::String textDuration ()
{
    return pickUiText ("时长", "Duration");
}

juce::String textStretch ()
{
    return pickUiText ("伸缩", "Stretch");
}

juce::String textRateLabel ()
{
    return pickUiText ("语速", "Rate");
}

juce::String textMuteLabel ()
{
    return pickUiText ("静音", "Mute");
}

juce::String textText ()
{
    return pickUiText ("文案", "Text");
}

juce::String textEmptyRestoresDefault ()
{
    return pickUiText ("留空恢复默认", "Empty restores default");
}

juce::String textGrid ()
{
    return pickUiText ("网格", "Grid");
}

juce::String textAuto ()
{
    return pickUiText ("自动", "Auto");
}

juce::String textGoToBar ()
{
    return pickUiText ("跳到小节", "Go to bar");
}

juce::String textResetAllButton ()
{
    return pickUiText ("全部重置", "Reset all");
}

// The closing word matches what textCustom returns in both languages; renaming that mode means
// editing this sentence too.
juce::String textRestoreAutomaticPlacementAndRate ()
{
    return pickUiText ("恢复全工程自动落位与语速；手动微调后切换为自定义",
                       "Restore automatic placement and rate for the full project; manual edits switch to Custom");
}

juce::String textFollowBar ()
{
    return pickUiText ("跟随小节", "Follow bar");
}

juce::String textNoCuesYetGenerateOnce ()
{
    return pickUiText ("暂无报号数据；生成一次后再来微调", "No cues yet; generate once, then fine-tune");
}

// The ellipsis is a single non-ASCII character, so even the English literal has to be read as
// UTF-8.
juce::String textLoading ()
{
    return pickUiText ("加载中…", "Loading…");
}

// Text editing is offered for bar cues alone, while moving, rate and mute are described for a cue
// block in general.
juce::String textCueBlockHint ()
{
    return pickUiText ("点选一个报号块：可拖动改落位（按住 ⌥ 不吸附），右键改语速或静音，双击小节报号改文案",
                       "Select a cue block: drag to move (hold ⌥ to skip snapping), right-click for rate or mute, "
                       "double-click a bar cue to edit its text");
}

// The line break inside the literal splits the hint into two rows. Neighbouring literals join
// without a separator, so the blank after ⌥ has to stay at the end of its piece.
juce::String textFineTuneSelectionHint ()
{
    return pickUiText (
        "Shift 双击全选或取消同类；Shift 单击反选单块；方向键按格移动\n⌥ 细移或拖动时绕过吸附；M 批量静音；Esc 清空",
        "Shift-double-click selects or clears a cue kind; Shift-click toggles one cue; arrows move by grid\n⌥ "
        "fine-moves or skips drag snapping; M batch-mutes; Esc clears");
}

// Tells the user which spelling of a number is accepted. Digit reading takes 21 as 二一 (er yi) and
// 101 as 一零一 (yi ling yi); integer reading also allows 20 as 二十 (ershi).
juce::String textCueTextNumberHint ()
{
    return pickUiText ("中文标准模式按位读（二一、一零一）；开整数读法后可写二十、一百零一\n英文与战术模式填数字",
                       "Chinese standard mode reads digits (er yi, yi ling yi); with integer reading you can write "
                       "ershi or yibai\nEnglish and tactical modes take numbers");
}

juce::String textMixed ()
{
    return pickUiText ("混合", "Mixed");
}

juce::String textCueRate ()
{
    return pickUiText ("此块语速", "Cue rate");
}

// Holds the same words as textMuteLabel, but as a separate literal: rewording the menu item leaves
// the label as it is.
juce::String textMuteMenuItem ()
{
    return pickUiText ("静音", "Mute");
}

juce::String textUnmute ()
{
    return pickUiText ("取消静音", "Unmute");
}

juce::String textEditText ()
{
    return pickUiText ("编辑文案", "Edit text");
}

juce::String textResetThisCue ()
{
    return pickUiText ("重置此块", "Reset this cue");
}

juce::String textRateHeader ()
{
    return pickUiText ("语速", "Rate");
}

juce::String textEdited ()
{
    return pickUiText ("已改", "Edited");
}

juce::String textFollowGlobal ()
{
    return pickUiText ("跟随全局", "Follow global");
}

juce::String textReset ()
{
    return pickUiText ("重置", "Reset");
}

juce::String textAuditionThisBar ()
{
    return pickUiText ("试听本小节", "Audition this bar");
}

juce::String textStopAudition ()
{
    return pickUiText ("停止试听", "Stop audition");
}

juce::String textResetAll ()
{
    return pickUiText ("全部重置", "Reset all");
}

// Spells out the four kinds of override that a reset discards: placement, rate, text and mute. A
// further kind would have to be added here, or the user would confirm a loss the text does not
// name.
juce::String textClearEveryFineTuneOverride ()
{
    return pickUiText (
        "清除本工程全部小节的微调（落位、语速、文案、静音），报号回到自动排布。",
        "Clear every fine-tune override in this project (placement, rate, text, mute) and return to automatic layout.");
}

} // namespace quillbeat
