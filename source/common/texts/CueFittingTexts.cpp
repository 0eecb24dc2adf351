/*
 * Builds the sentences that explain why a cue was moved, shortened or left out and why a fine-tune
 * edit was refused. Fixed sentences come from pickUiText; those with a number are joined piece by
 * piece after asking isEnglishUi, because the words around the number differ by language. The
 * functions keep no state, so a text already handed out stays in its old language after a switch
 * and has to be fetched again.
 */
#include "common/texts/CueFittingTexts.h"

#include "common/UiLanguage.h"
#include "common/texts/CueValueTexts.h"
#include "common/texts/TextLiterals.h"

namespace quillbeat
{
juce::String textUnrecognizedCueText ()
{
    return pickUiText ("报号文案无法识别", "Unrecognized cue text");
}

juce::String textTimelineUnavailableForEdit ()
{
    return pickUiText ("时间轴不可用，无法验证这次修改",
                       "The timeline is unavailable, so this edit cannot be validated");
}

juce::String textCueDurationUnmeasurable ()
{
    return pickUiText ("无法测量报号音频时长，这次修改未保存",
                       "Cue audio duration could not be measured; the edit was not saved");
}

juce::String textGenerationBlocksFineTune ()
{
    return pickUiText ("正在生成，暂时不能修改微调",
                       "Generation is in progress; fine-tune edits are temporarily unavailable");
}

namespace
{
// Shared frame of the three per-cue messages. The endings bring their own colon, full-width in
// Chinese, so bar 12 with kind 2 reads "Bar 12 Tempo preview: ..." in English. A new ending needs
// its colon too, or it runs into the kind name.
juce::String barKindSentence (int bar, int cueKind, const char* lastEnglish, const char* lastChinese)
{
    using textliterals::utf8;
    const juce::String number (bar);
    if (isEnglishUi ())
        return utf8 ("Bar ") + number + " " + textCueKindName (cueKind) + lastEnglish;
    return utf8 ("第 ") + number + " 小节 " + textCueKindName (cueKind) + lastChinese;
}
} // namespace

juce::String textListSeparatorAlias ()
{
    return textListSeparator ();
}

juce::String textBarCueDoesNotFit (int bar)
{
    using textliterals::utf8;
    const juce::String number (bar);
    if (isEnglishUi ())
        return utf8 ("Bar ") + number +
               ": the bar announcement does not fit before the boundary, even at the fastest speed";
    return utf8 ("第 ") + number + " 小节：小节报号在最快语速下仍放不进可用边界";
}

juce::String textBarsNotGenerated (int count)
{
    using textliterals::utf8;
    const juce::String number (count);
    if (isEnglishUi ())
        return number + " bars could not be generated because there isn't enough time. The rest is ready to play.";
    return utf8 ("有 ") + number + " 个小节因为时值不足无法生成，其余内容已生成，可以播放。";
}

juce::String textStretchLowerLimit (int bar, int cueKind)
{
    // The limit is part of the wording, not computed, so a changed limit means editing both
    // languages here.
    return barKindSentence (bar, cueKind, ": the endpoint has reached the 0.75x continuous-stretch limit",
                            "：端点已达到 0.75x 连续变速下限");
}

juce::String textStretchUpperLimit (int bar, int cueKind)
{
    return barKindSentence (bar, cueKind, ": the endpoint has reached the 3.00x continuous-stretch limit",
                            "：端点已达到 3.00x 连续变速上限");
}

juce::String textAnchorOutOfBounds (int bar, int cueKind)
{
    return barKindSentence (bar, cueKind, ": the current anchor or adjacent cue exceeds the available bounds",
                            "：当前锚点或相邻报号块超出可用边界");
}

juce::String textPreviewsOmitted (bool timeSignatureOmitted, bool tempoOmitted, bool barAnnouncementKept)
{
    // Tested first because the later sentences all say that the bar announcement still plays;
    // without it the two omission flags no longer matter.
    if (!barAnnouncementKept)
        return pickUiText ("边界前放不下预告，已省略。", "Previews do not fit before the boundary and were omitted.");
    // The case of both omissions has to precede the single ones, or the time-signature branch
    // would take it and leave the tempo unmentioned.
    if (timeSignatureOmitted && tempoOmitted)
        return pickUiText (
            "边界前放不下拍号和速度预告，已只保留小节报号。",
            "Time-signature and tempo previews do not fit before the boundary, so only the bar announcement is kept.");
    if (timeSignatureOmitted)
        return pickUiText ("边界前放不下拍号预告，已省略。小节报号仍会播放。",
                           "The time-signature preview does not fit before the boundary and was omitted. The bar "
                           "announcement still plays.");
    if (tempoOmitted)
        return pickUiText (
            "边界前放不下速度预告，已省略。小节报号仍会播放。",
            "The tempo preview does not fit before the boundary and was omitted. The bar announcement still plays.");
    return {};
}

juce::String textEditRevertedReason (const juce::String& reason)
{
    auto text = pickUiText ("这次修改无法应用，已撤销", "The edit could not be applied and was reverted");
    // The separator is added only along with a reason, so an empty reason leaves no dangling
    // comma. The reason is appended as given and should already be in the UI language.
    if (reason.isNotEmpty ())
        text << textListSeparator () << reason;
    return text;
}
} // namespace quillbeat
