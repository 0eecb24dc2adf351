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

#include <iostream>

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
    CuePlanSettings settings;
    settings.readingMode = options.readingMode;
    settings.barCues.useCardinalBarReading = options.cardinal;
    settings.language = options.language;
    return makeCuePlan (timeline, settings);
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
    if (!renderCueTrack (options.outputFile, timeline, cues, library, error, {}, options.rateStep, {}, nullptr,
                         &report))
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
