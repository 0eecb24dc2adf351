// quillbeat-render run as a separate process, as the main job runs it.
#include "speech/SpeechPackPath.h"
#include "support/ScratchFolders.h"
#include "support/SongFixtures.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace quillbeat::testing;

namespace
{
// The exit code stays at -1 when the tool could not be started, so a test that expects success
// fails with empty output.
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

// Runs the quillbeat-render that lies next to the test program and waits for its end. The
// program's own path goes in front of the arguments, because juce::ChildProcess takes the first
// entry as the command to run.
ToolRun runTool (juce::StringArray args)
{
    const auto tool =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("quillbeat-render");
    args.insert (0, tool.getFullPathName ());
    juce::ChildProcess process;
    ToolRun run;
    if (!process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    // The output is read to its end before the wait. The other way round, a tool that had filled
    // the pipe would block on writing and could not end. The limit of 120 seconds therefore starts
    // after the output has closed.
    run.output = process.readAllProcessOutput ();
    process.waitForProcessToFinish (120'000);
    run.exitCode = static_cast<int> (process.getExitCode ());
    return run;
}

// Names a file in the system's temporary folder without creating or clearing it. An empty name
// gives the folder itself, which one of the failure cases passes as the song.
juce::File scratch (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}
} // namespace

TEST (RenderTool, RendersTheDemoSongWithItsReport)
{
    const auto wav = scratch ("demo-cues.wav");
    const auto report = scratch ("demo-report.json");
    const auto run = runTool ({"--midi", demoSongFile ().getFullPathName (), "--out", wav.getFullPathName (),
                               "--report", report.getFullPathName (), "--voice", "female", "--language", "en"});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains (wav.getFullPathName ()));

    // createReaderFor takes over the released stream: the reader owns it from then on, and the
    // true argument has it deleted if the file cannot be opened as WAV.
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (wav.createInputStream ().release (), true));
    ASSERT_NE (reader, nullptr);
    // No --sample-rate was passed, so this is the tool's default rate. The track has a single
    // channel.
    EXPECT_EQ (reader->sampleRate, 48'000.0);
    EXPECT_EQ (reader->numChannels, 1u);

    const auto json = juce::JSON::parse (report);
    EXPECT_TRUE (static_cast<bool> (json["verified"]));
    // Ties the report to the audio: the sample count it states must be the length of the file just
    // read.
    EXPECT_EQ (static_cast<juce::int64> (json["sampleCount"]), reader->lengthInSamples);
    const auto* events = json["events"].getArray ();
    ASSERT_NE (events, nullptr);
    // The report holds one event for each cue it expected, and the song's first bar is spoken as
    // "one".
    EXPECT_EQ (static_cast<int> (json["expectedCues"]), events->size ());
    EXPECT_EQ ((*events)[0]["status"].toString (), "emitted");
    EXPECT_EQ ((*events)[0]["text"].toString (), "one");
}

TEST (RenderTool, FailsWithTheSystemsTextAndLeavesNoFile)
{
    const auto wav = scratch ("missing-cues.wav");
    const auto fifo = scratch ("song-pipe.mid");
    // mkfifo refuses a name that exists, so a pipe left by an earlier run has to go first.
    fifo.deleteFile ();
    ASSERT_EQ (::mkfifo (fifo.getFullPathName ().toRawUTF8 (), 0600), 0);
    const auto song = demoSongFile ().getFullPathName ();
    struct Case
    {
        const char* name;
        juce::StringArray args;
        juce::String message; // the whole last line of the output
    };
    const juce::String rateStep = " (a whole number, -1 to 5)";
    const juce::String sampleRate = " (a whole number of hertz, 8000 to 192000)";
    // Several values lie just outside a limit or would slip through a lenient parser. 6 is one
    // above the highest step and 7999 one below the lowest rate. 4294967296 is 2 to the power of
    // 32 and would become 0, a valid step, if it were cut to 32 bits. "4.8e4" equals 48000 but is
    // not written as a whole number.
    const Case cases[] = {
        {"missing MIDI file",
         {"--midi", scratch ("absent.mid").getFullPathName (), "--out", wav.getFullPathName ()},
         "MIDI file not found"},
        {"a FIFO as the song",
         {"--midi", fifo.getFullPathName (), "--out", wav.getFullPathName ()},
         "MIDI file must be a regular file, not a device or pipe"},
        {"a pack that does not exist",
         {"--midi", song, "--out", wav.getFullPathName (), "--pack", scratch ("none.pak").getFullPathName ()},
         "Speech pack file does not exist."},
        {"unknown voice",
         {"--midi", song, "--out", wav.getFullPathName (), "--voice", "robot"},
         "invalid option: --voice robot"},
        {"rate step out of range",
         {"--midi", song, "--out", wav.getFullPathName (), "--rate-step", "6"},
         "invalid option: --rate-step 6" + rateStep},
        {"a doubled minus",
         {"--midi", song, "--out", wav.getFullPathName (), "--rate-step", "--1"},
         "invalid option: --rate-step --1" + rateStep},
        {"a minus inside",
         {"--midi", song, "--out", wav.getFullPathName (), "--rate-step", "1-1"},
         "invalid option: --rate-step 1-1" + rateStep},
        {"a step past 32 bits",
         {"--midi", song, "--out", wav.getFullPathName (), "--rate-step", "4294967296"},
         "invalid option: --rate-step 4294967296" + rateStep},
        {"a fractional rate",
         {"--midi", song, "--out", wav.getFullPathName (), "--sample-rate", "48000.5"},
         "invalid option: --sample-rate 48000.5" + sampleRate},
        {"a rate in exponent form",
         {"--midi", song, "--out", wav.getFullPathName (), "--sample-rate", "4.8e4"},
         "invalid option: --sample-rate 4.8e4" + sampleRate},
        {"a rate below any device",
         {"--midi", song, "--out", wav.getFullPathName (), "--sample-rate", "7999"},
         "invalid option: --sample-rate 7999" + sampleRate},
        {"a folder as the song",
         {"--midi", scratch ({}).getFullPathName (), "--out", wav.getFullPathName ()},
         "--midi names a folder, not a MIDI file: " + scratch ({}).getFullPathName ()},
    };
    for (const auto& c : cases)
    {
        const auto run = runTool (c.args);
        EXPECT_NE (run.exitCode, 0) << c.name;
        const auto lines = juce::StringArray::fromLines (run.output.trim ());
        // The message must be a complete line of the output, so extra text in that line fails the
        // case, while other lines around it do not.
        EXPECT_TRUE (lines.contains (c.message)) << c.name << ": " << run.output;
        // A refused run must not leave an output file behind, not even an empty one.
        EXPECT_FALSE (wav.exists ()) << c.name;
    }
}

namespace
{
// Reads the whole content for comparison; a file that cannot be read gives an empty block.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST (RenderTool, RefusesOutputsThatWouldDestroyAnotherFile)
{
    const auto folder = freshScratchFolder ("tool-outputs");
    const auto song = folder.getChildFile ("song.mid");
    ASSERT_TRUE (demoSongFile ().copyFileTo (song));
    const auto pack = folder.getChildFile ("speech.pak");
    ASSERT_TRUE (quillbeat::speechPackPath ().copyFileTo (pack));
    // A hard link is a second name for the same file. Comparing paths cannot reveal that, so this
    // case needs a check of the file's identity.
    const auto hardLink = folder.getChildFile ("also-song.mid");
    ASSERT_EQ (::link (song.getFullPathName ().toRawUTF8 (), hardLink.getFullPathName ().toRawUTF8 ()), 0);
    // The link points back to the folder it lies in, so via/song.mid is song.mid reached by
    // another path.
    const auto linkedFolder = folder.getChildFile ("via");
    ASSERT_TRUE (folder.createSymbolicLink (linkedFolder, true));
    const auto symbolic = folder.getChildFile ("link.wav");
    ASSERT_TRUE (song.createSymbolicLink (symbolic, true));
    const auto emptyFolder = folder.getChildFile ("empty");
    ASSERT_TRUE (emptyFolder.createDirectory ());
    const auto fifo = folder.getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName ().toRawUTF8 (), 0600), 0);
    // Taken after all the fixtures exist. From here on, a name that is added or missing after a
    // run, a left-over partial file included, shows as a difference.
    const auto before = namesIn (folder);
    const auto songBytes = bytesOf (song);

