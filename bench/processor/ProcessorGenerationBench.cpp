// Generation of whole songs through the processor (start, generation thread, publication, load to Ready)
// beside the bare renderer on the same songs in the same run: wall time, real-time factor, peak memory.
#include "processor/ProcessorTestAccess.h"
#include "processor/QuillbeatAudioProcessor.h"
#include "processor/automation/ArtifactReceipt.h"
#include "speech/CueTrackRenderer.h"
#include "support/BenchSongs.h"
#include "timeline/CueList.h"

#include <benchmark/benchmark.h>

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

void report (benchmark::State& state, const ProjectTimeline& timeline, double seconds)
{
    const auto audioSeconds = static_cast<double> (timeline.totalSamples) / kRate;
    state.counters["realtime_factor"] = audioSeconds * static_cast<double> (state.iterations ()) / seconds;
    state.counters["wall_s"] = seconds / static_cast<double> (state.iterations ());
    state.counters["peak_rss_MB"] = peakResidentMegabytes ();
}

// The bare render followed by the SHA-256 receipt that every pass must take of its file.
bool renderOnce (const ProjectTimeline& timeline, const juce::File& file, bool hash, juce::String& error)
{
    SpeechAssetLibrary library;
    const auto cues = buildCueList (timeline, BarReadingMode::concise, CueListSettings{},
                                    CuePreviewSwitches{false, false}, AnnouncementLanguage::chinese);
    if (!library.loadVoicePack (0))
    {
        error = library.getLastError ();
        return false;
    }
    if (!renderCueTrack (file, timeline, cues, library, error, {}, -1, {}, nullptr, nullptr))
        return false;
    if (!hash)
        return true;
    AutomationArtifacts::ArtifactReceipt receipt;
    ErrorInfo hashError;
    if (AutomationArtifacts::makeArtifactReceipt (file.getFullPathName (), receipt, hashError, {}))
        return true;
    error = hashError.message;
    return false;
}

// The renderer alone, optionally with the artifact receipt's hash of the finished file.
void bareRender (benchmark::State& state, bool hash)
{
    const PrivateHome home;
    const auto timeline = songOfBars (static_cast<int> (state.range (0)));
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("bare.wav");
    double seconds = 0.0;
    for (auto _ : state)
    {
        juce::String error;
        const auto start = juce::Time::getMillisecondCounterHiRes ();
        if (!renderOnce (timeline, file, hash, error))
            state.SkipWithError (error.toRawUTF8 ());
        seconds += (juce::Time::getMillisecondCounterHiRes () - start) / 1000.0;
    }
    report (state, timeline, seconds);
    if (hash)
        state.counters["file_MB"] = static_cast<double> (file.getSize ()) / 1048576.0;
}

void bareRenderAndHash (benchmark::State& state)
{
    bareRender (state, true);
}

void bareRenderCueTrack (benchmark::State& state)
{
    bareRender (state, false);
}

void generateThroughProcessor (benchmark::State& state)
{
    const PrivateHome home;
    RecordedTimeline timeline;
    static_cast<ProjectTimeline&> (timeline) = songOfBars (static_cast<int> (state.range (0)));
    QuillbeatAudioProcessor processor;
    processor.prepareToPlay (kRate, 512);
    // The bare render speaks Chinese without previews; so does the processor here, whatever the UI language.
    processor.setAnnouncementLanguageByUser (0);
    processor.setAnnouncePreviews (false, false);
    double seconds = 0.0;
    for (auto _ : state)
    {
        Access::adoptTimeline (processor, timeline); // a new timeline each time: nothing is reused
        const auto start = juce::Time::getMillisecondCounterHiRes ();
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
        seconds += (juce::Time::getMillisecondCounterHiRes () - start) / 1000.0;
        if (status.sessionState != SessionState::Ready)
            state.SkipWithError (status.statusText.toRawUTF8 ());
    }
    report (state, timeline, seconds);
}
} // namespace

BENCHMARK (bareRenderCueTrack)->Arg (200)->Arg (2000)->Unit (benchmark::kSecond)->Iterations (3);
BENCHMARK (bareRenderAndHash)->Arg (200)->Arg (2000)->Unit (benchmark::kSecond)->Iterations (3);
BENCHMARK (generateThroughProcessor)->Arg (200)->Arg (2000)->Unit (benchmark::kSecond)->Iterations (3);
