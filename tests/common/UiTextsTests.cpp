#include "common/UiTexts.h"

#include "common/ScopedUiLanguage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace quillbeat;
using quillbeat::testing::ScopedUiLanguage;

namespace
{
// With the language following the system, every isEnglishUi call asks the system reader once,
// so counting its calls counts the language tests a getter makes.
std::atomic<int> systemReads{0};
bool fakeSystemIsChinese = false;
juce::String countingSystemReader ()
{
    ++systemReads;
    return fakeSystemIsChinese ? "zh-CN" : "en-US";
}

constexpr int kAnyReads = -1;

struct GetterCase
{
    const char* name;
    std::function<juce::String ()> get;
    const char* english;
    const char* chinese;
    int languageReads = 1;
};

// A representative slice of every text table, chosen where the texts carry something easy to get
// wrong: non-ASCII signs, escapes, empty variants, number placement, clamps and shared sentence fragments.
const GetterCase kCases[] = {
    {"work tab", [] { return textWorkTab (); }, "Work", "工作"},
    {"generate sign U+21BB", [] { return textGenerateCues (); }, "↻ Generate Cues", "↻ 生成报号"},
    {"minus sign U+2212", [] { return textRateLadderTooltip (); },
     "Click the note to pick a rate or Auto; − / + nudges", "点击音符可选语速或自动；− / + 逐档调整"},
    {"em dash", [] { return textAlreadyAtProjectStart (); }, "Already at project start — play through",
     "已经处于工程起点，请完整播放"},
    {"language tooltip", [] { return textUiLanguageTooltip (); }, "UI Language: English\nClick to switch to 中文",
     "界面语言：中文\n点击切换到 English"},
    {"muted suffix", [] { return textMutedSuffix (); }, " (muted)", "（静音）"},
    {"empty English bar suffix", [] { return textBarSuffix (); }, "", "小节"},
    {"rung menu below range", [] { return textRateRungMenuItem (-3); }, "Slowest  1/8", "最慢  1/8"},
    {"rung menu above range", [] { return textRateRungMenuItem (9); }, "Fastest  1/32T", "最快  1/32T"},
    {"rung menu middle", [] { return textRateRungMenuItem (3); }, "Faster  1/16T", "较快  1/16T"},
    {"all kind captions", [] { return textCueKindCaptions (true, true, true); }, "Bar  |  Time Sig  |  Tempo",
     "小节  |  拍号  |  速度", kAnyReads},
    {"tempo caption alone", [] { return textCueKindCaptions (false, false, true); }, "Tempo", "速度", kAnyReads},
    {"no caption", [] { return textCueKindCaptions (false, false, false); }, "", "", 0},
    {"advice paragraphs", [] { return textMidiImportAdvice (); },
     "For best results, export project MIDI from your DAW's export settings first. Dragging timeline MIDI may "
     "produce inaccurate cues.\n\nThe file is being read in the background; confirm to start import and cue "
     "generation.",
     "建议优先在工程「导出设置」中完整导出工程 MIDI。直接拖动时间轴上的 MIDI 可能导致报号不准。\n\n"
     "文件已在后台读取，确认后将开始导入并生成报号。"},
    {"quoted marker", [] { return textNo11MarkerBar (); }, "No \"1.1\" marker; bar 1 may be pickup/pre-roll",
     "未找到「1.1」标记；第 1 小节起点可能是前置区 / pickup"},
    {"smpte", [] { return textMIDIWithSMPTETimecodeFormat (); }, "MIDI with SMPTE timecode format is not supported yet",
     "暂不支持 SMPTE 时间码格式的 MIDI"},
    {"try later", [] { return textSpeechGeneratingTryLater (); }, "Speech is generating — please import again later",
     "正在生成语音，请稍后再导入"},
    {"bar does not fit", [] { return textBarCueDoesNotFit (12); },
     "Bar 12: the bar announcement does not fit before the boundary, even at the fastest speed",
     "第 12 小节：小节报号在最快语速下仍放不进可用边界"},
    {"negative bar", [] { return textBarCueDoesNotFit (-4); },
     "Bar -4: the bar announcement does not fit before the boundary, even at the fastest speed",
     "第 -4 小节：小节报号在最快语速下仍放不进可用边界"},
    {"1 bars", [] { return textBarsNotGenerated (1); },
     "1 bars could not be generated because there isn't enough time. The rest is ready to play.",
     "有 1 个小节因为时值不足无法生成，其余内容已生成，可以播放。"},
    {"upper stretch limit", [] { return textStretchUpperLimit (5, 2); },
     "Bar 5 Tempo preview: the endpoint has reached the 3.00x continuous-stretch limit",
     "第 5 小节 速度预告：端点已达到 3.00x 连续变速上限", kAnyReads},
    {"lower stretch limit, unknown kind", [] { return textStretchLowerLimit (-1, 7); },
     "Bar -1 Bar cue: the endpoint has reached the 0.75x continuous-stretch limit",
     "第 -1 小节 小节报号：端点已达到 0.75x 连续变速下限", kAnyReads},
    {"anchor", [] { return textAnchorOutOfBounds (3, 1); },
     "Bar 3 Time signature preview: the current anchor or adjacent cue exceeds the available bounds",
     "第 3 小节 拍号预告：当前锚点或相邻报号块超出可用边界", kAnyReads},
    {"previews not kept", [] { return textPreviewsOmitted (false, false, false); },
     "Previews do not fit before the boundary and were omitted.", "边界前放不下预告，已省略。"},
    {"both previews omitted", [] { return textPreviewsOmitted (true, true, true); },
     "Time-signature and tempo previews do not fit before the boundary, so only the bar announcement is kept.",
     "边界前放不下拍号和速度预告，已只保留小节报号。"},
    {"tempo preview omitted", [] { return textPreviewsOmitted (false, true, true); },
     "The tempo preview does not fit before the boundary and was omitted. The bar announcement still plays.",
     "边界前放不下速度预告，已省略。小节报号仍会播放。"},
    {"nothing omitted", [] { return textPreviewsOmitted (false, false, true); }, "", "", 0},
    {"reverted without reason", [] { return textEditRevertedReason (""); },
     "The edit could not be applied and was reverted", "这次修改无法应用，已撤销"},
    {"reverted with reason", [] { return textEditRevertedReason ("X"); },
     "The edit could not be applied and was reverted, X", "这次修改无法应用，已撤销，X", kAnyReads},
    {"separator alias", [] { return textListSeparatorAlias (); }, ", ", "，"},
    {"ellipsis", [] { return textGeneratingSpeech (); }, "Generating speech…", "正在生成语音…"},
    {"quoted button", [] { return textSettingsUpdated (); }, "Settings updated — click \"Generate Cues\" to regenerate",
     "设置已更新，请点击「生成报号」重新生成"},
    {"mail opened, empty path", [] { return textMailClientOpened (""); },
     "Mail client opened with the full log in the message body. Local copy:\n",
     "已打开邮件客户端，完整日志已填入邮件正文。本地副本：\n"},
    {"mail failed, empty address", [] { return textCannotOpenMailClient (""); },
     "Cannot open mail client. Log copied to clipboard — please send manually to ",
     "无法打开邮件客户端。日志已复制到剪贴板，请手动发送至 "},
    {"build number", [] { return buildNumber (); }, "56", "56", 0},
    {"pack not found, empty path", [] { return textSpeechPackNotFound (""); },
     "Speech pack not found: ", "找不到语音资源包："},
    {"manifest not found", [] { return textManifestNotFound ("a/b.json"); }, "Speech manifest not found: a/b.json",
     "找不到语音资源: a/b.json"},
    {"pack version", [] { return textSpeechPackVersionUnsupported (3); },
     "Speech pack version 3 is unsupported; rebuild speech.pak.", "语音资源包版本 3 不兼容，需重新打包。"},
    {"release pack voice", [] { return textReleasePackMissingVoice ("female"); },
     "Release speech.pak does not include \"female\"; please rebuild speech.pak.",
     "发行版 speech.pak 未包含「female」；请重新打包 speech.pak。"},
    {"announcement at bar", [] { return textInvalidAnnouncementAtBar (-2); },
     "Invalid, duplicate or out-of-order announcement at bar -2", "第 -2 小节的报号无效、重复或顺序错误"},
    {"generation incomplete", [] { return textGenerationIncomplete (1); },
     "Generation incomplete: 1 bar(s) could not fit and were not written", "生成未完整：1 个小节放不下，未写入"},
    {"kind name fallback", [] { return textCueKindName (7); }, "Bar cue", "小节报号"},
    {"rung short below", [] { return textRateRungShort (-1); }, "1/8", "最慢"},
    {"rung short above", [] { return textRateRungShort (9); }, "1/32T", "最快"},
    {"source fallback", [] { return textRateSourceName (4); }, "follow", "跟随"},
    {"source endpoint", [] { return textRateSourceName (2); }, "endpoint", "端点"},
    {"grid unknown", [] { return textGridValueName (64); }, "64", "64", 0},
    {"grid quarter triplet", [] { return textGridValueName (6); }, "1/4T", "1/4T", 0},
    {"grid eighth triplet", [] { return textGridValueName (12); }, "1/8 triplet", "1/8 三连音"},
    {"times sign", [] { return textTimesSign (1.0); }, "1.00x", "1.00×"},
    {"times sign rounding", [] { return textTimesSign (1.255); }, "1.25x", "1.25×"},
    {"negative beats", [] { return textBeatsSuffix (-0.5); }, "-0.50 beats", "-0.50 拍"},
    {"one cue selected", [] { return textCuesSelectedSummary (1, 2, true, 12); }, "Bar 12  Tempo preview",
     "第 12 小节  速度预告", kAnyReads},
    {"no cue selected", [] { return textCuesSelectedSummary (0, 0, false, 3); }, "Bar 3  Bar cue",
     "第 3 小节  小节报号", kAnyReads},
    {"same kind selected", [] { return textCuesSelectedSummary (3, 0, true, 1); }, "3 Bar cue cues selected",
     "已选择 3 个小节报号", kAnyReads},
    {"mixed selected", [] { return textCuesSelectedSummary (4, 1, false, 1); }, "4 mixed cues selected",
     "已选择 4 个混合报号"},
    {"applied skipped", [] { return textAppliedSkippedSummary (5, 0); }, "5 applied, 0 skipped",
     "已应用 5 个，跳过 0 个"},
    {"two-line hint", [] { return textFineTuneSelectionHint (); },
     "Shift-double-click selects or clears a cue kind; Shift-click toggles one cue; arrows move by grid\n⌥ "
     "fine-moves or skips drag snapping; M batch-mutes; Esc clears",
     "Shift 双击全选或取消同类；Shift 单击反选单块；方向键按格移动\n⌥ 细移或拖动时绕过吸附；M 批量静音；Esc 清空"},
    {"loading", [] { return textLoading (); }, "Loading…", "加载中…"},
    {"version line", [] { return textVersionLine ("2.5.0"); }, "Version: 2.5.0 (Build 56)", "版本：2.5.0 (Build 56)"},
    {"version line, empty", [] { return textVersionLine (""); }, "Version:  (Build 56)", "版本： (Build 56)"},
    {"build suffix", [] { return textBuildSuffix (); }, " (Build 56)", " (Build 56)", 0},
    {"sample rate", [] { return textSampleRateLine (48000.0); }, "Sample rate: 48000 Hz", "采样率：48000 Hz"},
    {"sample rate truncated", [] { return textSampleRateLine (44100.9); }, "Sample rate: 44100 Hz", "采样率：44100 Hz"},
    {"sample rate negative", [] { return textSampleRateLine (-1.5); }, "Sample rate: -1 Hz", "采样率：-1 Hz"},
    {"voice fallback", [] { return textVoiceDisplayName (5); }, "Male — Veldmark", "男声-Veldmark"},
    {"voice below range", [] { return textVoiceDisplayName (-1); }, "Male — Veldmark", "男声-Veldmark"},
    {"female voice", [] { return textVoiceDisplayName (1); }, "Female", "女声-Female"},
    {"beta female voice", [] { return textVoiceFemaleBeta (); }, "Female — Toven", "女声-沐禾"},
    {"up to date", [] { return textUpToDate ("2.5.0"); }, "You are on the latest version (2.5.0).",
     "当前已是最新版本（2.5.0）。"},
    {"update details without notes", [] { return textUpdateAvailableDetails ("2.5.0", "2.6.0", ""); },
     "Current version 2.5.0, latest version 2.6.0", "当前版本 2.5.0，最新版本 2.6.0"},
    {"update details with notes", [] { return textUpdateAvailableDetails ("1", "2", "Fixes"); },
     "Current version 1, latest version 2\n\nFixes", "当前版本 1，最新版本 2\n\nFixes"},
    {"placeholder", [] { return textIssuePlaceholder (); }, "e.g. bar 1 time signature preview is wrong…",
     "例：第 1 小节拍号预告不对…"},
    {"auto per bar", [] { return textAutoPerBar (); }, "Auto  per bar", "自动  按小节选速"},
    {"empty bar text", [] { return textBarNumber (""); }, "Bar ", "第  小节"},
    {"bar label", [] { return textBarLabel (-3); }, "Bar -3", "第 -3 小节"},
    {"project bar", [] { return textProjectBar (12); }, "Project bar: Bar 12", "工程小节：第 12 小节"},
    {"badge english", [] { return textLanguageBadge (1); }, "EN", "EN", kAnyReads},
    {"badge other", [] { return textLanguageBadge (2); }, "CN", "中文"},
    {"english name", [] { return textEnglishName (); }, "English", "English", 0},
    {"chinese name", [] { return textChineseName (); }, "Chinese", "中文"},
    {"product name", [] { return productNameLatin (); }, "Quillbeat", "Quillbeat", 0},
    {"end bar suffix", [] { return textBarSuffixEnd (); }, "", "小节"},
};

class UiTextGetters : public ::testing::Test
{
protected:
    void TearDown () override { setSystemLanguageReader (nullptr); }
};
} // namespace

