#pragma once

#include "speech/SpeechAssetLibrary.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

// The voice list without reading the speech pack on every refresh: the pack is read again only when its
// file's identity (path, size, modification time) changes. Display names follow the UI language of the
// moment of each call.
namespace quillbeat
{
class VoicePackListCache
{
public:
    // The one the windows share; any thread.
    static VoicePackListCache& shared ();

    // SpeechAssetLibrary::listVoicePacksFrom (packFile), read from the pack only when it changed.
    std::vector<VoicePackInfo> list (const juce::File& packFile);

    // How often the pack was read; for tests and benchmarks.
    int getPackReadCount () const;

private:
    struct FileIdentity
    {
        juce::String path;
        int64_t size = -1;
        int64_t modifiedMs = 0;
        bool operator== (const FileIdentity&) const = default;
    };

    static FileIdentity identityOf (const juce::File& file);

    mutable std::mutex mutex;
    std::optional<FileIdentity> readFrom;
    std::vector<VoicePackInfo> rows;
    int packReads = 0;
};
} // namespace quillbeat
