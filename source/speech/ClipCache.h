#pragma once

#include "speech/SpeechAssetLibrary.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

namespace quillbeat
{

// One prepared atom clip. direct: trimmed straight from the library; otherwise derived from other atoms
// (a positional variant served by its base atom, a run of digits, a composed whole number).
struct ClipCacheEntry
{
    juce::AudioBuffer<float> clip;
    int64_t cost = 0;
    bool direct = false;
};

// Prepared atom clips of one operation (a render, an audition, an analysis), bounded by cost and count,
// evicted oldest first; the first entry put under a key stays. Emptied when bound to other library content.
class ClipCache
{
public:
    static constexpr int64_t kDefaultMaxCost = 8388608;
    static constexpr int64_t kDefaultMaxEntries = 256;

    ClipCache (int64_t maxCost, int64_t maxEntries);

    // The cached clip or null; with acceptDerived false a derived entry counts as absent. The pointer
    // stays valid until the entry is evicted; callers copy the clip before changing it.
    const juce::AudioBuffer<float>* get (const juce::String& atomKey, const juce::String& rateWord,
                                         bool acceptDerived) const;
    void put (const juce::String& atomKey, const juce::String& rateWord, const juce::AudioBuffer<float>& clip,
              bool direct);
    void bindLibrary (const SpeechAssetLibrary& library);

    // "<UTF-8 bytes of the atom key>:<atom key><rate word>".
    static std::string makeKey (const juce::String& atomKey, const juce::String& rateWord);
    static int64_t costOf (const std::string& key, const juce::AudioBuffer<float>& clip);

    int64_t getMaxCost () const noexcept { return maxCost; }
    int64_t getMaxEntries () const noexcept { return maxEntries; }
    int64_t getUsedCost () const noexcept { return usedCost; }
    std::size_t size () const noexcept { return entries.size (); }
    bool contains (const juce::String& atomKey, const juce::String& rateWord) const;

private:
    void evictOldest ();

    int64_t maxCost;
    int64_t maxEntries;
    int64_t usedCost = 0;
    std::shared_ptr<const SpeechAssetLibrary::ContentIdentity> libraryIdentity;
    std::unordered_map<std::string, ClipCacheEntry> entries;
    std::deque<std::string> insertionOrder;
};

} // namespace quillbeat