    const auto wav = folder.getChildFile ("cues.wav").getFullPathName ();
    const auto path = [] (const juce::File& f) { return f.getFullPathName (); };
    struct Case
    {
        const char* name;
        juce::StringArray args;
        juce::String message;
    };
    // Each case must be refused for its own reason. link.wav leads to the song, yet the expected
    // message is about the link, not about --midi, so the link check has to come before the
    // comparison of files. For a missing folder the message names the folder rather than the
    // output in it.
    const Case cases[] = {
        {"the song as output",
         {"--midi", path (song), "--out", path (song)},
         "--out must not be the same file as --midi: " + path (song)},
        {"a hard link to the song",
         {"--midi", path (song), "--out", path (hardLink)},
         "--out must not be the same file as --midi: " + path (hardLink)},
        {"the song through a linked folder",
         {"--midi", path (song), "--out", path (linkedFolder) + "/song.mid"},
         "--out must not be the same file as --midi: " + path (linkedFolder) + "/song.mid"},
        {"the pack as output",
         {"--midi", path (song), "--pack", path (pack), "--out", path (pack)},
         "--out must not be the same file as --pack: " + path (pack)},
        {"the report on the track",
         {"--midi", path (song), "--out", wav, "--report", wav},
         "--report must not be the same file as --out: " + wav},
        {"the report on the song",
         {"--midi", path (song), "--out", wav, "--report", path (song)},
         "--report must not be the same file as --midi: " + path (song)},
        {"an empty folder",
         {"--midi", path (song), "--out", path (emptyFolder)},
         "--out must be a regular file or a new name, not a folder: " + path (emptyFolder)},
        {"a FIFO",
         {"--midi", path (song), "--out", path (fifo)},
         "--out must be a regular file or a new name, not a device, FIFO or socket: " + path (fifo)},
        {"a link",
         {"--midi", path (song), "--out", path (symbolic)},
         "--out must be a regular file or a new name, not a link: " + path (symbolic)},
        {"a missing folder",
         {"--midi", path (song), "--out", path (folder) + "/absent/cues.wav"},
         "--out names a folder that does not exist: " + path (folder) + "/absent"},
        {"a device as report",
         {"--midi", path (song), "--out", wav, "--report", "/dev/null"},
         "--report must be a regular file or a new name, not a device, FIFO or socket: /dev/null"},
    };
    for (const auto& c : cases)
    {
        const auto run = runTool (c.args);
        EXPECT_NE (run.exitCode, 0) << c.name;
        // The last line: Debug builds of the framework print their version first.
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trim ()).strings.getLast (), c.message) << c.name;
        // Several cases aim at the song itself, by its name, by links or as the report, so its
        // bytes are compared after every run.
        EXPECT_TRUE (bytesOf (song) == songBytes) << c.name;
        EXPECT_EQ (namesIn (folder), before) << c.name;
        // The list of names would not notice if the empty folder had been replaced by a file of
        // the same name.
        EXPECT_TRUE (emptyFolder.isDirectory ()) << c.name;
    }
}

