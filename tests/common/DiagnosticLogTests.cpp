/*
 * Exercises the process-wide log through its single instance: the line format, the limit on kept
 * lines, writers on several threads, the mirror callback and logging that goes on while the
 * process ends. Lines from earlier tests stay in the log, so most tests tag their lines with a
 * fresh marker and filter the joined text by it. The last two tests belong together: one starts
 * this same program as a child and selects the other through an environment variable and a test
 * filter.
 */
#include "common/DiagnosticLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

using namespace quillbeat;

namespace
{
juce::StringArray logLines ()
{
    // Splits the joined text back into lines, oldest first, so index 0 is the next line to be
    // dropped.
    return juce::StringArray::fromLines (DiagnosticLog::instance ().joined ());
}

// "[YYYY-MM-DD hh:mm:ss] ", digits where the pattern has 'd'.
bool startsWithStamp (const juce::String& line)
{
    // The pattern is 22 characters long, and the length check below keeps every index within the
    // line. Only the shape is tested: a month of 99 would pass.
    const juce::String pattern ("[dddd-dd-dd dd:dd:dd] ");
    if (line.length () < pattern.length ())
        return false;
    for (int i = 0; i < pattern.length (); ++i)
        if (pattern[i] == 'd' ? !juce::CharacterFunctions::isDigit (line[i]) : line[i] != pattern[i])
            return false;
    return true;
}

// The log is process-wide; a unique marker finds this test's own lines.
juce::String uniqueMarker ()
{
    return "marker-" + juce::Uuid ().toString ();
}
} // namespace

TEST (DiagnosticLog, FormatsLinesWithAndWithoutCategory)
{
    auto& log = DiagnosticLog::instance ();
    const auto marker = uniqueMarker ();
    log.add (marker + " with", "import");
    log.add (marker + " without", "");
    log.add ("", "import");
    // One call with a line feed in its message yields two lines in the joined text. The second,
    // "lines", carries no marker, so the loop below skips it and the last expectation checks it
    // instead.
    log.add (marker + " two\nlines", "state");

    juce::StringArray ours;
    for (const auto& line : logLines ())
    {
        if (!line.contains (marker))
            continue;
        EXPECT_TRUE (startsWithStamp (line)) << line;
        // Cuts after the first "] ", which closes the stamp. A category such as "[import] " comes
        // later and is kept.
        ours.add (line.fromFirstOccurrenceOf ("] ", false, false));
    }

    // The empty message adds nothing.
    const juce::StringArray expected{"[import] " + marker + " with", marker + " without", "[state] " + marker + " two"};
    EXPECT_EQ (ours.joinIntoString ("|"), expected.joinIntoString ("|"));
    EXPECT_TRUE (log.joined ().endsWith ("lines")) << "no line feed after the last line";
}

TEST (DiagnosticLog, StampsTheLocalTime)
{
    // juce::Time counts months from 0, so 0 is January and prints as 01. The last argument marks
    // the fields as local time, which makes the expected text the same in every time zone. The 500
    // milliseconds do not appear in the stamp.
    const juce::Time moment (2026, 0, 5, 7, 8, 9, 500, true);
    EXPECT_EQ (formatDiagnosticStamp (moment), "2026-01-05 07:08:09");
}

TEST (DiagnosticLog, KeepsTheNewest800Lines)
{
    auto& log = DiagnosticLog::instance ();
    const auto marker = uniqueMarker ();
    for (int i = 1; i <= 801; ++i)
        log.add (marker + " " + juce::String (i), "app");

    const auto lines = logLines ();
    // Asserted rather than expected, because the fixed indices below need all 800 lines.
    ASSERT_EQ (lines.size (), DiagnosticLog::kMaxLines);
    EXPECT_TRUE (lines[0].endsWith (marker + " 2"));
    EXPECT_TRUE (lines[799].endsWith (marker + " 801"));
}

