#pragma once

// One entry per reader of data from outside the program: each takes arbitrary bytes, feeds them to the
// reader the way the product does and uses what comes back. libFuzzer drives them in the fuzz build;
// the tests replay the committed seeds and every input that ever broke one.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillbeat::fuzz
{
using FuzzEntry = int (*) (const std::uint8_t* data, std::size_t size);

struct FuzzTarget
{
    const char* name; // also the folder of its inputs under tests/data/fuzz
    FuzzEntry run;
};

int fuzzMidiImport (const std::uint8_t* data, std::size_t size);
int fuzzRecordedTimeline (const std::uint8_t* data, std::size_t size);
int fuzzCueOverrides (const std::uint8_t* data, std::size_t size);
int fuzzTextOverrides (const std::uint8_t* data, std::size_t size);
int fuzzUserPrefs (const std::uint8_t* data, std::size_t size);
int fuzzSpeechPack (const std::uint8_t* data, std::size_t size);
int fuzzClipDecoding (const std::uint8_t* data, std::size_t size);
int fuzzProjectState (const std::uint8_t* data, std::size_t size);
int fuzzReleaseRecord (const std::uint8_t* data, std::size_t size);

const std::vector<FuzzTarget>& fuzzTargets ();
} // namespace quillbeat::fuzz
