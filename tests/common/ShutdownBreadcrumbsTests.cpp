/*
 * Exercises appendShutdownBreadcrumb against the real path given by shutdownBreadcrumbPath,
 * reading the file back after each group of appends. The fixture removes the whole folder around
 * each test, so the first append in a test also has to create it. The tests cover the line format,
 * appending, file permissions, refusal of symbolic links and writes from several threads. They
 * share that one path, so they cannot run at the same time in separate processes.
 */
#include "common/ShutdownBreadcrumbs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quillbeat;

namespace
{
// "<decimal counter> <tag>" with nothing else.
bool isBreadcrumbLine (const juce::String& line, const juce::String& tag)
{
    // Cuts at the first space, then rebuilds the line from its parts and compares. Anything before
    // the counter or after the tag makes the two differ. An empty tag still needs its separating
    // space, as in "123 ".
    const auto counter = line.upToFirstOccurrenceOf (" ", false, false);
    return counter.isNotEmpty () && counter.containsOnly ("0123456789") && line == counter + " " + tag;
}

class ShutdownBreadcrumbsTest : public ::testing::Test
{
protected:
    // Deletes the folder and not just the file, so permissions or links left there cannot carry
    // over into the next test.
    void SetUp () override { shutdownBreadcrumbPath ().getParentDirectory ().deleteRecursively (); }
    void TearDown () override { SetUp (); }

    static juce::String fileText () { return shutdownBreadcrumbPath ().loadFileAsString (); }
};
} // namespace

TEST_F (ShutdownBreadcrumbsTest, WritesCounterSpaceTagAndLineFeed)
{
    // Read before the first append, so the counter in the first line cannot be smaller when
    // compared at the end.
    const auto before = juce::Time::getMillisecondCounter ();
    appendShutdownBreadcrumb ("processor-dtor-begin");
    // A null tag is written as "?", while the empty tag below stays empty; both still produce a
    // line of their own.
    appendShutdownBreadcrumb (nullptr);
    appendShutdownBreadcrumb ("");

    const auto text = fileText ();
    ASSERT_TRUE (text.endsWithChar ('\n')) << text;
    juce::StringArray lines;
    // Drops exactly one line feed instead of trimming, because the third line ends in the space
    // before its empty tag and trimming would remove that too.
    lines.addTokens (text.dropLastCharacters (1), "\n", "");
    ASSERT_EQ (lines.size (), 3) << text;
    EXPECT_TRUE (isBreadcrumbLine (lines[0], "processor-dtor-begin")) << lines[0];
    EXPECT_TRUE (isBreadcrumbLine (lines[1], "?")) << lines[1];
    EXPECT_TRUE (isBreadcrumbLine (lines[2], "")) << lines[2];
    // getLargeIntValue reads the leading digits and stops at the space, so the whole line can be
    // passed.
    EXPECT_GE (lines[0].getLargeIntValue (), (juce::int64)before);
}

TEST_F (ShutdownBreadcrumbsTest, AppendsToWhatEarlierRunsLeft)
{
    const auto file = shutdownBreadcrumbPath ();
    appendShutdownBreadcrumb ("first-run");
    ASSERT_TRUE (file.existsAsFile ());
    appendShutdownBreadcrumb ("second-run");

    const auto lines = juce::StringArray::fromLines (fileText ().trimEnd ());
    ASSERT_EQ (lines.size (), 2);
    EXPECT_TRUE (lines[0].endsWith (" first-run"));
    EXPECT_TRUE (lines[1].endsWith (" second-run"));
}

TEST_F (ShutdownBreadcrumbsTest, KeepsItsFileInAnOwnerOnlyFolder)
{
    appendShutdownBreadcrumb ("createEditor");

    struct stat folder
    {
    };
    ASSERT_EQ (::stat (shutdownBreadcrumbPath ().getParentDirectory ().getFullPathName ().toRawUTF8 (), &folder), 0);
    // The mask strips the file type bits from st_mode and leaves the permissions: read, write and
    // search for the owner, nothing for group or others.
    EXPECT_EQ (folder.st_mode & 0777, 0700u);
    EXPECT_EQ (folder.st_uid, ::getuid ());

    struct stat file
    {
    };
    ASSERT_EQ (::stat (shutdownBreadcrumbPath ().getFullPathName ().toRawUTF8 (), &file), 0);
    // Tests just the group and other bits; the owner's own bits are left open.
    EXPECT_EQ (file.st_mode & 0077, 0u);
    EXPECT_FALSE (shutdownBreadcrumbPath ().isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));
}

TEST_F (ShutdownBreadcrumbsTest, NeverWritesThroughALink)
{
    const auto folder = shutdownBreadcrumbPath ().getParentDirectory ();
    // Makes the folder exist so a link can be placed in it. The file itself has to go again, since
    // symlink fails when the name is taken.
    appendShutdownBreadcrumb ("creates-the-folder");
    shutdownBreadcrumbPath ().deleteFile ();

    const auto victim = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("untouched"));
    ASSERT_EQ (
        ::symlink (victim.getFullPathName ().toRawUTF8 (), shutdownBreadcrumbPath ().getFullPathName ().toRawUTF8 ()),
        0);

    appendShutdownBreadcrumb ("editor-dtor-begin");
    EXPECT_EQ (victim.loadFileAsString (), "untouched");

    // A linked folder is refused as well.
    shutdownBreadcrumbPath ().deleteFile ();
    // The real folder must be gone before a link can take its name.
    folder.deleteRecursively ();
    const auto elsewhere = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory ());
    ASSERT_EQ (::symlink (elsewhere.getFullPathName ().toRawUTF8 (), folder.getFullPathName ().toRawUTF8 ()), 0);
    appendShutdownBreadcrumb ("editor-dtor-begin");
    // Had the link been followed, the log would have appeared inside the target folder.
    EXPECT_FALSE (elsewhere.getChildFile ("quillbeat-shutdown.log").exists ());
    // Removes the link itself first, then the targets it and the earlier link pointed to.
    folder.deleteFile ();
    victim.deleteFile ();
    elsewhere.deleteRecursively ();
}

TEST_F (ShutdownBreadcrumbsTest, LinesFromManyThreadsStayWhole)
{
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 50;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back (
            []
            {
                for (int i = 0; i < kLinesEach; ++i)
                    appendShutdownBreadcrumb ("update-thread-after-http");
            });
    // All writers have to finish before the file is read, or the count below could miss lines
    // still to come.
    for (auto& writer : writers)
        writer.join ();

    const auto lines = juce::StringArray::fromLines (fileText ().trimEnd ());
    // 4 threads with 50 lines each make 200. A lost line, or two run together, changes the count,
    // and the loop below catches lines whose pieces got mixed.
    ASSERT_EQ (lines.size (), kThreads * kLinesEach);
    for (const auto& line : lines)
        EXPECT_TRUE (isBreadcrumbLine (line, "update-thread-after-http")) << line;
}