TEST_F (UiTextGetters, GiveTheTextOfTheChosenLanguage)
{
    for (const auto& c : kCases)
    {
        {
            ScopedUiLanguage english (quillbeat::testing::kEnglish);
            EXPECT_EQ (c.get (), juce::String::fromUTF8 (c.english)) << c.name;
        }
        {
            ScopedUiLanguage chinese (quillbeat::testing::kChinese);
            EXPECT_EQ (c.get (), juce::String::fromUTF8 (c.chinese)) << c.name;
        }
    }
}

TEST_F (UiTextGetters, FollowTheSystemAndTestTheLanguageOncePerSentence)
{
    for (const auto& c : kCases)
    {
        for (const bool chinese : {false, true})
        {
            ScopedUiLanguage following (kUiLanguageSystem, countingSystemReader);
            fakeSystemIsChinese = chinese;
            systemReads = 0;
            EXPECT_EQ (c.get (), juce::String::fromUTF8 (chinese ? c.chinese : c.english)) << c.name;
            if (c.languageReads != kAnyReads)
            {
                EXPECT_EQ (systemReads.load (), c.languageReads) << c.name;
            }
        }
    }
}

TEST_F (UiTextGetters, ATextAlreadyReturnedKeepsItsLanguage)
{
    ScopedUiLanguage english (quillbeat::testing::kEnglish);
    const auto before = textSpeechLibraryNotReady ();
    UserPrefs::instance ().uiLanguage = kUiLanguageChinese;
    EXPECT_EQ (before, "Speech library is not ready");
    EXPECT_EQ (textSpeechLibraryNotReady (), juce::String::fromUTF8 ("语音资源库尚未就绪"));
}
