// quillbeat-render: imports a Standard MIDI file, plans its cues and renders the verified cue track.
#include "RenderToolOptions.h"
#include "RenderToolPaths.h"

#include "common/FileReplace.h"
#include "common/JsonWriter.h"
#include "speech/CueRenderReportJson.h"
#include "speech/CueTrackRenderer.h"
#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechPackPath.h"
#include "timeline/CuePlan.h"
#include "timeline/MidiTimelineImport.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>

using namespace quillbeat;

namespace
{
// The signal that asked the tool to stop, or 0: the render polls it, so that its temporary file is removed
// on the way out (a closed terminal, Ctrl-C, a plain kill).
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void askToStop (int signal)
{
    stopSignal = signal;
}

void stopOnSignals ()
{
    struct sigaction action
    {
    };
    action.sa_handler = askToStop;
    sigemptyset (&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction (signal, &action, nullptr);
}

// Ends the process by the signal that stopped it, as if it had not been caught.
void endBySignal (int signal)
{
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}

int fail (const juce::String& message)
{
    std::cerr << message.toStdString () << std::endl;
    return 1;
}

std::vector<CueEvent> planCues (const ProjectTimeline& timeline, const RenderToolOptions& options)
{
    CuePlanSettings settings;
    settings.readingMode = options.readingMode;
    settings.barCues.useCardinalBarReading = options.cardinal;
    settings.language = options.language;
    return makeCuePlan (timeline, settings);
}

int run (const RenderToolOptions& options)
{
    const auto packFile = options.packFile == juce::File () ? speechPackPath () : options.packFile;
    if (const auto problem = checkRenderToolInputs (options); problem.isNotEmpty ())
        return fail (problem);
    if (const auto problem = checkRenderToolOutputs (options, packFile); problem.isNotEmpty ())
        return fail (problem);

    MidiImportResult imported;
    importMidiTimeline (imported, options.midiFile, options.sampleRate);
    for (const auto& warning : imported.warnings)
        std::cerr << warning.toStdString () << std::endl;
    if (!imported.timeline.has_value ())
        return fail (imported.error);
    const auto& timeline = *imported.timeline;

    SpeechAssetLibrary library;
    if (!library.loadVoicePackFrom (options.voice, packFile))
        return fail (library.getLastError ());

    CueRenderReport report;
    juce::String error;
    const auto cues = planCues (timeline, options);
    const auto stopAsked = [] { return stopSignal != 0; };
    if (!renderCueTrack (options.outputFile, timeline, cues, library, error, stopAsked, options.rateStep, {}, nullptr,
                         &report))
        return fail (error.isNotEmpty () ? error : juce::String ("render stopped by a signal"));

    std::cout << "cue track: " << options.outputFile.getFullPathName ().toStdString () << " (" << report.sampleCount
              << " samples, " << report.emittedCues << " of " << report.expectedCues << " cues spoken)" << std::endl;
    if (options.reportFile != juce::File ())
    {
        // The track just written is good; only the report is missing, so the track stays.
        if (!replaceFileWithText (options.reportFile, toSingleLineJson (cueRenderReportToVar (report))))
            return fail ("Cannot write report: " + options.reportFile.getFullPathName ());
        std::cout << "report: " << options.reportFile.getFullPathName ().toStdString () << std::endl;
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = parseRenderToolOptions (args, error);
    if (!options.has_value ())
    {
        std::cerr << error.toStdString () << "\n" << kRenderToolUsage;
        return 2;
    }
    if (options->helpWanted)
    {
        std::cout << kRenderToolUsage;
        return 0;
    }
    stopOnSignals ();
    const int exitCode = run (*options);
    // A signal after the track and its report were written stopped nothing.
    if (exitCode != 0 && stopSignal != 0)
        endBySignal (stopSignal);
    return exitCode;
}
