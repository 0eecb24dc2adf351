#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillbeat::speechpack
{

struct PackEntry
{
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// One voice's sub-pack as it goes into the file: its manifest and its clips.
struct PackSubPack
{
    std::string name;
    juce::var manifest;
    std::vector<PackEntry> entries;
};

// The bytes of a whole speech pack: "QMSP" version 2, each sub-pack a scrambled gzip stream of its
// "QBAT" payload. Deterministic: gzip carries no time stamp. Nothing when a limit is passed.
std::optional<std::vector<std::uint8_t>> writeSpeechPack (const std::vector<PackSubPack>& subPacks,
                                                          juce::String& error);

} // namespace quillbeat::speechpack
