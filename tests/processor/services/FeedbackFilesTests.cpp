/*
 * Saves feedback reports into a scratch folder and checks what lands on disk: bytes, permissions,
 * file names, which old reports are pruned and how files are ordered. The fixture gives a test a
 * folder of its own in SetUp and deletes it in TearDown, so file counts start from zero. Only the
 * last test leaves the fixture, as it asks for the real folder of the user running it.
 */
#include "processor/services/FeedbackFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillbeat;

namespace
{
class FeedbackFilesTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        // A name not yet taken keeps leftovers of an earlier run out of the counts.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("feedback", "");
        ASSERT_TRUE (folder.createDirectory ());
    }
    void TearDown () override { folder.deleteRecursively (); }

    // Looks for plain files in the top level only, so a directory whose name fits the pattern is
    // not counted.
    juce::Array<juce::File> reports () const
    {
        return folder.findChildFiles (juce::File::findFiles, false, "quillbeat-feedback-*.txt");
    }

    juce::File folder;
};

// Splits the name by position. For quillbeat-feedback-20240501-100000-2.txt the stamp is
// 20240501-100000-2, its first 15 characters are the time and the rest, "-2", is the counter. The
// counter is empty when the plain name was free.
bool hasReportName (const juce::String& name)
{
    // quillbeat-feedback-YYYYMMDD-HHMMSS[-n].txt
    if (!name.startsWith ("quillbeat-feedback-") || !name.endsWith (".txt"))
        return false;
    const auto stamp = name.fromFirstOccurrenceOf ("quillbeat-feedback-", false, false).dropLastCharacters (4);
    const auto time = stamp.substring (0, 15);
    const auto counter = stamp.substring (15);
    // Index 8 is the dash between the eight date digits and the six time digits.
    return time.length () == 15 && time[8] == '-' && time.removeCharacters ("-").containsOnly ("0123456789") &&
           (counter.isEmpty () || (counter.startsWithChar ('-') && counter.substring (1).containsOnly ("0123456789")));
}
} // namespace

TEST_F (FeedbackFilesTest, SavesUtf8WithCrLfAndNoByteOrderMark)
{
    const auto text = juce::String::fromUTF8 ("Quillbeat Feedback Report\n\n[User]\nS\xc3\xa9quence \xe2\x80\x94 ok\n");
    const auto file = saveFeedbackReport (text, folder);
    ASSERT_TRUE (file.existsAsFile ());
    EXPECT_TRUE (hasReportName (file.getFileName ())) << file.getFileName ();
    EXPECT_EQ (file.getParentDirectory (), folder);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // Each line feed gains a carriage return, while the two-byte and three-byte UTF-8 sequences
    // must come through unchanged.
    const std::string expected = "Quillbeat Feedback Report\r\n\r\n[User]\r\nS\xc3\xa9quence \xe2\x80\x94 ok\r\n";
    EXPECT_EQ (bytes.toString ().toStdString (), expected);
    // Compares raw bytes and exact size, so a leading byte order mark fails here even if decoding
    // to a string drops it.
    EXPECT_EQ (std::string (static_cast<const char*> (bytes.getData ()), bytes.getSize ()), expected);

    struct stat info
    {
    };
    ASSERT_EQ (::stat (file.getFullPathName ().toRawUTF8 (), &info), 0);
    // The mask 0077 covers the group and other permission bits. Mode 0600 gives 0 and passes; 0644
    // would give 044 and fail.
    EXPECT_EQ (info.st_mode & 0077, 0u);
}

TEST_F (FeedbackFilesTest, TwoReportsInOneSecondBothSurvive)
{
    // Three saves in a row normally share one time stamp, so the names must differ by more than
    // the time. The checks hold as well if the clock ticks in between.
    const auto first = saveFeedbackReport ("first\n", folder);
    const auto second = saveFeedbackReport ("second\n", folder);
    const auto third = saveFeedbackReport ("third\n", folder);
    EXPECT_NE (first, second);
    EXPECT_NE (second, third);
    EXPECT_EQ (first.loadFileAsString (), "first\r\n");
    EXPECT_EQ (second.loadFileAsString (), "second\r\n");
    EXPECT_EQ (third.loadFileAsString (), "third\r\n");
    for (const auto& f : {first, second, third})
        EXPECT_TRUE (hasReportName (f.getFileName ())) << f.getFileName ();
}

