// Opening the real speech pack, loading a voice and decoding its atoms: the cost every operation pays.
#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechClipDecoder.h"
#include "speech/SpeechPackPath.h"
#include "speech/SpeechPackReader.h"

#include <benchmark/benchmark.h>

namespace quillbeat
{
namespace
{
// The reader is a local of the loop body, so each iteration opens the pack with a new reader, and
// destroying it is part of the time.
void openSpeechPack (benchmark::State& state)
{
    for (auto _ : state)
    {
        SpeechPackReader reader;
        if (!reader.open (speechPackPath ()))
            state.SkipWithError (reader.getLastError ().toRawUTF8 ());
        benchmark::DoNotOptimize (reader.subPacks.size ());
    }
}
BENCHMARK (openSpeechPack)->Unit (benchmark::kMillisecond);

// As with the reader above, a new library per iteration keeps a load from finding the voice
// already present.
void loadVoice (benchmark::State& state)
{
    for (auto _ : state)
    {
        SpeechAssetLibrary library;
        if (!library.loadVoicePack (0))
            state.SkipWithError (library.getLastError ().toRawUTF8 ());
        benchmark::DoNotOptimize (library.getEntries ().size ());
    }
}
BENCHMARK (loadVoice)->Unit (benchmark::kMillisecond);

// Every atom of one voice decoded and resampled once, at the given rate.
void decodeEveryAtom (benchmark::State& state)
{
    // This library only supplies the list of keys; the timed passes decode with libraries of their
    // own.
    SpeechAssetLibrary probe;
    if (!probe.loadVoicePack (0))
    {
        state.SkipWithError (probe.getLastError ().toRawUTF8 ());
        return;
    }
    std::vector<juce::String> keys;
    for (const auto& entry : probe.getEntries ())
        keys.push_back (juce::String (entry.first));

    const auto rate = static_cast<double> (state.range (0));
    for (auto _ : state)
    {
        // Each pass gets a new library, loaded with the clock stopped, so no atom is already
        // decoded by an earlier pass. The clock runs again when the library is destroyed at the
        // end of the body.
        state.PauseTiming ();
        SpeechAssetLibrary library;
        library.loadVoicePack (0);
        state.ResumeTiming ();
        for (const auto& key : keys)
            benchmark::DoNotOptimize (library.getAtomAudio (key, rate));
    }
    // Items are atoms, so the rate reads as atoms per second.
    state.SetItemsProcessed (state.iterations () * static_cast<int64_t> (keys.size ()));
}
BENCHMARK (decodeEveryAtom)->Arg (48000)->Arg (44100)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace quillbeat
