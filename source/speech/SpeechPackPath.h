#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quillbeat
{

// Where the speech pack lives: <folder of the running module>/../Resources/speech.pak, recomputed on
// every call. Inside a plug-in the module is the plug-in's own library, elsewhere the program file.
juce::File speechPackPath ();

// The file of the module (shared library or program) that holds this code.
juce::File currentModuleFile ();

constexpr std::int64_t kSpeechPackMinFileBytes = 8;
constexpr std::int64_t kSpeechPackMaxFileBytes = 16 * 1024 * 1024;
constexpr std::size_t kSpeechPackReadPieceBytes = 65536;

// Reads the whole pack file into memory under its limits, refusing links, devices and files that change
// while being read. On failure returns nothing and sets error. afterEachPiece, when set, runs after
// every piece is read; tests use it to change the file mid-read.
std::optional<std::vector<std::uint8_t>> readSpeechPackFile (const juce::File& file, juce::String& error,
                                                             const std::function<void ()>& afterEachPiece = {});

} // namespace quillbeat
