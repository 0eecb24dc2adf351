// The processor as the standalone program runs it, without a window or an audio device: prepared at
// 44100 Hz, a song imported from a MIDI file, and its automation endpoint serving until told to quit, so that
// a client on the real socket drives the whole render flow (standalone_flow_test.py).
//
//   quillbeat_standalone_driver SONG.mid
//
// Prints "ready <socket path>" once the endpoint is open, or "failed <reason>" and exits 1. Commands on
// standard input: "block <ms>" holds the message thread ("blocking", then "unblocked"); "quit" or the end
// of input ends the program.
#include "processor/BackgroundJobCount.h"
#include "processor/ProcessorTestAccess.h"
#include "processor/QuillbeatAudioProcessor.h"
#include "timeline/MidiTimelineImport.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

using namespace quillbeat;
using Access = ProcessorTestAccess;

namespace
{
constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 512;

void say (const std::string& line)
{
    std::cout << line << std::endl;
}

// What a dropped MIDI file does: the timeline is adopted and a render of it starts.
bool importSong (QuillbeatAudioProcessor& processor, const juce::File& song)
{
    MidiImportResult imported;
    importMidiTimeline (imported, song, kSampleRate);
    if (!imported.timeline.has_value ())
    {
        say ("failed import " + imported.error.toStdString ());
        return false;
    }
    RecordedTimeline timeline;
    static_cast<ProjectTimeline&> (timeline) = *imported.timeline;
    timeline.recordedAtMs = juce::Time::currentTimeMillis ();
    timeline.barEventCount = imported.timeline->totalBars;
    Access::adoptTimeline (processor, timeline);
    processor.startSpeechGeneration ();
    return true;
}

// Waits on the message thread, so the endpoint's posted requests run, until the socket is open.
class ReadyWatch final : public juce::Timer
{
public:
    explicit ReadyWatch (QuillbeatAudioProcessor& watched) : processor (watched) { startTimer (10); }

    void timerCallback () override
    {
        const auto socket = Access::localAutomationSocket (processor);
        if (socket == juce::File ())
            return;
        stopTimer ();
        say ("ready " + socket.getFullPathName ().toStdString ());
    }

private:
    QuillbeatAudioProcessor& processor;
};

void runCommand (const std::string& command)
{
    const auto space = command.find (' ');
    if (command.substr (0, space) != "block")
        return;
    say ("blocking");
    std::this_thread::sleep_for (std::chrono::milliseconds (std::strtol (command.c_str () + space + 1, nullptr, 10)));
    say ("unblocked");
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        say ("failed usage: quillbeat_standalone_driver SONG.mid");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<QuillbeatAudioProcessor> ();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    processor->prepareToPlay (kSampleRate, kBlockSize);
    if (!importSong (*processor, juce::File::getCurrentWorkingDirectory ().getChildFile (argv[1])))
        return 1;
    ReadyWatch watch (*processor);

    std::thread commands (
        []
        {
            std::string line;
            while (std::getline (std::cin, line) && line != "quit")
                juce::MessageManager::callAsync ([line] { runCommand (line); });
            juce::MessageManager::callAsync ([] { juce::MessageManager::getInstance ()->stopDispatchLoop (); });
        });
    juce::MessageManager::getInstance ()->runDispatchLoop ();
    processor.reset ();
    commands.join ();
    // As the standalone program does: the closed processor's analyses end before the statics go.
    waitForBackgroundJobs (kBackgroundJobDrainMs);
    return 0;
}
