// Generation of whole songs through the processor (start, generation thread, publication, load to Ready)
// beside the bare renderer on the same songs and the same pool, alternately in one run: wall times, the
// processor's as a multiple of the bare render's, real-time factor, peak memory; and the withdrawal of a
// generated track.
#include "processor/ProcessorTestAccess.h"
#include "processor/QuillbeatAudioProcessor.h"
#include "speech/CueTrackRenderer.h"
#include "support/BenchSongs.h"
#include "timeline/CueList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace quillbeat;
using Access = ProcessorTestAccess;

namespace
{
constexpr double kRate = bench::kSongRate;
using bench::peakResidentMegabytes;

ProjectTimeline songOfBars (int bars)
{
    return bench::songOfBars ("bench-generation-", bars);
}

// The processor writes its cue slots under the user's documents: give the run a home of its own.
class PrivateHome
{
public:
    PrivateHome ()
    {
        const char* home = std::getenv ("HOME");
        previous = home != nullptr ? home : "";
        auto pattern = previous + "/.cache/quillbeat-bench-XXXXXX";
        juce::File (juce::String (previous)).getChildFile (".cache").createDirectory ();
        if (::mkdtemp (pattern.data ()) != nullptr)
        {
            folder = pattern;
            ::setenv ("HOME", folder.c_str (), 1);
        }
    }
    ~PrivateHome ()
    {
        ::setenv ("HOME", previous.c_str (), 1);
        if (!folder.empty ())
            juce::File (juce::String (folder)).deleteRecursively ();
    }

private:
    std::string previous;
    std::string folder;
};

// The processor's pool: a worker per two logical cores, at most eight, below normal priority.
CueTrackRenderOptions processorsPool (CueTrackDigest& digest)
{
    CueTrackRenderOptions options;
    options.workers = std::clamp (juce::SystemStats::getNumCpus () / 2, 1, 8);
    options.belowNormalPriority = true;
    options.digest = &digest;
    return options;
}

// The bare render as the generation thread runs it: the voice loaded, the cues planned and the track
// rendered on the processor's pool, its read-back taking the receipt's hash.
bool renderBare (const ProjectTimeline& timeline, const juce::File& file, juce::String& error)
{
    SpeechAssetLibrary library;
    const auto cues = buildCueList (timeline, BarReadingMode::concise, CueListSettings{},
                                    CuePreviewSwitches{false, false}, AnnouncementLanguage::chinese);
    if (!library.loadVoicePack (0))
    {
        error = library.getLastError ();
        return false;
    }
    CueTrackDigest digest;
    return renderCueTrack (file, timeline, cues, library, error, {}, -1, {}, nullptr, nullptr,
                           processorsPool (digest)) &&
           digest.sha256.isNotEmpty ();
}

// Start to Ready through the processor; false with the status text when it ends in an error.
bool generateOnce (QuillbeatAudioProcessor& processor, const RecordedTimeline& timeline, juce::String& error)
{
    Access::adoptTimeline (processor, timeline); // a new timeline each time: nothing is reused
    processor.startSpeechGeneration ();
    ProcessorStatusSnapshot status;
    for (;;)
    {
        status = processor.takeEditorSnapshot ().status;
        if (status.sessionState == SessionState::Ready || status.sessionState == SessionState::Error)
            break;
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    error = status.statusText;
    return status.sessionState == SessionState::Ready;
}

// The bare render and a generation through the processor, one after the other in every iteration.
void generateBesideTheBareRender (benchmark::State& state)
{
    const PrivateHome home;
    RecordedTimeline timeline;
    static_cast<ProjectTimeline&> (timeline) = songOfBars (static_cast<int> (state.range (0)));
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("bare.wav");
    QuillbeatAudioProcessor processor;
    processor.prepareToPlay (kRate, 512);
    // The bare render speaks Chinese without previews; so does the processor here, whatever the UI language.
    processor.setAnnouncementLanguageByUser (0);
    processor.setAnnouncePreviews (false, false);
    double bareSeconds = 0.0, processorSeconds = 0.0;
    for (auto _ : state)
    {
        juce::String error;
        auto start = juce::Time::getMillisecondCounterHiRes ();
        if (!renderBare (timeline, file, error))
            state.SkipWithError (error.toRawUTF8 ());
        bareSeconds += (juce::Time::getMillisecondCounterHiRes () - start) / 1000.0;
        file.deleteFile ();

        start = juce::Time::getMillisecondCounterHiRes ();
        if (!generateOnce (processor, timeline, error))
            state.SkipWithError (error.toRawUTF8 ());
        processorSeconds += (juce::Time::getMillisecondCounterHiRes () - start) / 1000.0;
    }
    const auto iterations = static_cast<double> (state.iterations ());
    const auto audioSeconds = static_cast<double> (timeline.totalSamples) / kRate;
    state.counters["bare_s"] = bareSeconds / iterations;
    state.counters["processor_s"] = processorSeconds / iterations;
    state.counters["processor_over_bare"] = processorSeconds / bareSeconds;
    state.counters["realtime_factor"] = audioSeconds * iterations / processorSeconds;
    state.counters["peak_rss_MB"] = peakResidentMegabytes ();
}

// What the message thread spends withdrawing a generated track, as the first edit after a generation does:
// the track and its slot folder removed.
void withdrawAGeneratedTrack (benchmark::State& state)
{
    const PrivateHome home;
    RecordedTimeline timeline;
    static_cast<ProjectTimeline&> (timeline) = songOfBars (static_cast<int> (state.range (0)));
    QuillbeatAudioProcessor processor;
    processor.prepareToPlay (kRate, 512);
    processor.setAnnouncementLanguageByUser (0);
    for (auto _ : state)
    {
        state.PauseTiming ();
        juce::String error;
        if (!generateOnce (processor, timeline, error))
            state.SkipWithError (error.toRawUTF8 ());
        state.ResumeTiming ();
        Access::invalidateGeneratedOutput (processor);
    }
}
} // namespace

BENCHMARK (generateBesideTheBareRender)->Arg (200)->Arg (2000)->Unit (benchmark::kSecond)->Iterations (3);
BENCHMARK (withdrawAGeneratedTrack)->Arg (2000)->Unit (benchmark::kMillisecond)->Iterations (3);
