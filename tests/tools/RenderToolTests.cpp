// quillbeat-render run as a separate process, as the main job runs it.
#include "support/SongFixtures.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

using namespace quillbeat::testing;

namespace
{
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

ToolRun runTool (juce::StringArray args)
{
    const auto tool =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("quillbeat-render");
    args.insert (0, tool.getFullPathName ());
    juce::ChildProcess process;
    ToolRun run;
    if (!process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = process.readAllProcessOutput ();
    process.waitForProcessToFinish (120'000);
    run.exitCode = static_cast<int> (process.getExitCode ());
    return run;
}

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

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (wav.createInputStream ().release (), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48'000.0);
    EXPECT_EQ (reader->numChannels, 1u);

    const auto json = juce::JSON::parse (report);
    EXPECT_TRUE (static_cast<bool> (json["verified"]));
    EXPECT_EQ (static_cast<juce::int64> (json["sampleCount"]), reader->lengthInSamples);
    const auto* events = json["events"].getArray ();
    ASSERT_NE (events, nullptr);
    EXPECT_EQ (static_cast<int> (json["expectedCues"]), events->size ());
    EXPECT_EQ ((*events)[0]["status"].toString (), "emitted");
    EXPECT_EQ ((*events)[0]["text"].toString (), "one");
}

TEST (RenderTool, FailsWithTheSystemsTextAndLeavesNoFile)
{
    const auto wav = scratch ("missing-cues.wav");
    struct Case
    {
        const char* name;
        juce::StringArray args;
        const char* message;
    };
    const Case cases[] = {
        {"missing MIDI file",
         {"--midi", scratch ("absent.mid").getFullPathName (), "--out", wav.getFullPathName ()},
         "MIDI file not found"},
        {"unknown voice",
         {"--midi", demoSongFile ().getFullPathName (), "--out", wav.getFullPathName (), "--voice", "robot"},
         "invalid option: --voice robot"},
        {"rate step out of range",
         {"--midi", demoSongFile ().getFullPathName (), "--out", wav.getFullPathName (), "--rate-step", "6"},
         "invalid option: --rate-step 6"},
    };
    for (const auto& c : cases)
    {
        const auto run = runTool (c.args);
        EXPECT_NE (run.exitCode, 0) << c.name;
        EXPECT_TRUE (run.output.contains (c.message)) << c.name << ": " << run.output;
        EXPECT_FALSE (wav.exists ()) << c.name;
    }
}
