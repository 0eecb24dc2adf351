/*
 * Checks how a file is replaced as a whole: new content goes to a partial file beside the target,
 * and commit() renames it over the target. A replacement that is never committed removes its
 * partial file when it is destroyed. Each test works in its own scratch folder, and several
 * compare the folder's full list of names to prove that nothing was left behind. The last test
 * covers partial files of processes that ended early, which the next replacement of the same
 * target clears away.
 */
#include "common/FileReplace.h"

#include "support/ScratchFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// False if the partial file cannot be opened or written. The text goes out as plain UTF-8 without
// a byte order mark and with its line endings unchanged. The stream is local, so it is gone before
// the caller commits.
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
        // The inner block destroys the replacement without a commit, which is the case under test.
        ReplacementFile replacement (target);
        ASSERT_TRUE (replacement.isOpen ());
        // The partial file must be in the target's own folder, because a rename works only within
        // one file system.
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
    // Longer than the new text on purpose: writing "new" over the old bytes without truncating
    // would leave "newuch longer old text".
    ASSERT_TRUE (target.replaceWithText ("a much longer old text"));
    ReplacementFile replacement (target);
    ASSERT_TRUE (writeAll (replacement, "new"));
    ASSERT_TRUE (replacement.commit ());
    EXPECT_EQ (target.loadFileAsString (), "new");
    // The replacement object is still alive here, so it was the commit and not the destructor that
    // made the partial name disappear.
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
    // The rename replaces the directory entry, so the link becomes an ordinary file. Writing
    // through the link would have changed elsewhere.txt instead.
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
    // The path check looks only at what stands at the target itself. A file in a missing folder
    // therefore passes it, and the failure comes later, when the partial file cannot be created
    // there.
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
    // lstat inspects the entry without opening it; opening a FIFO for reading would block until a
    // writer came.
    EXPECT_TRUE (::lstat (fifo.getFullPathName ().toRawUTF8 (), &info) == 0 && S_ISFIFO (info.st_mode));
    EXPECT_FALSE (replaceFileWithText (folder.getChildFile ("absent/take.txt"), "new"));
    EXPECT_FALSE (ReplacementFile (folder.getChildFile ("absent/take.txt")).isOpen ());
    // Just the two entries made above: the refused attempts left no partial file and did not
    // create the missing folder.
    EXPECT_EQ (namesIn (folder), juce::StringArray ({"pipe", "take.txt"}));
}

namespace
{
// The id of a process that has ended and been reaped.
pid_t endedProcess ()
{
    // The child leaves through _exit, so it runs none of the exit handlers and flushes none of the
    // buffers it copied from the test program. The parent must reap it, because an unreaped child
    // still holds its process id and would look alive.
    const auto child = ::fork ();
    if (child == 0)
        ::_exit (0);
    ::waitpid (child, nullptr, 0);
    return child;
}
} // namespace

TEST (FileReplace, ANewReplacementSweepsTheFilesOfItsTargetsWritersThatAreGone)
{
    const auto folder = freshScratchFolder ("replace-sweep");
    const auto target = folder.getChildFile ("take.wav");
    const auto dead = juce::String (static_cast<int> (endedProcess ()));
    // Builds a partial file's name from the target, the writer's process id and a hexadecimal
    // suffix. Writer 4321 gives ".take.wav.4321-9f8e7d.partial".
    const auto named = [] (const juce::String& writer) { return ".take.wav." + writer + "-9f8e7d.partial"; };
    // Carries the id of the dead process too, so the lock is all that separates it from the file
    // that must be swept.
    const auto locked = folder.getChildFile (".take.wav." + dead + "-1111.partial");
    ASSERT_TRUE (locked.replaceWithText ("a writer on another machine"));
    const int lockFd = ::open (locked.getFullPathName ().toRawUTF8 (), O_RDONLY);
    // A flock belongs to this open descriptor, so it also conflicts with another open of the file
    // in the same process. The descriptor has to stay open until the checks are done.
    ASSERT_EQ (::flock (lockFd, LOCK_EX), 0);
    ASSERT_TRUE (folder.getChildFile ("elsewhere").replaceWithText ("x"));

    struct Case
    {
        const char* name;
        juce::String file;
        bool swept;
    };
    // Only the first row may be swept. The others each break one condition: the writer still runs,
    // the name belongs to another target, it has no process id, its suffix is not hexadecimal, or
    // the leading dot is missing.
    const Case cases[] = {
        {"a writer that is gone", named (dead), true},
        {"this process, which may be writing", named (juce::String (static_cast<int> (::getpid ()))), false},
        {"a running process", named (juce::String (static_cast<int> (::getppid ()))), false},
        {"another target's", ".take.wav.bak." + dead + "-9f8e7d.partial", false},
        {"a name of the old form, without a writer", ".take.wav.9f8e7d.partial", false},
        {"a name that is no replacement's", ".take.wav." + dead + "-xyz.partial", false},
        {"a file that is not the tool's", "take.wav." + dead + "-9f8e7d.partial", false},
    };
    for (const auto& c : cases)
        ASSERT_TRUE (folder.getChildFile (c.file).replaceWithText ("left behind")) << c.name;
    // The extra 0 gives the link a different name from the first row's file while keeping the form
    // of a partial file, for example 43210 beside 4321.
    const auto link = folder.getChildFile (named (dead + "0"));
    ASSERT_TRUE (folder.getChildFile ("elsewhere").createSymbolicLink (link, true));

    // Opening the replacement triggers the sweep, so every file, the lock and the link must be in
    // place before this line.
    ReplacementFile replacement (target);
    ASSERT_TRUE (replacement.isOpen ());
    for (const auto& c : cases)
        EXPECT_EQ (folder.getChildFile (c.file).exists (), !c.swept) << c.name;
    EXPECT_TRUE (locked.existsAsFile ()) << "a writer whose lock is held";
    EXPECT_TRUE (link.isSymbolicLink ()) << "a link of a replacement's name";
    // The link's target is intact as well, so the sweep did not reach through the link.
    EXPECT_EQ (folder.getChildFile ("elsewhere").loadFileAsString (), "x");
    // Its own file says who writes it.
    EXPECT_TRUE (replacement.getFile ().getFileName ().startsWith (
        named (juce::String (static_cast<int> (::getpid ()))).upToLastOccurrenceOf ("-", true, false)));
    ::close (lockFd);
}
