// quillbeat-render: imports a Standard MIDI file, plans its cues and renders the verified cue track.
#include "RenderProgress.h"
#include "RenderToolOptions.h"
#include "RenderToolPaths.h"

#include "common/FileReplace.h"
#include "speech/CueRenderReportJson.h"
#include "speech/CueTrackRenderer.h"
#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechPackPath.h"
#include "timeline/CuePlan.h"
#include "timeline/MidiTimelineImport.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>

using namespace quillbeat;

namespace
{
// The signal that asked the tool to stop, or 0: the render polls it, so that its temporary file is removed
// on the way out (a closed terminal, Ctrl-C, a plain kill). Atomic, as the render's workers poll it too.
std::atomic<int> stopSignal{0};
static_assert (std::atomic<int>::is_always_lock_free, "a signal handler may only store a lock-free atomic");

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

// A long render says how far it is, on standard error when that is a terminal; a pipe or a file gets none.
std::unique_ptr<RenderProgress> progressOnATerminal (CueTrackRenderOptions& renderOptions)
{
    if (::isatty (STDERR_FILENO) != 1)
        return nullptr;
    auto progress =
        std::make_unique<RenderProgress> ([] (const std::string& text) { std::cerr << text << std::flush; },
                                          [] { return juce::Time::getMillisecondCounterHiRes () / 1000.0; });
    renderOptions.onBarWritten = [p = progress.get ()] (std::int32_t bar, std::int32_t totalBars)
    { p->barWritten (bar, totalBars); };
    return progress;
}

// Streamed into its file: a 20,000-bar song's report held whole, as values and as text, took 25 MB.
bool writeReport (const juce::File& file, const CueRenderReport& report)
{
    ReplacementFile replacement (file);
    {
        const auto out = replacement.createOutputStream ();
        if (out == nullptr || !writeCueRenderReportJson (*out, report))
            return false;
    }
    return replacement.commit ();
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
    const auto stopAsked = [] { return stopSignal.load () != 0; };
    CueTrackRenderOptions renderOptions;
    renderOptions.workers = juce::SystemStats::getNumCpus ();
    auto progress = progressOnATerminal (renderOptions);
    const auto rendered = renderCueTrack (options.outputFile, timeline, cues, library, error, stopAsked,
                                          options.rateStep, {}, nullptr, &report, renderOptions);
    if (progress != nullptr)
        progress->finish ();
    if (!rendered)
    {
        const auto code = fail (error.isNotEmpty () ? error : juce::String ("render stopped by a signal"));
        // The partial file is gone; the song, its cues and the voice are left to the process's end: freeing
        // them one by one added 10-25 ms to a stop.
        if (const auto signal = stopSignal.load (); signal != 0)
            endBySignal (signal);
        return code;
    }

    std::cout << "cue track: " << options.outputFile.getFullPathName ().toStdString () << " (" << report.sampleCount
              << " samples, " << report.emittedCues << " of " << report.expectedCues << " cues spoken)" << std::endl;
    if (options.reportFile != juce::File ())
    {
        // The track just written is good; only the report is missing, so the track stays.
        if (!writeReport (options.reportFile, report))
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
    if (const auto signal = stopSignal.load (); exitCode != 0 && signal != 0)
        endBySignal (signal);
    return exitCode;
}
