#include "speech/ClipCache.h"

namespace quillbeat
{

ClipCache::ClipCache (int64_t maxCostToUse, int64_t maxEntriesToUse)
    : maxCost (maxCostToUse), maxEntries (maxEntriesToUse)
{
}

std::string ClipCache::makeKey (const juce::String& atomKey, const juce::String& rateWord)
{
    const auto atom = atomKey.toStdString ();
    return std::to_string (atom.size ()) + ":" + atom + rateWord.toStdString ();
}

int64_t ClipCache::costOf (const std::string& key, const juce::AudioBuffer<float>& clip)
{
    return 2 * (int64_t)key.size () + 4 * (int64_t)clip.getNumChannels () * (int64_t)clip.getNumSamples ();
}

const juce::AudioBuffer<float>* ClipCache::get (const juce::String& atomKey, const juce::String& rateWord,
                                                bool acceptDerived) const
{
    const auto found = entries.find (makeKey (atomKey, rateWord));
    if (found == entries.end () || (!acceptDerived && !found->second.direct))
        return nullptr;
    return &found->second.clip;
}

bool ClipCache::contains (const juce::String& atomKey, const juce::String& rateWord) const
{
    return entries.count (makeKey (atomKey, rateWord)) > 0;
}

void ClipCache::put (const juce::String& atomKey, const juce::String& rateWord, const juce::AudioBuffer<float>& clip,
                     bool direct)
{
    if (maxEntries <= 0 || maxCost <= 0 || clip.getNumSamples () <= 0)
        return;

    auto key = makeKey (atomKey, rateWord);
    const auto cost = costOf (key, clip);
    if (cost > maxCost || entries.count (key) > 0)
        return;

    while (!entries.empty () && ((int64_t)entries.size () >= maxEntries || maxCost - cost < usedCost))
        evictOldest ();

    entries.emplace (key, ClipCacheEntry{clip, cost, direct});
    insertionOrder.push_back (std::move (key));
    usedCost += cost;
}

void ClipCache::evictOldest ()
{
    if (insertionOrder.empty ())
        return;

    const auto found = entries.find (insertionOrder.front ());
    if (found != entries.end ())
    {
        usedCost -= found->second.cost;
        entries.erase (found);
    }
    insertionOrder.pop_front ();
}

void ClipCache::bindLibrary (const SpeechAssetLibrary& library)
{
    auto identity = library.getContentIdentity ();
    if (identity == libraryIdentity)
        return;

    entries.clear ();
    insertionOrder.clear ();
    usedCost = 0;
    libraryIdentity = std::move (identity);
}

} // namespace quillbeat
