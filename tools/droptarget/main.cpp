// quillbeat-droptarget RECORD [TITLE]: shows a window (named TITLE, "Quillbeat drop target" by default) that
// takes files dropped on it and appends their paths, one per line, to RECORD. Runs until SIGTERM or SIGINT.
#include "DropTargetWindow.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace
{
std::atomic<bool> stopRequested{false};

extern "C" void requestStop (int)
{
    stopRequested = true;
}

// An application of the framework's own, not a bare message loop: only then does it install its X error
// handlers, without which a property atom that a fresh server lacks (no window manager) ends the program.
class DropTargetApplication final : public juce::JUCEApplication, private juce::Timer
{
public:
    const juce::String getApplicationName () override { return "quillbeat-droptarget"; }
    const juce::String getApplicationVersion () override { return "1"; }
    bool moreThanOneInstanceAllowed () override { return true; }

    void initialise (const juce::String&) override
    {
        const auto args = getCommandLineParameterArray ();
        if (args.size () < 1 || args.size () > 2)
        {
            std::cerr << "usage: quillbeat-droptarget RECORD [TITLE]" << std::endl;
            setApplicationReturnValue (2);
            quit ();
            return;
        }
        const auto record = juce::File::getCurrentWorkingDirectory ().getChildFile (args[0]);
        window = std::make_unique<DropTargetWindow> (record, args.size () == 2 ? args[1] : "Quillbeat drop target");
        std::signal (SIGTERM, requestStop);
        std::signal (SIGINT, requestStop);
        // A signal handler may only set a flag; the message thread looks at it.
        startTimer (50);
        std::cerr << "ready" << std::endl;
    }

    void shutdown () override
    {
        stopTimer ();
        window = nullptr;
    }

private:
    void timerCallback () override
    {
        if (stopRequested)
            quit ();
    }

    std::unique_ptr<DropTargetWindow> window;
};
} // namespace

START_JUCE_APPLICATION (DropTargetApplication)