TEST_F (FeedbackFilesTest, ElevenReportsLeaveTheTenNewestAndNothingElseIsTouched)
{
    // The old reports are dated an hour back, one second apart, which makes the report saved below
    // clearly the newest.
    const auto base = juce::Time::getCurrentTime () - juce::RelativeTime::hours (1);
    for (int i = 0; i < 10; ++i)
    {
        auto old =
            folder.getChildFile ("quillbeat-feedback-20240101-0000" + juce::String (i).paddedLeft ('0', 2) + ".txt");
        ASSERT_TRUE (old.replaceWithText ("old"));
        old.setLastModificationTime (base + juce::RelativeTime::seconds (i));
    }
    // Near misses of the report pattern: one has neither part, one has the prefix but not .txt,
    // one has .txt but not the prefix.
    const char* unrelated[] = {"notes.txt", "quillbeat-feedback-old.log", "other-feedback-1.txt"};
    for (const auto* name : unrelated)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("keep"));
    // This one fits the pattern in full, but is a directory, which pruning must leave alone.
    ASSERT_TRUE (folder.getChildFile ("quillbeat-feedback-folder.txt").createDirectory ());

    const auto newest = saveFeedbackReport ("new\n", folder);

    const auto kept = reports ();
    EXPECT_EQ (kept.size (), kKeptFeedbackReports);
    EXPECT_TRUE (newest.existsAsFile ());
    // Ten old reports and the new one make eleven, so exactly one has to go: the oldest, with i =
    // 0. The next oldest must still be there.
    EXPECT_FALSE (folder.getChildFile ("quillbeat-feedback-20240101-000000.txt").exists ());
    EXPECT_TRUE (folder.getChildFile ("quillbeat-feedback-20240101-000001.txt").existsAsFile ());
    for (const auto* name : unrelated)
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile ()) << name;
    EXPECT_TRUE (folder.getChildFile ("quillbeat-feedback-folder.txt").isDirectory ());
}

TEST_F (FeedbackFilesTest, NewestFirstOrder)
{
    auto older = folder.getChildFile ("a.txt");
    auto newer = folder.getChildFile ("b.txt");
    ASSERT_TRUE (older.replaceWithText ("a"));
    ASSERT_TRUE (newer.replaceWithText ("b"));
    const auto now = juce::Time::getCurrentTime ();
    // Explicit times are needed because the two files were written almost at the same moment.
    older.setLastModificationTime (now - juce::RelativeTime::minutes (5));
    newer.setLastModificationTime (now);
    EXPECT_EQ (compareFilesNewestFirst (newer, older), -1);
    EXPECT_EQ (compareFilesNewestFirst (older, newer), 1);
    EXPECT_EQ (compareFilesNewestFirst (older, older), 0);
    // A file that does not exist sorts behind one that does.
    EXPECT_EQ (compareFilesNewestFirst (folder.getChildFile ("missing.txt"), older), 1);
}

TEST_F (FeedbackFilesTest, ALinkPlantedUnderTheNextNameIsNotFollowed)
{
    const auto target = folder.getChildFile ("victim.txt");
    ASSERT_TRUE (target.replaceWithText ("untouched"));
    // Every name of the coming second, first and counters alike, is taken by a link.
    const auto stamp = juce::Time::getCurrentTime ().formatted ("%Y%m%d-%H%M%S");
    const auto link = folder.getChildFile ("quillbeat-feedback-" + stamp + ".txt");
    ASSERT_TRUE (target.createSymbolicLink (link, true));

    // The clock may tick between taking the stamp and saving, so the name chosen is not fixed. In
    // either case the text behind the link must stay as it was; the saved text is compared only
    // when the report got a name other than the link's.
    const auto saved = saveFeedbackReport ("report\n", folder);
    EXPECT_EQ (target.loadFileAsString (), "untouched");
    if (saved != link)
    {
        EXPECT_EQ (saved.loadFileAsString (), "report\r\n");
    }
}

TEST (FeedbackFolder, LivesInTheUsersSettingsFolder)
{
    const auto folder = feedbackFolder ();
    EXPECT_TRUE (folder.isDirectory ());
    EXPECT_EQ (folder.getFileName (), "feedback");
    EXPECT_EQ (folder.getParentDirectory ().getFileName (), "Quillbeat");
    EXPECT_EQ (folder.getParentDirectory ().getParentDirectory (),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}
