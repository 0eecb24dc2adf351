/*
 * Checks that files can be held open and let go later, away from the caller. A release object
 * opens the files it is told to hold, and destroying it hands the closing over to the background.
 * The tests watch this from outside through the process's own open descriptors, so they wait for
 * the count to reach zero instead of expecting it at once.
 */
#include "processor/BackgroundFileRelease.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace quillbeat;

namespace
{
// The process's descriptors open on a path inside the folder, removed ones included.
int descriptorsInto (const juce::File& folder)
{
    int count = 0;
    // Each entry here links to an open path. For a removed file Linux appends a note after the
    // path, so testing the start of it still counts the file. The added slash keeps out the folder
    // itself and neighbours whose names merely begin the same way.
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/fd"), false, "*", juce::File::findFilesAndDirectories))
        count += entry.getFile ().getLinkedTarget ().getFullPathName ().startsWith (folder.getFullPathName () + "/");
    return count;
}

// Polls for up to 2000 times 5 ms, about 10 seconds, since the closing happens at some point after
// the release object is gone.
bool awaitNoDescriptorsInto (const juce::File& folder)
{
    for (int i = 0; i < 2000 && descriptorsInto (folder) != 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return descriptorsInto (folder) == 0;
}

class BackgroundFileReleaseTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        folder = juce::File::createTempFile ("release");
        ASSERT_TRUE (folder.createDirectory ());
        inner = folder.getChildFile ("slot");
        ASSERT_TRUE (inner.createDirectory ());
        ASSERT_TRUE (inner.getChildFile ("a.wav").replaceWithText ("track"));
        ASSERT_TRUE (inner.getChildFile ("b.txt").replaceWithText ("notes"));
        ASSERT_TRUE (inner.getChildFile ("sub").createDirectory ());
        const auto outside = folder.getChildFile ("outside.wav");
        ASSERT_TRUE (outside.replaceWithText ("not held through a link"));
        // The file is the link's target and the argument is the link to create, so link.wav inside
        // the slot leads out of it.
        ASSERT_TRUE (outside.createSymbolicLink (inner.getChildFile ("link.wav"), true));
        ASSERT_TRUE (inner.createSymbolicLink (folder.getChildFile ("slot-link"), true));
    }
    void TearDown () override { folder.deleteRecursively (); }

    juce::File folder, inner;
};
} // namespace

TEST_F (BackgroundFileReleaseTest, HoldsRegularFilesOnlyAndNeverThroughALink)
{
    struct Case
    {
        const char* what;
        juce::File file;
        bool asFolder;
        int held;
    };
    // In the slot only a.wav and b.txt count towards the 2: sub is a folder and link.wav a link.
    const Case cases[] = {
        {"a regular file", inner.getChildFile ("a.wav"), false, 1},
        {"a link to a file", inner.getChildFile ("link.wav"), false, 0},
        {"a missing file", inner.getChildFile ("gone.wav"), false, 0},
        {"a folder as a file", inner.getChildFile ("sub"), false, 0},
        {"a folder's regular files, not its folder or link", inner, true, 2},
        {"a link to a folder", folder.getChildFile ("slot-link"), true, 0},
        {"a missing folder", folder.getChildFile ("none"), true, 0},
    };
    for (const auto& c : cases)
    {
        // A new object for each case, so counts do not add up and each hold ends with its round.
        BackgroundFileRelease release;
        if (c.asFolder)
            release.holdFilesIn (c.file);
        else
            release.hold (c.file);
        EXPECT_EQ (release.heldCount (), c.held) << c.what;
    }
    EXPECT_TRUE (awaitNoDescriptorsInto (folder));
}

TEST_F (BackgroundFileReleaseTest, ARemovedFileIsGoneAtOnceAndItsHoldEndsAfterTheRelease)
{
    {
        // The inner scope ends the object's life before the final wait; while it lives, both
        // descriptors must stay open.
        BackgroundFileRelease release;
        release.holdFilesIn (inner);
        ASSERT_TRUE (inner.getChildFile ("a.wav").deleteFile ());
        ASSERT_TRUE (inner.getChildFile ("b.txt").deleteFile ());
        EXPECT_FALSE (inner.getChildFile ("a.wav").exists ());
        EXPECT_EQ (descriptorsInto (inner), 2); // the data lives on while held
    }
    EXPECT_TRUE (awaitNoDescriptorsInto (folder));
}