// At 960 quarter notes a minute a quarter lasts 62.5 ms, and a bar of 1/64 a sixteenth of that,
// about 3.9 ms. The output file exists beforehand, so the test can tell whether a failing render
// touches it.
TEST (RenderTool, AFailingRenderKeepsTheOutputThatWasThere)
{
    const auto folder = freshScratchFolder ("tool-keeps-output");
    // Bars of 1/64 at 960 BPM are too short for any cue, so the render fails after it started.
    const auto song = writeSongMidi (folder.getChildFile ("tiny.mid"), {{1, 1, 64, 960.0}}, 6);
    const auto wav = folder.getChildFile ("cues.wav");
    ASSERT_TRUE (wav.replaceWithText ("the last good take"));
    const auto run = runTool ({"--midi", song.getFullPathName (), "--out", wav.getFullPathName ()});
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("Generation incomplete")) << run.output;
    EXPECT_EQ (wav.loadFileAsString (), "the last good take");
    // Just the song and the old track may remain, so the failed render must also have removed any
    // partial file it wrote.
    EXPECT_EQ (namesIn (folder), juce::StringArray ({"cues.wav", "tiny.mid"}));
}

TEST (RenderTool, HelpPrintsTheUsageAndSucceeds)
{
    // The second list lacks --out and ends in --help: asking for help must win over the check for
    // missing options.
    for (const auto& args : {juce::StringArray{"--help"}, juce::StringArray{"--midi", "x.mid", "--help"}})
    {
        const auto run = runTool (args);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("usage: quillbeat-render --midi SONG.mid --out CUES.wav")) << run.output;
        EXPECT_FALSE (run.output.contains ("missing value")) << run.output;
    }
}

