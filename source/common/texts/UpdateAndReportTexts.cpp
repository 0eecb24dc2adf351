/*
 * Supplies the wording of the update dialogs and the issue-report form, and assembles the preview
 * a user reads before sending a report. Short captions are plain language picks, and the longer
 * messages add a version, release notes or the releases page address. The preview is put together
 * from bullets, a retention note and a shortened summary of the user's own description. It only
 * describes the report; collecting and sending the data happen elsewhere, so the two have to be
 * kept in step.
 */
#include "common/texts/UpdateAndReportTexts.h"

#include "common/ProductInfo.h"
#include "common/UiLanguage.h"
#include "common/texts/TextLiterals.h"

namespace quillbeat
{
juce::String textSoftwareUpdateTitle ()
{
    return pickUiText ("软件更新", "Software Update");
}

juce::String textSoftwareUpdate ()
{
    return pickUiText ("软件更新", "Software Update");
}

juce::String textUpdateCheckFailed ()
{
    return pickUiText ("更新检查失败", "Update Check Failed");
}

juce::String textUpdateAvailable ()
{
    return pickUiText ("发现新版本", "Update Available");
}

juce::String textDownloadNow ()
{
    return pickUiText ("立即下载", "Download Now");
}

juce::String textLater ()
{
    return pickUiText ("稍后", "Later");
}

juce::String textSkipThisVersion ()
{
    return pickUiText ("跳过此版本", "Skip This Version");
}

juce::String textDownloadFailed ()
{
    return pickUiText ("下载失败", "Download Failed");
}

juce::String textReportIssueTitle ()
{
    return pickUiText ("反馈问题", "Report Issue");
}

// Quotes the caption returned by textReportIssueButton in both languages, so the two have to be
// renamed together.
juce::String textIssueDescriptionHint ()
{
    return pickUiText ("描述您遇到的问题，点击「反馈问题」前会确认内容；日志将直接填入邮件，本地路径已脱敏",
                       "Describe your issue. Clicking \"Report Issue\" confirms before sending; logs are attached and "
                       "local paths redacted.");
}

juce::String textIssuePlaceholder ()
{
    return pickUiText ("例：第 1 小节拍号预告不对…", "e.g. bar 1 time signature preview is wrong…");
}

juce::String textReportIssueButton ()
{
    return pickUiText ("反馈问题", "Report Issue");
}

juce::String textPleaseBrieflyDescribeTheIssue ()
{
    return pickUiText ("请先简要描述遇到的问题。", "Please briefly describe the issue first.");
}

juce::String textSend ()
{
    return pickUiText ("发送", "Send");
}

juce::String textCancelFeedback ()
{
    return pickUiText ("取消", "Cancel");
}

namespace
{
// Feeds the retention sentence of the preview and deletes nothing itself, so it has to equal the
// number of log files really kept.
constexpr int kLocalLogFilesKept = 10;

// Trims before measuring, so surrounding blanks do not use up the limit. Text of exactly the limit
// stays whole; one code point more is cut to the limit and gains "...", making the result three
// longer than the limit. A description of blanks alone gives an empty summary.
juce::String issueSummary (const juce::String& description)
{
    const auto trimmed = description.trim ();
    // juce::String counts and cuts in code points, never inside a UTF-8 sequence.
    if (trimmed.length () > kIssueSummaryMaxCodePoints)
        return trimmed.substring (0, kIssueSummaryMaxCodePoints) + "...";
    return trimmed;
}
} // namespace

// The prefix ends in a line break, which puts the address on a row of its own, as in
// textCannotOpenBrowser.
juce::String textUpdateServerUnreachable ()
{
    return pickUiText ("无法连接更新服务，请稍后重试或访问：\n",
                       "Cannot reach update server. Please try again later or visit:\n") +
           kReleasesPageUrl;
}

juce::String textCannotOpenBrowser ()
{
    return pickUiText ("无法打开浏览器，请手动访问：\n", "Cannot open browser. Please visit manually:\n") +
           kReleasesPageUrl;
}

juce::String textUpToDate (const juce::String& version)
{
    using textliterals::utf8;
    if (isEnglishUi ())
        return utf8 ("You are on the latest version (") + version + ").";
    return utf8 ("当前已是最新版本（") + version + "）。";
}

juce::String textUpdateAvailableDetails (const juce::String& current, const juce::String& latest,
                                         const juce::String& notes)
{
    using textliterals::utf8;
    auto text = isEnglishUi () ? utf8 ("Current version ") + current + ", latest version " + latest
                               : utf8 ("当前版本 ") + current + "，最新版本 " + latest;
    // Without notes the text ends after the version line, with no empty rows trailing it.
    if (notes.isNotEmpty ())
        text << "\n\n" << notes;
    return text;
}

// The order is fixed: recipient, contents, exclusions, log retention, then the summary last. The
// recipient is inserted as given. What is listed here is a promise to the user, so a change in the
// report's contents needs a matching change in both languages.
juce::String textIssueReportPreview (const juce::String& description, const juce::String& recipient, bool withTimeline)
{
    using textliterals::utf8;
    juce::String text;
    text << (isEnglishUi () ? utf8 ("The following will be sent to ") + recipient + " (local paths redacted):\n\n"
                            : utf8 ("将发送以下内容至 ") + recipient + "（本地路径已脱敏）：\n\n");
    text << pickUiText ("• 您的问题描述\n", "• Your issue description\n");
    text << pickUiText ("• 插件版本、宿主与系统信息\n", "• Plugin version, host, and system info\n");
    text << pickUiText ("• 当前走带与录制/生成状态\n", "• Current transport and record/generate state\n");
    // Lists the timeline data just when the caller says the report holds it, so the flag has to
    // reflect the report about to be sent.
    if (withTimeline)
        text << pickUiText ("• 时间轴技术数据（小节/BPM/拍号，不含音频）\n",
                            "• Timeline data (bars/BPM/time sig, no audio)\n");
    text << pickUiText ("• 本次会话运行时日志\n\n", "• Runtime log from this session\n\n");
    text << pickUiText ("完整日志将直接填入邮件正文（无需手动复制）。\n",
                        "The full log will be inserted into the email body automatically.\n");
    text << pickUiText ("不会包含：工程名、音频/MIDI、账户信息。\n",
                        "Will not include: project names, audio/MIDI, or account info.\n");
    const juce::String kept (kLocalLogFilesKept);
    text << (isEnglishUi () ? utf8 ("Only the most recent ") + kept + " log files are kept locally.\n\n"
                            : utf8 ("本地仅保留最近 ") + kept + " 份日志文件。\n\n");
    text << pickUiText ("问题摘要：\n", "Summary:\n");
    text << issueSummary (description);
    return text;
}
} // namespace quillbeat
