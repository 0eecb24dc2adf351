#pragma once

// Builds speech packs byte by byte for the reader and library tests, layer by layer, so a test can
// break exactly one rule of the container.
#include "speech/SpeechTestClips.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace quillbeat::testing
{
struct FixtureEntry
{
    std::string name;
    Bytes bytes;
};

struct FixtureSubPack
{
    std::string name;
    std::string manifest;
    std::vector<FixtureEntry> entries;
    std::optional<std::uint32_t> entryCount; // written instead of the number of entries
};

// The decompressed "QBAT" payload of a sub-pack.
Bytes payloadOf (const FixtureSubPack& subPack);
// A real gzip member of the payload (no time stamp).
Bytes gzipOf (const Bytes& payload);
// XOR with the pack key (its own inverse).
Bytes scrambled (Bytes data);

struct FixtureRecord
{
    std::string name;
    Bytes data; // written as is: already scrambled
};

Bytes containerOf (const std::vector<FixtureRecord>& records, std::uint16_t version = 2,
                   std::optional<std::uint16_t> count = std::nullopt);

// A whole pack of well-formed sub-packs.
Bytes packOf (const std::vector<FixtureSubPack>& subPacks);

// {"sampleRate": 48000, "entries": [{"key": k, "file": f, "text": k} ...]} for (key, file) pairs.
std::string manifestFor (const std::vector<std::pair<std::string, std::string>>& keysAndFiles);

// A sub-pack whose manifest lists one key per entry, with key = "atom/" + entry name.
FixtureSubPack subPackWith (const std::string& name, std::vector<FixtureEntry> entries);

// A fresh file in this test process's own temporary folder.
juce::File writeTempFile (const Bytes& bytes, const juce::String& name = "speech.pak");
juce::File freshTempFolder ();
} // namespace quillbeat::testing