namespace
{
// The tool started directly, so that the test can stop it, signal it and reap it by its process id.
class RunningTool
{
public:
    RunningTool (const juce::StringArray& args, const juce::File& log)
    {
        const auto tool = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                              .getSiblingFile ("quillbeat-render")
                              .getFullPathName ()
                              .toStdString ();
        // The strings have to outlive the spawn call and must not move, because argv points into
        // them. The vector is therefore complete before the first pointer is taken.
        std::vector<std::string> words{tool};
        for (const auto& arg : args)
            words.push_back (arg.toStdString ());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back (word.data ());
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back (nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        const auto logPath = log.getFullPathName ().toStdString ();
        // The order counts: standard output is opened on the log first and then duplicated to
        // standard error, so both end up in the same file.
        posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        // On failure the value of pid is not to be relied on, so it is set to -1, which the
        // destructor and the tests recognise as "not started".
        if (posix_spawn (&pid, tool.c_str (), &actions, nullptr, argv.data (), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~RunningTool ()
    {
        // Both conditions protect other processes. kill with -1 would reach every process this
        // user may signal, and the id of a reaped process may already belong to another one.
        // SIGKILL also ends a stopped tool, so a test that returns early leaves none behind.
        if (pid > 0 && !reaped)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    // Stops the tool while its partial file is in the folder and leaves it stopped; false when it ended first.
    bool stopWhileWriting (const juce::File& folder)
    {
        // Alternates between stopping the tool and letting it run for 2 ms, until a partial file
        // shows up. The folder is looked at only while the tool is stopped, so the file cannot
        // vanish between the look and the signal that the test sends next.
        for (;;)
        {
            ::kill (pid, SIGSTOP);
            // WUNTRACED makes waitpid return when the child has merely stopped. kill alone does
            // not wait for that, so the tool could still be running when the folder is read.
            int status = 0;
            if (::waitpid (pid, &status, WUNTRACED) != pid || !WIFSTOPPED (status))
            {
                // The tool has ended and waitpid has collected its status, so the destructor must
                // not signal this id any more.
                reaped = true;
                return false;
            }
            if (!partialsIn (folder).isEmpty ())
                return true;
            ::kill (pid, SIGCONT);
            ::usleep (2000);
        }
    }

    // Sends the signal to the stopped tool, lets it go on and waits for its end: its raw wait status.
    int signalAndWait (int signal)
    {
        ::kill (pid, signal);
        ::kill (pid, SIGCONT);
        // The signal was sent before SIGCONT on purpose: it stays pending while the tool is
        // stopped and is there as soon as the tool continues, so the tool cannot first finish its
        // track. SIGKILL needs no SIGCONT. The loop waits until the status shows a normal exit or
        // a death by signal.
        int status = 0;
        while (::waitpid (pid, &status, 0) == pid && !WIFEXITED (status) && !WIFSIGNALED (status))
        {
        }
        reaped = true;
        return status;
    }

    // Finds the tool's unfinished output by its suffix. These names begin with a dot, so namesIn
    // has to list hidden files as well.
    static juce::StringArray partialsIn (const juce::File& folder)
    {
        juce::StringArray partials;
        for (const auto& name : namesIn (folder))
            if (name.endsWith (".partial"))
                partials.add (name);
        return partials;
    }

    // Read by the tests, to see whether the start worked and to recognise the process id in the
    // name of the partial file.
    pid_t pid = -1;

private:
    // Set once waitpid has collected the process; after that pid must not be signalled again.
    bool reaped = false;
};

// A song long enough that the tool is still writing when the test stops it: 600 bars, rendered at 8 kHz.
juce::File longSong (const juce::File& folder)
{
    // A bar of 4/4 at 140 BPM lasts about 1.71 s, so 600 bars make roughly 17 minutes of audio.
    return writeSongMidi (folder.getChildFile ("long.mid"), {{1, 4, 4, 140.0}}, 600);
}
} // namespace

TEST (RenderTool, AStopSignalRemovesItsPartialFileAndKeepsTheTrackThatWasThere)
{
    // Each signal gets a cleared folder and a process of its own, so one round's files cannot
    // affect the next.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        SCOPED_TRACE (::strsignal (signal));
        const auto folder = freshScratchFolder ("tool-signal");
        const auto song = longSong (folder);
        const auto wav = folder.getChildFile ("cues.wav");
        ASSERT_TRUE (wav.replaceWithText ("the last good take"));
        // The log lies beside the folder, not in it, because the list of names at the end has to
        // match exactly.
        RunningTool tool ({"--midi", song.getFullPathName (), "--out", wav.getFullPathName (), "--sample-rate", "8000"},
                          folder.getSiblingFile ("tool-signal.log"));
        ASSERT_GT (tool.pid, 0);
        ASSERT_TRUE (tool.stopWhileWriting (folder)) << "the render ended before the test could stop it";
        const auto status = tool.signalAndWait (signal);
        // The tool must end by the signal itself and not by an ordinary exit code, although it has
        // to remove its partial file first. A parent process can then see that it was interrupted.
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signal) << "wait status " << status;
        EXPECT_EQ (namesIn (folder), juce::StringArray ({"cues.wav", "long.mid"}));
        EXPECT_EQ (wav.loadFileAsString (), "the last good take");
    }
}

TEST (RenderTool, TheNextRenderSweepsWhatAKilledOneLeftAndNothingElse)
{
    const auto folder = freshScratchFolder ("tool-killed");
    const auto wav = folder.getChildFile ("cues.wav");
    // Kept outside the block, because the name is still needed after the killed tool's object is
    // gone.
    juce::String killedPartial;
    {
        RunningTool tool (
            {"--midi", longSong (folder).getFullPathName (), "--out", wav.getFullPathName (), "--sample-rate", "8000"},
            folder.getSiblingFile ("tool-killed.log"));
        ASSERT_TRUE (tool.stopWhileWriting (folder)) << "the render ended before the test could stop it";
        const auto partials = RunningTool::partialsIn (folder);
        ASSERT_EQ (partials.size (), 1);
        killedPartial = partials[0];
        // The name holds the output's name and the writer's process id, for example
        // ".cues.wav.4711-" and a further part. The sweep tested below depends on both: the first
        // says whose file it is, the second whether its writer still runs.
        EXPECT_TRUE (killedPartial.startsWith (".cues.wav." + juce::String (tool.pid) + "-")) << killedPartial;
        const auto status = tool.signalAndWait (SIGKILL);
        // SIGKILL cannot be handled, so here the tool has no chance to clean up.
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL);
    }
    // Without this left-over file the rest of the test would pass with nothing to sweep.
    ASSERT_TRUE (folder.getChildFile (killedPartial).existsAsFile ()) << "a killed writer cleans nothing up";

    // A running writer's file (this test's process is alive) and another output's are not the sweep's.
    const auto running = ".cues.wav." + juce::String (static_cast<int> (::getpid ())) + "-0123abcd.partial";
    ASSERT_TRUE (folder.getChildFile (running).replaceWithText ("a writer at work"));
    // Keeps the dead writer's id and suffix and changes the output's name alone:
    // ".cues.wav.4711-x.partial" becomes ".other.wav.4711-x.partial". If it survives, the sweep
    // has told the two outputs apart by name.
    const auto otherOutput = ".other.wav." + killedPartial.fromFirstOccurrenceOf (".cues.wav.", false, false);
    ASSERT_TRUE (folder.getChildFile (otherOutput).replaceWithText ("another output's"));

    const auto song = writeSongMidi (folder.getChildFile ("short.mid"), {{1, 4, 4, 120.0}}, 4);
    const auto run = runTool ({"--midi", song.getFullPathName (), "--out", wav.getFullPathName ()});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The killed tool's partial file is missing from this list, so the comparison fails if it is
    // still there. Sorting with regard to case gives the order in which namesIn returns the names.
    juce::StringArray expected{running, otherOutput, "cues.wav", "long.mid", "short.mid"};
    expected.sort (false);
    EXPECT_EQ (namesIn (folder), expected);
}

// A full disk: a small file system of the test's own, mounted in a user namespace (no root needed); where
// the system allows no user namespaces the case cannot be made and is skipped.
TEST (RenderTool, AFullDiskNamesTheFileAndTheReasonAndKeepsTheTrackThatWasThere)
{
    // Tries the same unshare options with a command that does nothing, so a system that forbids
    // them leads to a skip and not to a failure.
    if (std::system ("unshare --user --map-root-user --mount true > /dev/null 2>&1") != 0)
        GTEST_SKIP () << "no user namespaces here: no small file system can be mounted";
    const auto folder = freshScratchFolder ("tool-full-disk");
    const auto disk = folder.getChildFile ("disk");
    ASSERT_TRUE (disk.createDirectory ());
    const auto script = folder.getChildFile ("fill.sh");
    // The mount exists only inside the namespace and is gone when the shell ends, so the script
    // itself has to print the exit code, the folder's content and the track. set -e ends it if the
    // mount or the old track cannot be made; set +e then lets it continue after the tool's
    // expected failure.
    ASSERT_TRUE (script.replaceWithText ("set -e\n"
                                         "mount -t tmpfs -o size=1m quillbeat-test \"$1\"\n"
                                         "printf 'the last good take' > \"$1/cues.wav\"\n"
                                         "set +e\n"
                                         "\"$2\" --midi \"$3\" --out \"$1/cues.wav\"\n"
                                         "echo \"exit $?\"\n"
                                         "ls -A \"$1\"\n"
                                         "cat \"$1/cues.wav\"\n",
                                         false, false, "\n"));
    const auto tool =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("quillbeat-render");
    juce::ChildProcess process;
    // The script's $1 is the mount point, $2 the tool and $3 the song. With no flags given, start
    // captures standard error along with standard output, so the tool's message is among the
    // lines.
    ASSERT_TRUE (process.start (juce::StringArray{"unshare", "--user", "--map-root-user", "--mount", "sh",
                                                  script.getFullPathName (), disk.getFullPathName (),
                                                  tool.getFullPathName (), demoSongFile ().getFullPathName ()}));
    const auto lines = juce::StringArray::fromLines (process.readAllProcessOutput ().trim ());
    process.waitForProcessToFinish (120'000);
    const auto path = disk.getChildFile ("cues.wav").getFullPathName ();
    EXPECT_TRUE (lines.contains ("Cannot create output file: " + path + " (No space left on device)"))
        << lines.joinIntoString ("\n");
    EXPECT_FALSE (lines.contains ("exit 0"));
    // What the folder held afterwards, and the old track's bytes.
    ASSERT_GE (lines.size (), 2);
    // The listing comes just before the track's text, which is a single line without a line break,
    // so the last two lines are the folder's last name and the old content.
    EXPECT_EQ (lines[lines.size () - 2], "cues.wav") << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[lines.size () - 1], "the last good take");
}
