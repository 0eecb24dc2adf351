/*
 * Keeps audio clips under text keys in a store that several handles can share, with a hash map for
 * lookup and a list for the order of use. Each map entry holds its place in that list, so a hit
 * moves to the back and eviction takes the front without a search. Map, list and used cost must
 * change together, under the store's lock.
 */
#include "speech/ClipCache.h"

namespace quillbeat
{

ClipCache::ClipCache (int64_t maxCostToUse, int64_t maxEntriesToUse)
    : store (std::make_shared<Store> (maxCostToUse, maxEntriesToUse))
{
}

void ClipCache::shareWith (const ClipCache& other)
{
    // The lock guards the store's contents, not this pointer, so share before other threads use
    // this handle.
    store = other.store;
}

// The length prefix keeps pairs apart: "a" with "bc" gives "1:abc", "ab" with "c" gives "2:abc".
// The sample rate is not in the key, so one cache must serve one rate.
std::string ClipCache::makeKey (const juce::String& atomKey, const juce::String& rateWord)
{
    const auto atom = atomKey.toStdString ();
    return std::to_string (atom.size ()) + ":" + atom + rateWord.toStdString ();
}

int64_t ClipCache::costOf (const std::string& key, const juce::AudioBuffer<float>& clip)
{
    return 2 * (int64_t)key.size () + 4 * (int64_t)clip.getNumChannels () * (int64_t)clip.getNumSamples ();
}

ClipCache::Clip ClipCache::get (const juce::String& atomKey, const juce::String& rateWord, bool acceptDerived) const
{
    const auto key = makeKey (atomKey, rateWord);
    const std::lock_guard<std::mutex> guard (store->lock);
    const auto found = store->entries.find (key);
    if (found == store->entries.end () || (!acceptDerived && !found->second.entry.direct))
        return nullptr;
    // splice relinks the list node without copying it, so the iterator held by the entry stays
    // valid.
    store->useOrder.splice (store->useOrder.end (), store->useOrder, found->second.use);
    return found->second.entry.clip;
}

bool ClipCache::contains (const juce::String& atomKey, const juce::String& rateWord) const
{
    const auto key = makeKey (atomKey, rateWord);
    const std::lock_guard<std::mutex> guard (store->lock);
    return store->entries.count (key) > 0;
}

int64_t ClipCache::getUsedCost () const
{
    const std::lock_guard<std::mutex> guard (store->lock);
    return store->usedCost;
}

std::size_t ClipCache::size () const
{
    const std::lock_guard<std::mutex> guard (store->lock);
    return store->entries.size ();
}

void ClipCache::put (const juce::String& atomKey, const juce::String& rateWord, const juce::AudioBuffer<float>& clip,
                     bool direct)
{
    if (store->maxEntries <= 0 || store->maxCost <= 0 || clip.getNumSamples () <= 0)
        return;

    auto key = makeKey (atomKey, rateWord);
    const auto cost = costOf (key, clip);
    if (cost > store->maxCost)
        return;
    {
        const std::lock_guard<std::mutex> guard (store->lock);
        if (store->entries.count (key) > 0)
            return;
    }
    // Copied outside the lock: the other threads of a render go on reading meanwhile.
    auto copy = std::make_shared<const juce::AudioBuffer<float>> (clip);

    const std::lock_guard<std::mutex> guard (store->lock);
    if (store->entries.count (key) > 0)
        return; // another thread put it first
    // The clip fits an empty store, as checked above, so evicting can always make room. With a
    // maximum of 1000, 800 used and a cost of 300, 700 < 800 evicts; subtracting avoids a sum that
    // could overflow.
    while (!store->entries.empty () &&
           ((int64_t)store->entries.size () >= store->maxEntries || store->maxCost - cost < store->usedCost))
        store->evictLeastRecentlyUsed ();

    // The list takes its copy of the key before the next line moves it into the map.
    const auto use = store->useOrder.insert (store->useOrder.end (), key);
    store->entries.emplace (std::move (key), Stored{ClipCacheEntry{std::move (copy), cost, direct}, use});
    store->usedCost += cost;
}

// The caller must hold the lock; taking it here again would lock a non-recursive mutex twice.
void ClipCache::Store::evictLeastRecentlyUsed ()
{
    if (useOrder.empty ())
        return;

    const auto found = entries.find (useOrder.front ());
    if (found != entries.end ())
    {
        usedCost -= found->second.entry.cost;
        entries.erase (found);
    }
    useOrder.pop_front ();
}

void ClipCache::bindLibrary (const SpeechAssetLibrary& library)
{
    auto identity = library.getContentIdentity ();
    const std::lock_guard<std::mutex> guard (store->lock);
    // This compares pointers: another identity object empties the store even if it describes equal
    // content.
    if (identity == store->libraryIdentity)
        return;

    store->entries.clear ();
    store->useOrder.clear ();
    store->usedCost = 0;
    store->libraryIdentity = std::move (identity);
}

} // namespace quillbeat
