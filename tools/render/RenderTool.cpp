// quillbeat-render: imports a Standard MIDI file, plans its cues and renders the verified cue track.
#include "RenderProgress.h"
#include "RenderToolOptions.h"
#include "RenderToolPaths.h"

#include "common/FileReplace.h"
#include "common/JsonWriter.h"
#include "speech/CueRenderReportJson.h"
#include "speech/CueTrackRenderer.h"
#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechPackPath.h"
#include "timeline/CueList.h"
#include "timeline/MidiTimelineImport.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <iostream>
#include <memory>

using namespace quillbeat;

namespace
{
int fail (const juce::String& message)
{
    std::cerr << message.toStdString () << std::endl;
    return 1;
}

std::vector<CueEvent> planCues (const ProjectTimeline& timeline, const RenderToolOptions& options)
{
    CueListSettings settings;
    settings.useCardinalBarReading = options.cardinal;
    return buildCueList (timeline, options.readingMode, settings, CuePreviewSwitches{}, options.language);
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

int run (const RenderToolOptions& options)
{
    const auto packFile = options.packFile == juce::File () ? speechPackPath () : options.packFile;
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
    CueTrackRenderOptions renderOptions;
    renderOptions.workers = juce::SystemStats::getNumCpus ();
    auto progress = progressOnATerminal (renderOptions);
    const auto rendered = renderCueTrack (options.outputFile, timeline, cues, library, error, {}, options.rateStep, {},
                                          nullptr, &report, renderOptions);
    if (progress != nullptr)
        progress->finish ();
    if (!rendered)
        return fail (error.isNotEmpty () ? error : juce::String ("render cancelled"));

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
    return run (*options);
}
