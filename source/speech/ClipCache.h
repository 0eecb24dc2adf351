#pragma once

#include "speech/SpeechAssetLibrary.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quillbeat
{

// One prepared atom clip. direct: trimmed straight from the library; otherwise derived from other atoms
// (a positional variant served by its base atom, a run of digits, a composed whole number).
struct ClipCacheEntry
{
    std::shared_ptr<const juce::AudioBuffer<float>> clip;
    int64_t cost = 0;
    bool direct = false;
};

// Prepared atom clips of one operation (a render, an audition, an analysis), bounded by cost and count,
// the least recently used evicted first; the first entry put under a key stays. Emptied when bound to other
// library content. Handles made with shareWith use one set of clips under one lock, so the bound holds for
// all the threads of a render together.
class ClipCache
{
public:
    using Clip = std::shared_ptr<const juce::AudioBuffer<float>>;

    static constexpr int64_t kDefaultMaxCost = 8388608;
    static constexpr int64_t kDefaultMaxEntries = 256;

    ClipCache (int64_t maxCost, int64_t maxEntries);

    // From now on this handle uses other's clips and bounds; its own are dropped.
    void shareWith (const ClipCache& other);

    // The cached clip or null; with acceptDerived false a derived entry counts as absent. The clip stays
    // valid while the caller holds it, evicted or not; callers copy it before changing it.
    Clip get (const juce::String& atomKey, const juce::String& rateWord, bool acceptDerived) const;
    void put (const juce::String& atomKey, const juce::String& rateWord, const juce::AudioBuffer<float>& clip,
              bool direct);
    void bindLibrary (const SpeechAssetLibrary& library);

    // "<UTF-8 bytes of the atom key>:<atom key><rate word>".
    static std::string makeKey (const juce::String& atomKey, const juce::String& rateWord);
    static int64_t costOf (const std::string& key, const juce::AudioBuffer<float>& clip);

    int64_t getMaxCost () const noexcept { return store->maxCost; }
    int64_t getMaxEntries () const noexcept { return store->maxEntries; }
    int64_t getUsedCost () const;
    std::size_t size () const;
    bool contains (const juce::String& atomKey, const juce::String& rateWord) const;

private:
    struct Stored
    {
        ClipCacheEntry entry;
        std::list<std::string>::iterator use; // its place in the use order
    };

    struct Store
    {
        Store (int64_t cost, int64_t count) : maxCost (cost), maxEntries (count) {}

        const int64_t maxCost;
        const int64_t maxEntries;
        std::mutex lock;
        int64_t usedCost = 0;
        std::shared_ptr<const SpeechAssetLibrary::ContentIdentity> libraryIdentity;
        std::unordered_map<std::string, Stored> entries;
        std::list<std::string> useOrder; // least recently used first

        void evictLeastRecentlyUsed ();
    };

    std::shared_ptr<Store> store;
};

} // namespace quillbeat
