/*
 * Checks the texts of the issue report and of the update messages. Two tests compare a complete
 * report preview, one per language; another cuts out just the summary to test its length limit,
 * and the last one looks at how the update messages start and end. Each test opens a language
 * scope before it calls a getter, because the getter picks its language at the call.
 */
#include "common/texts/UpdateAndReportTexts.h"

#include "common/ProductInfo.h"
#include "common/ScopedUiLanguage.h"

#include <gtest/gtest.h>

#include <climits>

using namespace quillbeat;
using quillbeat::testing::ScopedUiLanguage;

namespace
{
// Bullets and Chinese characters take several bytes, and a juce::String made directly from a char
// pointer expects plain ASCII.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::String repeated (const char* piece, int times)
{
    return juce::String::repeatedString (utf8 (piece), times);
}

// Searches for the last heading and leaves it out of the result. If the heading is missing, JUCE
// returns the whole preview, so the comparison fails instead of passing by accident.
juce::String summaryOf (const juce::String& preview, const char* heading)
{
    return preview.fromLastOccurrenceOf (utf8 (heading), false, false);
}
} // namespace

TEST (IssueReportPreview, EnglishBlocksInOrder)
{
    ScopedUiLanguage english (quillbeat::testing::kEnglish);
    // The spaces around the description are trimmed, and the last argument, true, adds the line
    // about timeline data.
    EXPECT_EQ (textIssueReportPreview ("  It drifts.  ", "help@example.com", true),
               utf8 ("The following will be sent to help@example.com (local paths redacted):\n\n"
                     "• Your issue description\n"
                     "• Plugin version, host, and system info\n"
                     "• Current transport and record/generate state\n"
                     "• Timeline data (bars/BPM/time sig, no audio)\n"
                     "• Runtime log from this session\n\n"
                     "The full log will be inserted into the email body automatically.\n"
                     "Will not include: project names, audio/MIDI, or account info.\n"
                     "Only the most recent 10 log files are kept locally.\n\n"
                     "Summary:\n"
                     "It drifts."));
}

TEST (IssueReportPreview, ChineseWithoutTimelineLine)
{
    ScopedUiLanguage chinese (quillbeat::testing::kChinese);
    // A description of blanks leaves nothing after the heading, so the preview ends with its line
    // break. With false, the timeline line is left out and no gap remains.
    EXPECT_EQ (textIssueReportPreview ("   ", "a@b", false), utf8 ("将发送以下内容至 a@b（本地路径已脱敏）：\n\n"
                                                                   "• 您的问题描述\n"
                                                                   "• 插件版本、宿主与系统信息\n"
                                                                   "• 当前走带与录制/生成状态\n"
                                                                   "• 本次会话运行时日志\n\n"
                                                                   "完整日志将直接填入邮件正文（无需手动复制）。\n"
                                                                   "不会包含：工程名、音频/MIDI、账户信息。\n"
                                                                   "本地仅保留最近 10 份日志文件。\n\n"
                                                                   "问题摘要：\n"));
}

TEST (IssueReportPreview, CutsTheSummaryAt180CodePoints)
{
    // The limit counts code points, not bytes: 180 Chinese characters take 540 bytes in UTF-8 and
    // 180 of the 4-byte signs take 720, yet both fit. The three dots come on top of the limit, so
    // 181 letters become 180 plus "...". Blanks are trimmed before counting, so they do not cause
    // a cut.
    const struct
    {
        const char* name;
        juce::String description;
        juce::String summary;
    } cases[] = {
        {"exactly 180", repeated ("a", 180), repeated ("a", 180)},
        {"181", repeated ("a", 181), repeated ("a", 180) + "..."},
        {"200 Chinese", repeated ("报", 200), repeated ("报", 180) + "..."},
        {"4-byte signs", repeated ("😀", 181), repeated ("😀", 180) + "..."},
        {"trimmed before counting", "  \n" + repeated ("b", 180) + " \t", repeated ("b", 180)},
    };
    for (const auto& c : cases)
    {
        for (const auto language : {quillbeat::testing::kEnglish, quillbeat::testing::kChinese})
        {
            ScopedUiLanguage scope (language);
            // Has to match the language of the scope, and includes the line break so that the
            // summary starts right after it.
            const auto* heading = language == quillbeat::testing::kEnglish ? "Summary:\n" : "问题摘要：\n";
            const auto summary = summaryOf (textIssueReportPreview (c.description, "x", false), heading);
            EXPECT_EQ (summary, c.summary) << c.name;
            // A cut in the middle of a multi-byte character would leave invalid UTF-8. INT_MAX is
            // just an upper bound, as the check stops at the terminating zero.
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (summary.toRawUTF8 (), INT_MAX)) << c.name;
        }
    }
}

TEST (UpdateTexts, EndWithTheReleasesPageOnItsOwnLine)
{
    for (const auto language : {quillbeat::testing::kEnglish, quillbeat::testing::kChinese})
    {
        ScopedUiLanguage scope (language);
        // The list is built inside the scope, so both texts are in the language of this pass.
        for (const auto& text : {textUpdateServerUnreachable (), textCannotOpenBrowser ()})
            EXPECT_TRUE (text.endsWith (juce::String ("\n") + kReleasesPageUrl)) << text;
    }
    ScopedUiLanguage english (quillbeat::testing::kEnglish);
    EXPECT_TRUE (textCannotOpenBrowser ().startsWith ("Cannot open browser. Please visit manually:\n"));
}
