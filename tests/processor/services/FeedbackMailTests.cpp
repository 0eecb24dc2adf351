/*
 * Checks how a feedback report reaches the user's mail program: percent encoding, the mail body,
 * the retries with an ever shorter log, and the final result with its clipboard fallback. A
 * recorder stands in for the mail program and the clipboard, so nothing is opened and tests can
 * decide which try succeeds. openFeedbackMail is tested alone first, then through
 * finishFeedbackSubmission, which adds the file check, the message and the log entry.
 */
#include "processor/services/FeedbackMail.h"

#include "common/DiagnosticLog.h"
#include "common/MessageLoop.h"
#include "common/UiTexts.h"
#include "processor/services/FeedbackFiles.h"

#include <gtest/gtest.h>

using namespace quillbeat;

namespace
{
// Records every link and clipboard text; opens a link only on the tries listed as succeeding.
struct RecordingHandOff
{
    juce::StringArray links;
    juce::StringArray clipboard;
    // Gets the zero-based number of the try and answers whether the link opened; by default the
    // first try succeeds.
    std::function<bool (int attempt)> opens = [] (int) { return true; };

    // The callbacks capture this, so the recorder must outlive the hand-off it returns. As a
    // fixture member it does.
    FeedbackHandOff handOff ()
    {
        return {[this] (const juce::String& link)
                {
                    links.add (link);
                    // The link has already been added, so size minus one is the index of the
                    // current try.
                    return opens (links.size () - 1);
                },
                [this] (const juce::String& text)
                {
                    clipboard.add (text);
                    return true;
                }};
    }
};

juce::String percentDecode (const juce::String& encoded)
{
    return juce::URL::removeEscapeChars (encoded);
}

// An ampersand inside the body is encoded as %26, so the first "&body=" is the real separator.
// Decoding also turns a bare plus into a space, which does not matter here since percentEncode
// writes a plus as %2B.
juce::String bodyOf (const juce::String& link)
{
    return percentDecode (link.fromFirstOccurrenceOf ("&body=", false, false));
}

class FeedbackMailTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        settings.supportMailboxAddress = "help@maker.tld";
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mail", "");
        ASSERT_TRUE (folder.createDirectory ());
        // The file has to exist, because finishFeedbackSubmission refuses a report file that is
        // missing.
        reportFile = folder.getChildFile ("quillbeat-feedback-20240501-100000.txt");
        ASSERT_TRUE (reportFile.replaceWithText ("saved"));
    }
    void TearDown () override { folder.deleteRecursively (); }

    // Fixed folders instead of the real ones. The temporary report file lies outside them, so its
    // displayed path shrinks to the bare file name, which the expected texts below rely on.
    const LocalFolders folders{"/home/al", "/home/al/Documents", "/home/al/.config", "al"};
    ServiceSettings settings;
    juce::File folder, reportFile;
    RecordingHandOff recorder;
};
} // namespace

