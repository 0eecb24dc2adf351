// The pack builder program: small runs of the real tool with the real synthesisers (Flite, Festival, espeak-ng).
#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechPackReader.h"
#include "timeline/SpeechAtomIds.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace quillbeat
{
namespace
{
// Runs the pack builder as a child process and judges it by its exit code, the bytes it writes and
// what remains in the output folder. Both tests build their arguments with smallRun, which limits
// bars and meters with these three strings. The first test parses the same strings into the id
// ranges it looks up afterwards, so the lookup asks for no bar or meter beyond what the tool was
// told to build. The file counts rely on freshFolder having emptied each folder first.
const char* const kLastBar = "12";
const char* const kMaxNumerator = "3";
const char* const kMaxDenominator = "4";

juce::File tool ()
{
    // The tool is expected beside the test executable, so both binaries have to end up in one
    // directory.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("quillbeat_speechpack");
}

juce::File freshFolder (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    folder.deleteRecursively ();
    folder.createDirectory ();
    return folder;
}

// Gives the tool's exit code, or -1 if it could not start and -2 if it is still running after 60
// seconds. Neither can be mistaken for the 0, 1 or 2 that the tests expect.
int runTool (const juce::StringArray& extra)
{
    juce::StringArray arguments{tool ().getFullPathName ()};
    arguments.addArray (extra);
    juce::ChildProcess process;
    // With stream flags of 0 no output is piped back, so the tool cannot block on a full pipe that
    // nobody reads.
    if (!process.start (arguments, 0))
        return -1;
    if (!process.waitForProcessToFinish (60000))
        return -2;
    return static_cast<int> (process.getExitCode ());
}

juce::StringArray smallRun (const juce::File& output)
{
    return {"--output",    output.getFullPathName (), "--last-bar",   kLastBar, "--max-numerator",
            kMaxNumerator, "--max-denominator",       kMaxDenominator};
}

TEST (SpeechPackTool, BuildsTheSameVerifiedPackEveryTime)
{
    ASSERT_TRUE (tool ().existsAsFile ());
    const auto first = freshFolder ("pack-a").getChildFile ("speech.pak");
    const auto second = freshFolder ("pack-b").getChildFile ("speech.pak");
    ASSERT_EQ (runTool (smallRun (first)), 0);
    ASSERT_EQ (runTool (smallRun (second)), 0);

    juce::MemoryBlock a, b;
    ASSERT_TRUE (first.loadFileAsData (a));
    ASSERT_TRUE (second.loadFileAsData (b));
    EXPECT_TRUE (a == b) << "same inputs, same bytes";
    EXPECT_EQ (first.getParentDirectory ().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
        << "no work files left behind";

    SpeechAtomIdRanges ranges;
    ranges.lastBar = juce::String (kLastBar).getIntValue ();
    ranges.maxMeterNumerator = juce::String (kMaxNumerator).getIntValue ();
    ranges.maxMeterDenominator = juce::String (kMaxDenominator).getIntValue ();
    for (const int32_t voice : {0, 1})
    {
        // A new library for each voice, so atoms loaded for voice 0 cannot answer for voice 1.
        SpeechAssetLibrary library;
        ASSERT_TRUE (library.loadVoicePackFrom (voice, first)) << library.getLastError ();
        for (const auto& id : listSpeechAtomIds (ranges))
            EXPECT_TRUE (library.getAtomAudio (id, 48000.0).has_value ()) << id;
    }
}

TEST (SpeechPackTool, FailsWithoutLeavingAPack)
{
    const auto folder = freshFolder ("pack-fail");
    const auto output = folder.getChildFile ("speech.pak");
    // Each synthesiser speaks some of the pack: without any one of them there is no pack.
    for (const auto* option : {"--espeak", "--flite", "--text2wave"})
    {
        auto withMissingSpeaker = smallRun (output);
        withMissingSpeaker.addArray ({option, folder.getChildFile ("no-such-program").getFullPathName ()});
        EXPECT_EQ (runTool (withMissingSpeaker), 1) << option;
        // Counted inside the loop because the three runs share the folder: a leftover is then
        // reported against the option that caused it.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << option;
    }
    // Bad arguments exit with 2, a failed build with 1: here a missing value, zero jobs and an
    // unknown option.
    EXPECT_EQ (runTool ({"--output"}), 2);
    EXPECT_EQ (runTool ({"--output", output.getFullPathName (), "--jobs", "0"}), 2);
    EXPECT_EQ (runTool ({"--colour", "blue"}), 2);
    EXPECT_FALSE (output.exists ());
}
} // namespace
} // namespace quillbeat
