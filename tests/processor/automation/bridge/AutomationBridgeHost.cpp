// Runs the standalone automation bridge over a real document service on a real message loop, so that a
// client on the real socket can drive it (automation_bridge_test.py).
//
//   quillbeat_automation_bridge_host [--request-deadline-ms N] [--read-timeout-ms N]
//
// Prints "ready <instanceId> <socket path>", or "failed <code> <path>: <message>" and exits 1. Commands on
// standard input: "block <ms>" holds the message thread, "close-after <ms>" holds it and then destroys the
// bridge, "quit" or the end of input ends the program. "blocking", "unblocked" and "closed" report
// on standard output.
#include "processor/automation/DocumentOnlyOwner.h"
#include "processor/automation/StandaloneAutomationBridge.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

using namespace quillbeat;
using namespace quillbeat::Automation;

namespace
{
std::chrono::milliseconds milliseconds (const char* text)
{
    return std::chrono::milliseconds (std::strtol (text, nullptr, 10));
}

BridgeOptions readOptions (int argc, char** argv)
{
    BridgeOptions options;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i];
        if (name == "--request-deadline-ms")
            options.requestDeadline = milliseconds (argv[i + 1]);
        else if (name == "--read-timeout-ms")
            options.ipc.readTimeout = milliseconds (argv[i + 1]);
    }
    return options;
}

void say (const std::string& line)
{
    std::cout << line << std::endl;
}

// Runs on the message thread.
void runCommand (const std::string& command, std::unique_ptr<StandaloneAutomationBridge>& bridge)
{
    const auto space = command.find (' ');
    const auto name = command.substr (0, space);
    const auto holdFor = std::chrono::milliseconds (
        space == std::string::npos ? 0 : std::strtol (command.c_str () + space + 1, nullptr, 10));
    if (name == "block" || name == "close-after")
    {
        say ("blocking");
        std::this_thread::sleep_for (holdFor);
    }
    if (name == "block")
        say ("unblocked");
    if (name == "close-after")
    {
        bridge.reset ();
        say ("closed");
    }
}
} // namespace

int main (int argc, char** argv)
{
    const auto options = readOptions (argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    testing::DocumentOnlyOwner owner;

    ErrorInfo error;
    auto bridge = StandaloneAutomationBridge::create (owner, error, options);
    if (bridge == nullptr)
    {
        say ("failed " + error.code.toStdString () + " " + error.path.toStdString () + ": " +
             error.message.toStdString ());
        return 1;
    }
    say ("ready " + bridge->getInstanceId ().toStdString () + " " +
         bridge->getSocketFile ().getFullPathName ().toStdString ());

    std::thread commands (
        [&bridge]
        {
            std::string line;
            while (std::getline (std::cin, line) && line != "quit")
                juce::MessageManager::callAsync ([line, &bridge] { runCommand (line, bridge); });
            juce::MessageManager::callAsync ([] { juce::MessageManager::getInstance ()->stopDispatchLoop (); });
        });
    juce::MessageManager::getInstance ()->runDispatchLoop ();
    bridge.reset ();
    commands.join ();
    return 0;
}
