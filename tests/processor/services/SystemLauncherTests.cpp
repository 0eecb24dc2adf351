/*
 * Checks that opening a link or a feedback mail hands the target to the desktop handler as one
 * plain argument and that no shell evaluates it. The fixture replaces xdg-open by a script that
 * records what it receives, and the texts carry shell commands that would create marker files in
 * the home folder. Tests wait for the recorded argument first, then compare it and look for the
 * marker files.
 */
#include "processor/services/SystemLauncher.h"

#include "processor/services/FeedbackMail.h"
#include "processor/services/FeedbackReport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillbeat;

namespace
{
// The text has no space of its own: a shell that evaluated it would split the command from the
// path where $IFS expands, and the file would appear in the home folder.
constexpr const char* kDollarInjection = "$(touch$IFS$HOME/.qbpwn)";
constexpr const char* kBacktickInjection = "`touch $HOME/.qbpwn2`";

// Puts a recording "xdg-open" first on PATH: it writes its argument count and its first
// argument, byte for byte, and never evaluates them.
class SystemLauncherTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        bin = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bin", "");
        ASSERT_TRUE (bin.createDirectory ());
        const auto script = bin.getChildFile ("xdg-open");
        // The argument goes to a temporary name and is renamed last, so once xdg-open.arg exists
        // both it and the count are complete. The explicit line feed matters: JUCE writes CRLF by
        // default, and the carriage return would become part of the interpreter's path.
        ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n"
                                             "printf '%s' \"$1\" > \"$0.arg.tmp\"\n"
                                             "printf '%s' \"$#\" > \"$0.count\"\n"
                                             "mv \"$0.arg.tmp\" \"$0.arg\"\n",
                                             false, false, "\n"));
        ASSERT_TRUE (script.setExecutePermission (true));
        const char* path = std::getenv ("PATH");
        savedPath = path != nullptr ? path : "";
        // The old PATH stays behind the new folder because the script itself needs to find mv.
        setenv ("PATH", (bin.getFullPathName () + ":" + savedPath).toRawUTF8 (), 1);
    }

    void TearDown () override
    {
        setenv ("PATH", savedPath.toRawUTF8 (), 1);
        bin.deleteRecursively ();
    }

    // The argument the script received, once it has finished writing it.
    juce::String recordedArgument () const
    {
        const auto arg = bin.getChildFile ("xdg-open.arg");
        // The script runs in its own process, so this polls for up to about five seconds (1000
        // times 5 ms). The file is then read as raw bytes, which keeps the comparison exact.
        for (int i = 0; i < 1000 && !arg.existsAsFile (); ++i)
            juce::Thread::sleep (5);
        juce::MemoryBlock bytes;
        arg.loadFileAsData (bytes);
        return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData ()), (int)bytes.getSize ());
    }

    // Does not wait by itself. Call it after recordedArgument, whose file appears only once the
    // count has been written.
    juce::String recordedCount () const { return bin.getChildFile ("xdg-open.count").loadFileAsString (); }

    static juce::File home () { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

    juce::File bin;
    juce::String savedPath;
};
} // namespace

TEST_F (SystemLauncherTest, TheTargetArrivesAsOneArgumentAndRunsNothing)
{
    // Covers command substitution in both forms, a separator, a pipe, quotes and spaces. A word
    // split would raise the count above 1, and an evaluation would change the argument or leave a
    // marker file.
    const auto target = juce::String ("https://maker.tld/a b?x=") + kDollarInjection + "&y=" + kBacktickInjection +
                        "; touch $HOME/.qbpwn3 | 'quoted' \"double\"";
    ASSERT_TRUE (openWithDesktopHandler (target));
    EXPECT_EQ (recordedArgument (), target);
    EXPECT_EQ (recordedCount (), "1");
    for (const auto* planted : {".qbpwn", ".qbpwn2", ".qbpwn3"})
        EXPECT_FALSE (home ().getChildFile (planted).exists ()) << planted;
}

TEST_F (SystemLauncherTest, AFeedbackMailWithCommandsInItsTextRunsNone)
{
    DiagnosticsSnapshot snapshot;
    // The commands enter by three ways: the user's description, a path in the snapshot and the
    // log.
    snapshot.workflow.outputPath = juce::String ("/home/al/") + kDollarInjection + "/cues.wav";
    const auto description = juce::String ("It breaks ") + kDollarInjection + " and " + kBacktickInjection;
    const auto log = juce::String ("[t] [import] MIDI ") + kDollarInjection + kBacktickInjection +
                     ".mid | bars=8\n[t] [app] status " + kBacktickInjection;
    const auto report = buildFeedbackReport (description, snapshot, log);
    // The report lies in the fixture's folder, so TearDown removes it together with the script.
    const auto reportFile = bin.getChildFile ("quillbeat-feedback-20240501-100000.txt");
    ASSERT_TRUE (reportFile.replaceWithText (report));

    juce::StringArray clipboard;
    // The real launcher is paired with a clipboard that only records, so the test can tell whether
    // the text was handed over by mail link or by copying.
    const FeedbackHandOff handOff{openWithDesktopHandler, [&] (const juce::String& text)
                                  {
                                      clipboard.add (text);
                                      return true;
                                  }};
    const auto result =
        finishFeedbackSubmission (description, report, reportFile, handOff, {}, LocalFolders::ofThisUser ());
    ASSERT_TRUE (result.ok) << result.message;

    const auto link = recordedArgument ();
    EXPECT_EQ (recordedCount (), "1");
    EXPECT_TRUE (
        link.startsWith ("mailto:" + ServiceSettings{}.supportMailboxAddress + "?subject=Quillbeat%20Feedback&body="));
    // Nothing but unreserved characters and escapes: no shell could read a command in it.
    EXPECT_TRUE (link.fromFirstOccurrenceOf ("&body=", false, false)
                     .containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"));
    // The decoded mail carries the description but not the log. The dollar command directly
    // followed by the backtick one and ".mid" occurs in the log alone, since the description has "
    // and " between them.
    EXPECT_TRUE (juce::URL::removeEscapeChars (link).contains (description));
    EXPECT_FALSE (
        juce::URL::removeEscapeChars (link).contains (juce::String (kDollarInjection) + kBacktickInjection + ".mid"));
    EXPECT_TRUE (clipboard.isEmpty ());
    for (const auto* planted : {".qbpwn", ".qbpwn2"})
        EXPECT_FALSE (home ().getChildFile (planted).exists ()) << planted;
}

TEST_F (SystemLauncherTest, RefusedTargetsAndAMissingHandler)
{
    EXPECT_FALSE (openWithDesktopHandler (""));
    // A target that begins with a dash could be taken by xdg-open for an option. The missing count
    // file below shows that the script was not run for either refusal.
    EXPECT_FALSE (openWithDesktopHandler ("--help"));
    EXPECT_FALSE (bin.getChildFile ("xdg-open.count").exists ());

    // This folder is never created, so PATH leads to no xdg-open and the launch must report
    // failure. TearDown puts the old PATH back.
    setenv ("PATH", bin.getChildFile ("empty").getFullPathName ().toRawUTF8 (), 1);
    EXPECT_FALSE (openWithDesktopHandler ("https://maker.tld/qb"));
}
