#include "common/FileReplace.h"

#include "support/ScratchFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
bool writeAll (const ReplacementFile& replacement, const char* text)
{
    const auto out = replacement.createOutputStream ();
    return out != nullptr && out->writeText (text, false, false, nullptr);
}
} // namespace

TEST (FileReplace, UncommittedWorkNeverTouchesTheTargetAndLeavesNothing)
{
    const auto folder = freshScratchFolder ("replace-uncommitted");
    const auto target = folder.getChildFile ("take.txt");
    ASSERT_TRUE (target.replaceWithText ("old"));
    {
        ReplacementFile replacement (target);
        ASSERT_TRUE (replacement.isOpen ());
        EXPECT_EQ (replacement.getFile ().getParentDirectory (), folder);
        ASSERT_TRUE (writeAll (replacement, "new"));
        EXPECT_EQ (target.loadFileAsString (), "old");
    }
    EXPECT_EQ (target.loadFileAsString (), "old");
    EXPECT_EQ (namesIn (folder), juce::StringArray ("take.txt"));
}

TEST (FileReplace, CommitPutsTheNewContentInPlaceByOneRename)
{
    const auto folder = freshScratchFolder ("replace-commit");
    const auto target = folder.getChildFile ("take.txt");
    ASSERT_TRUE (target.replaceWithText ("a much longer old text"));
    ReplacementFile replacement (target);
    ASSERT_TRUE (writeAll (replacement, "new"));
    ASSERT_TRUE (replacement.commit ());
    EXPECT_EQ (target.loadFileAsString (), "new");
    EXPECT_EQ (namesIn (folder), juce::StringArray ("take.txt"));
}

TEST (FileReplace, ALinkIsReplacedItselfAndWhatItPointsAtIsLeftAlone)
{
    const auto folder = freshScratchFolder ("replace-link");
    const auto elsewhere = folder.getChildFile ("elsewhere.txt");
    ASSERT_TRUE (elsewhere.replaceWithText ("precious"));
    const auto link = folder.getChildFile ("take.txt");
    ASSERT_EQ (::symlink (elsewhere.getFullPathName ().toRawUTF8 (), link.getFullPathName ().toRawUTF8 ()), 0);
    EXPECT_TRUE (isReplaceablePath (link));

    ASSERT_TRUE (replaceFileWithText (link, "new"));
    EXPECT_FALSE (link.isSymbolicLink ());
    EXPECT_EQ (link.loadFileAsString (), "new");
    EXPECT_EQ (elsewhere.loadFileAsString (), "precious");
}

TEST (FileReplace, WhatCannotBeReplacedFailsWithTheTargetAsItWas)
{
    const auto folder = freshScratchFolder ("replace-refused");
    const auto directory = folder.getChildFile ("take.txt");
    ASSERT_TRUE (directory.createDirectory ());
    const auto fifo = folder.getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName ().toRawUTF8 (), 0600), 0);

    struct Case
    {
        const char* name;
        juce::File target;
        bool replaceable;
    };
    const Case cases[] = {
        {"a new name", folder.getChildFile ("new.txt"), true},
        {"a directory", directory, false},
        {"a FIFO", fifo, false},
        {"a folder that does not exist", folder.getChildFile ("absent/take.txt"), true},
        {"no path at all", juce::File (), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (isReplaceablePath (c.target), c.replaceable) << c.name;

    EXPECT_FALSE (replaceFileWithText (directory, "new"));
    EXPECT_TRUE (directory.isDirectory ());
    EXPECT_FALSE (replaceFileWithText (fifo, "new"));
    struct stat info
    {
    };
    EXPECT_TRUE (::lstat (fifo.getFullPathName ().toRawUTF8 (), &info) == 0 && S_ISFIFO (info.st_mode));
    EXPECT_FALSE (replaceFileWithText (folder.getChildFile ("absent/take.txt"), "new"));
    EXPECT_FALSE (ReplacementFile (folder.getChildFile ("absent/take.txt")).isOpen ());
    EXPECT_EQ (namesIn (folder), juce::StringArray ({"pipe", "take.txt"}));
}
