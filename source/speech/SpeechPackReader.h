#pragma once

#include "common/JsonReading.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillbeat
{

// One voice's bundle inside a speech pack: its parsed manifest and its clips by file name.
struct SpeechSubPack
{
    juce::var manifest;
    std::unordered_map<std::string, std::vector<std::uint8_t>> entries;
};

// Reads and verifies a whole "speech.pak" file, then answers lookups of sub-packs and entries.
// Belongs to one operation on one thread; a failed open leaves it empty and ready for another open.
class SpeechPackReader
{
public:
    bool open (const juce::File& path);

    bool hasSubPack (const juce::String& name) const;
    std::optional<juce::var> getManifest (const juce::String& subPackName) const;
    std::optional<std::vector<std::uint8_t>> findEntry (const juce::String& subPackName,
                                                        const juce::String& entryName) const;

    const juce::String& getLastError () const noexcept { return lastError; }

    std::unordered_map<std::string, SpeechSubPack> subPacks;
    juce::String lastError;
};

constexpr std::size_t kSpeechPackMaxSubPacks = 8;
constexpr std::size_t kSpeechPackMaxNameBytes = 128;
constexpr std::size_t kSpeechPackMaxDecompressedBytes = 32 * 1024 * 1024;
constexpr std::size_t kSpeechPackInflateReadBytes = 16384;
constexpr std::uint32_t kSpeechPackMaxManifestBytes = 1024 * 1024;
constexpr std::uint32_t kSpeechPackMaxEntries = 4096;
constexpr std::size_t kSpeechPackMaxEntryNameBytes = 255;
constexpr std::uint32_t kSpeechPackMaxEntryBytes = 1024 * 1024;
constexpr int kSpeechManifestMaxDepth = 24;

// True when two entries under one name are the same clip: equal bytes, or Ogg streams that differ
// only in page serial numbers and checksums.
bool isSameSpeechClip (const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

// The reflected CRC-32 of zlib and gzip.
std::uint32_t speechPackCrc32 (const std::uint8_t* data, std::size_t size);

} // namespace quillbeat
