// Test entry point: every test process runs with a HOME and TMPDIR of its own,
// because JUCE derives the application-data and documents folders from HOME.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "processor/BackgroundJobCount.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

namespace
{
// Debug builds log JUCE's failed assertions here instead of ignoring them: each one fails the test.
class AssertionsFailTests final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;
        if (message.startsWith ("JUCE Assertion failure"))
            ADD_FAILURE () << message;
    }
};

std::string makePrivateHome ()
{
    const char* base = std::getenv ("TMPDIR");
    std::string pattern = std::string (base != nullptr && *base != 0 ? base : "/tmp") + "/quillbeat-test-XXXXXX";
    if (mkdtemp (pattern.data ()) == nullptr)
        std::abort ();
    return pattern;
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = makePrivateHome ();
    const auto tmp = home + "/tmp";
    std::filesystem::create_directories (tmp);
    setenv ("HOME", home.c_str (), 1);
    setenv ("TMPDIR", tmp.c_str (), 1);
    unsetenv ("XDG_CONFIG_HOME");
    unsetenv ("XDG_DATA_HOME");
    unsetenv ("XDG_RUNTIME_DIR");

    AssertionsFailTests assertions;
    juce::Logger::setCurrentLogger (&assertions);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS ();
        // Analyses and auditions of closed processors end on their own; let them before statics go.
        quillbeat::waitForBackgroundJobs (120000);
    }
    juce::Logger::setCurrentLogger (nullptr);

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