TEST (FeedbackMailText, PercentEncodingKeepsOnlyUnreservedCharacters)
{
    EXPECT_EQ (percentEncode ("Quillbeat Feedback"), "Quillbeat%20Feedback");
    EXPECT_EQ (percentEncode ("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ (percentEncode ("a&b=c?d#e/f+g$h(i)'*!,;:@"),
               "a%26b%3Dc%3Fd%23e%2Ff%2Bg%24h%28i%29%27%2A%21%2C%3B%3A%40");
    EXPECT_EQ (percentEncode ("\r\n\t`\"%"), "%0D%0A%09%60%22%25");
    // Characters beyond ASCII are encoded byte by byte from UTF-8: two bytes give two escapes,
    // three bytes give three.
    EXPECT_EQ (percentEncode (juce::String::fromUTF8 ("\xc3\xa9\xe2\x80\x94")), "%C3%A9%E2%80%94");
}

TEST (FeedbackMailText, MailBody)
{
    EXPECT_EQ (buildFeedbackMailBody ("  It stops.\n", "LOG"),
               "Quillbeat feedback\n\nDescription:\nIt stops.\n\n---- diagnostic log ----\n\nLOG");
    // The description is trimmed first, so one made of blanks alone counts as empty and becomes
    // "(none)".
    EXPECT_EQ (buildFeedbackMailBody (" \t", "LOG"),
               "Quillbeat feedback\n\nDescription:\n(none)\n\n---- diagnostic log ----\n\nLOG");
}

TEST_F (FeedbackMailTest, AShortReportOpensAtOnceWithTheWholeLog)
{
    const juce::String report = "Quillbeat Feedback Report\n[Runtime Log]\nline & more?\n";
    ASSERT_TRUE (openFeedbackMail ("It stops", report, reportFile, recorder.handOff (), settings, folders));
    ASSERT_EQ (recorder.links.size (), 1);
    EXPECT_TRUE (recorder.links[0].startsWith ("mailto:help@maker.tld?subject=Quillbeat%20Feedback&body="));
    EXPECT_EQ (bodyOf (recorder.links[0]), buildFeedbackMailBody ("It stops", report));
}

TEST_F (FeedbackMailTest, ALongLogIsCutToTwoThirdsPerTryWithItsNote)
{
    // A line has 24 characters but takes 32 in the link, since its three spaces and the line feed
    // grow to three characters each. The whole log is 24000 characters, 32000 when encoded, so
    // fitting must be judged on the finished link.
    const auto report = juce::String::repeatedString ("report line with spaces\n", 1000);
    recorder.opens = [] (int) { return false; };
    // The first link that fits fails; so does every later one, down to the last try.
    EXPECT_FALSE (openFeedbackMail ("desc", report, reportFile, recorder.handOff (), settings, folders));

    ASSERT_GE (recorder.links.size (), 1);
    const auto note = juce::String::fromUTF8 ("\n...(log truncated in mail \xe2\x80\x94 full copy at ") +
                      reportFile.getFileName () + ")\n";
    for (const auto& link : recorder.links)
    {
        EXPECT_LE (link.length (), kMaxMailLinkCharacters);
        // Even the first link handed over ends with the note, which shows that the uncut log was
        // too long to be tried.
        EXPECT_TRUE (bodyOf (link).endsWith (note)) << bodyOf (link).getLastCharacters (120);
    }

    // Each try's log is two thirds of the one before, so the tries are as many as the cuts allow.
    auto log = report;
    // These differ: tries counts the rounds, including those whose link is too long to hand over,
    // while sent counts the links the recorder should have seen.
    int tries = 0, sent = 0;
    for (; tries < kMaxMailAttempts; ++tries)
    {
        const auto link = "mailto:help@maker.tld?subject=Quillbeat%20Feedback&body=" +
                          percentEncode (buildFeedbackMailBody ("desc", log));
        if (link.length () <= kMaxMailLinkCharacters)
        {
            ASSERT_LT (sent, recorder.links.size ());
            EXPECT_EQ (recorder.links[sent++], link);
        }
        // A log this short is not cut again, so the loop ends even with tries left.
        if (log.length () <= kMinMailLogCharacters)
            break;
        // The first cut keeps 24000 * 2 / 3 = 16000 characters and adds the note. The next cut
        // works on that text with its note, which sits in the dropped third, so notes do not pile
        // up.
        log = log.substring (0, log.length () * 2 / 3) + note;
    }
    EXPECT_EQ (sent, recorder.links.size ());
}

TEST_F (FeedbackMailTest, ALaterTryThatOpensEndsTheLoop)
{
    const auto report = juce::String::repeatedString ("x", 30000);
    // Index 1 is the second link handed over. The first one fails, the second opens, and no third
    // may follow.
    recorder.opens = [] (int attempt) { return attempt == 1; };
    EXPECT_TRUE (openFeedbackMail ("desc", report, reportFile, recorder.handOff (), settings, folders));
    EXPECT_EQ (recorder.links.size (), 2);
}

TEST_F (FeedbackMailTest, ALogOfAtMost400CharactersIsNeverCut)
{
    // A description long enough that even the whole short log does not fit.
    const auto description = juce::String::repeatedString ("&", 5000);
    // The 5000 ampersands alone take 15000 characters once encoded. Cutting a nine-character log
    // could not help, so the call fails without handing over a link.
    EXPECT_FALSE (openFeedbackMail (description, "short log", reportFile, recorder.handOff (), settings, folders));
    EXPECT_TRUE (recorder.links.isEmpty ());
}

TEST_F (FeedbackMailTest, NoMailProgramPutsTheReportOnTheClipboard)
{
    recorder.opens = [] (int) { return false; };
    const juce::String report = "Quillbeat Feedback Report\nshort\n";
    const auto result = finishFeedbackSubmission ("desc", report, reportFile, recorder.handOff (), settings, folders);
    EXPECT_FALSE (result.ok);
    // The report is already short enough not to be cut, so a failed first try is also the last.
    EXPECT_EQ (recorder.links.size (), 1);
    // The clipboard receives the report itself, not the mail body with its description and
    // heading.
    EXPECT_EQ (recorder.clipboard, juce::StringArray (report));
    EXPECT_EQ (result.message, textCannotOpenMailClient ("help@maker.tld"));
    EXPECT_TRUE (result.message.endsWith ("help@maker.tld"));
    EXPECT_EQ (result.reportPath, reportFile.getFullPathName ());
}

TEST_F (FeedbackMailTest, AnOpenedMailIsLoggedWithTheDisplayedPath)
{
    const auto result = finishFeedbackSubmission ("desc", "report", reportFile, recorder.handOff (), settings, folders);
    EXPECT_TRUE (result.ok);
    EXPECT_TRUE (recorder.clipboard.isEmpty ());
    EXPECT_EQ (result.message, textMailClientOpened (reportFile.getFileName ()));
    // The log is shared by the whole process and may hold entries from other tests, so only its
    // end is compared.
    EXPECT_TRUE (DiagnosticLog::instance ().joined ().endsWith ("[feedback] Submitted feedback report: " +
                                                                reportFile.getFileName ()));
}

TEST_F (FeedbackMailTest, AMissingReportFileIsReported)
{
    // A path that is absent, one that is a directory and an empty one are all turned down. The
    // recorder is checked after the loop, so none of the three may have reached the mail program
    // or the clipboard.
    for (const auto& file : {folder.getChildFile ("missing.txt"), folder, juce::File ()})
    {
        const auto result = finishFeedbackSubmission ("desc", "report", file, recorder.handOff (), settings, folders);
        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.message, textCannotWriteLog ());
        EXPECT_EQ (result.reportPath, file.getFullPathName ());
    }
    EXPECT_TRUE (recorder.links.isEmpty ());
    EXPECT_TRUE (recorder.clipboard.isEmpty ());
}
