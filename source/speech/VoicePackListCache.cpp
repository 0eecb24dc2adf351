/*
 * Keeps one shared list of voice packs and refills it only when the file's path, size or time
 * differs from the last read. Each call stats the file, compares under the mutex, then names a
 * private copy.
 */
#include "speech/VoicePackListCache.h"

#include "common/UiTexts.h"

#include <sys/stat.h>

namespace quillbeat
{
VoicePackListCache& VoicePackListCache::shared ()
{
    static VoicePackListCache cache;
    return cache;
}

VoicePackListCache::FileIdentity VoicePackListCache::identityOf (const juce::File& file)
{
    // One stat call for size and time; a missing file has its own identity, so its appearance is noticed.
    FileIdentity identity{file.getFullPathName ()};
    struct stat info
    {
    };
    if (::stat (identity.path.toRawUTF8 (), &info) == 0)
    {
        identity.size = static_cast<int64_t> (info.st_size);
        identity.modifiedMs =
            static_cast<int64_t> (info.st_mtim.tv_sec) * 1000 + static_cast<int64_t> (info.st_mtim.tv_nsec / 1000000);
    }
    return identity;
}

std::vector<VoicePackInfo> VoicePackListCache::list (const juce::File& packFile)
{
    // Taken before the pack is read, so a file changed during the read differs from the stored
    // identity and the next call reads again.
    const auto identity = identityOf (packFile);
    std::vector<VoicePackInfo> result;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (readFrom != identity)
        {
            rows = SpeechAssetLibrary::listVoicePacksFrom (packFile);
            readFrom = identity;
            ++packReads;
        }
        result = rows;
    }
    // Names go into the caller's copy outside the lock, so a language switch needs no new read.
    for (auto& row : result)
        row.displayName = textVoiceDisplayName (row.pack);
    return result;
}

int VoicePackListCache::getPackReadCount () const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return packReads;
}
} // namespace quillbeat