TEST (DiagnosticLog, ConcurrentWritersLoseNoLineAndStayBounded)
{
    auto& log = DiagnosticLog::instance ();
    const auto marker = uniqueMarker ();
    // 4 times 150 is 600 lines, below the limit of 800. None of them can be pushed out, so a
    // missing line means that a concurrent add lost it.
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 150;

    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back (
            [&, t]
            {
                for (int i = 0; i < kLinesEach; ++i)
                    log.add (marker + " " + juce::String (t) + ":" + juce::String (i), "record");
            });
    // Reads while the writers are adding, so the limit must hold at every moment and not just once
    // they have finished.
    std::thread reader (
        [&]
        {
            for (int i = 0; i < 50; ++i)
                EXPECT_LE (juce::StringArray::fromLines (log.joined ()).size (), DiagnosticLog::kMaxLines);
        });
    for (auto& writer : writers)
        writer.join ();
    reader.join ();

    int ours = 0;
    for (const auto& line : logLines ())
        ours += line.contains (marker) ? 1 : 0;
    EXPECT_EQ (ours, kThreads * kLinesEach);
}

namespace
{
// Kept at namespace scope because the mirror is a plain function without captures. Nothing guards
// the vector, so lines must be added from one thread while the mirror is set.
std::vector<juce::String> mirrored;

void collectMirroredLine (const juce::String& line)
{
    mirrored.push_back (line);
}
} // namespace

TEST (DiagnosticLog, MirrorSeesEachAddedLineUntilRemoved)
{
    auto& log = DiagnosticLog::instance ();
    const auto marker = uniqueMarker ();
    mirrored.clear ();

    log.setLineMirror (collectMirroredLine);
    log.add (marker + " mirrored", "app");
    log.add ("", "app");
    log.setLineMirror (nullptr);
    log.add (marker + " not mirrored", "app");

    // Exactly one line: the empty message reaches neither the log nor the mirror, and the last add
    // comes after the mirror was removed.
    ASSERT_EQ (mirrored.size (), 1u);
    EXPECT_TRUE (startsWithStamp (mirrored[0])) << mirrored[0];
    EXPECT_TRUE (mirrored[0].endsWith ("] [app] " + marker + " mirrored")) << mirrored[0];
    // The unmirrored line is last in the log, so the mirrored one is second to last. Equality
    // shows that the mirror got the very text that was stored, stamp included.
    EXPECT_EQ (logLines ()[logLines ().size () - 2], mirrored[0]);
}

// Run as a child of the test below: a detached thread logs on while the program returns from main and its
// statics are torn down.
TEST (DiagnosticLogAtExit, LoggerThreadRunsPastMain)
{
    if (std::getenv ("QB_LOG_PAST_MAIN") == nullptr)
        GTEST_SKIP () << "runs as the child of LoggingPastTheEndOfMainIsSafe";
    std::thread (
        []
        {
            for (;;)
                DiagnosticLog::instance ().add ("still checking", "update");
        })
        .detach ();
    // Waits until ten lines exist, so the thread is known to be logging before the test returns
    // and main ends.
    while (logLines ().size () < 10)
        std::this_thread::yield ();
}

TEST (DiagnosticLogAtExit, LoggingPastTheEndOfMainIsSafe)
{
    // Whether the thread hits the teardown at a bad moment depends on timing, so three runs give
    // it more chances.
    for (int round = 0; round < 3; ++round)
    {
        juce::ChildProcess child;
        ::setenv ("QB_LOG_PAST_MAIN", "1", 1);
        // The variable is set before the start so that the child inherits it, and removed right
        // after so that this process does not keep it.
        const bool started = child.start (
            juce::StringArray{juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName (),
                              "--gtest_filter=DiagnosticLogAtExit.LoggerThreadRunsPastMain"},
            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
        ::unsetenv ("QB_LOG_PAST_MAIN");
        ASSERT_TRUE (started);
        // Reads to the end before waiting; otherwise a child with much output could block on a
        // full pipe and never finish.
        const auto output = child.readAllProcessOutput ();
        ASSERT_TRUE (child.waitForProcessToFinish (60000));
        // Both checks are needed. A crash during teardown comes after the "PASSED" line and shows
        // only in the exit code, while a child that skipped the test or matched none would exit
        // with 0 but not report one passed test.
        EXPECT_EQ (child.getExitCode (), 0u) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    }
}
