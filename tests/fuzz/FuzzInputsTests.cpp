// Every reader of outside data replays the committed fuzz seeds and every input that ever broke it.
#include "FuzzTargets.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillbeat::fuzz;

namespace
{
// A directory listing comes in no fixed order, so sorting makes failures appear in the same order
// on each machine. Subfolders are not searched.
juce::Array<juce::File> inputsIn (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false);
    files.sort ();
    return files;
}

class FuzzInputs : public ::testing::TestWithParam<FuzzTarget>
{
};

// GoogleTest accepts just letters, digits and underscores in these names, and they must be unique,
// so two targets must not differ merely by '-' and '_'.
std::string testName (const ::testing::TestParamInfo<FuzzTarget>& target)
{
    auto name = std::string (target.param.name);
    std::replace (name.begin (), name.end (), '-', '_');
    return name;
}
} // namespace

TEST_P (FuzzInputs, SeedsAndEveryInputThatOnceBrokeTheReaderAreReadSafely)
{
    const auto& target = GetParam ();
    const auto folder = juce::File (QUILLBEAT_TEST_DATA_DIR).getChildFile ("fuzz").getChildFile (target.name);
    const auto seeds = inputsIn (folder.getChildFile ("seeds"));
    EXPECT_FALSE (seeds.isEmpty ()) << "a fuzz target without seeds: " << folder.getFullPathName ();
    auto inputs = seeds;
    // Unlike the seeds, this folder may be missing or empty.
    inputs.addArray (inputsIn (folder.getChildFile ("regressions")));
    for (const auto& file : inputs)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName ();
        EXPECT_EQ (target.run (static_cast<const std::uint8_t*> (bytes.getData ()), bytes.getSize ()), 0)
            << file.getFileName ();
    }
}

// A target added to fuzzTargets gets its test here, but fails until its seeds folder has a file.
INSTANTIATE_TEST_SUITE_P (EveryReader, FuzzInputs, ::testing::ValuesIn (fuzzTargets ()), testName);
