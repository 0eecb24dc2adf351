/*
 * Checks ClipCache, a store of audio clips keyed by atom and rate word and bounded both by total
 * cost and by number of entries. The tests cover how keys and costs are formed, which put wins,
 * how derived clips are hidden, and which entries leave first when room is needed. Several handles
 * can share one store through shareWith, also across threads, and then the store's bounds apply to
 * them together. Binding the cache to different library content empties it, since clips from the
 * old content would no longer be right.
 */
#include "speech/ClipCache.h"

#include "speech/SpeechAssetLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace quillbeat
{
namespace
{
juce::AudioBuffer<float> clipOfLength (int length, float value = 0.25f)
{
    juce::AudioBuffer<float> clip (1, length);
    juce::FloatVectorOperations::fill (clip.getWritePointer (0), value, length);
    return clip;
}

// For one-digit numbers the atom has 11 bytes and its cache key, such as "11:atom/test/5", has 14,
// the figure used in the cost sums below. Two digits make it 15.
juce::String keyNumber (int i)
{
    return "atom/test/" + juce::String (i);
}
} // namespace

// A key is the atom's length in bytes, a colon, the atom and the word. The length marks where the
// atom ends: "ab" with "c" gives "2:abc" while "a" with "bc" gives "1:abc", so the two cannot
// collide.
TEST (ClipCacheTests, KeysCountUtf8BytesAndCostsCountKeyAndSamples)
{
    struct Case
    {
        const char* name;
        juce::String atom;
        juce::String word;
        std::string expected;
    };
    const Case cases[] = {
        {"digit atom", "atom/concise/5", "", "14:atom/concise/5"},
        {"rate word after the key", "atom/concise/5", "fast", "14:atom/concise/5fast"},
        {"multi-byte characters", juce::String::fromUTF8 ("atom/\xe6\x8b\x8d"), "", "8:atom/\xe6\x8b\x8d"},
        {"empty key", "", "", "0:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (ClipCache::makeKey (c.atom, c.word), c.expected) << c.name;

    // A key byte costs 2 and a sample costs 4 in each channel: 34 + 400 = 434 here, and 4 + 80 =
    // 84 for the two-channel clip below.
    EXPECT_EQ (ClipCache::costOf ("14:atom/concise/5", clipOfLength (100)), 2 * 17 + 4 * 100);
    EXPECT_EQ (ClipCache::costOf ("0:", juce::AudioBuffer<float> (2, 10)), 2 * 2 + 4 * 2 * 10);
}

TEST (ClipCacheTests, PutKeepsTheFirstEntryAndHidesDerivedEntriesOnRequest)
{
    ClipCache cache (ClipCache::kDefaultMaxCost, ClipCache::kDefaultMaxEntries);
    // The last argument tells whether the clip is direct (true) or derived (false), and get hides
    // derived clips unless the caller accepts them.
    cache.put ("atom/concise/7", "", clipOfLength (50, 0.5f), true);
    cache.put ("atom/cardinal/phrase/15", "", clipOfLength (80), false);
    cache.put ("atom/concise/7", "", clipOfLength (60, 0.9f), false); // ignored: the first entry stays
    cache.put ("atom/empty", "", juce::AudioBuffer<float> (1, 0), true);

    struct Case
    {
        const char* name;
        juce::String atom;
        bool acceptDerived;
        int expectedLength; // -1: absent
    };
    // The strict lookup of the direct clip also shows that the later put, marked as derived,
    // changed neither its samples nor its mark.
    const Case cases[] = {
        {"direct, strict", "atom/concise/7", false, 50},
        {"direct, derived allowed", "atom/concise/7", true, 50},
        {"derived, strict", "atom/cardinal/phrase/15", false, -1},
        {"derived, allowed", "atom/cardinal/phrase/15", true, 80},
        {"empty clip never cached", "atom/empty", true, -1},
        {"absent", "atom/concise/8", true, -1},
    };
    for (const auto& c : cases)
    {
        const auto clip = cache.get (c.atom, "", c.acceptDerived);
        EXPECT_EQ (clip == nullptr ? -1 : clip->getNumSamples (), c.expectedLength) << c.name;
    }
    EXPECT_EQ (cache.get ("atom/concise/7", "", true)->getSample (0, 0), 0.5f);
    // The word is part of the key, so a clip stored without a word is not found under "fast".
    EXPECT_EQ (cache.get ("atom/concise/7", "fast", true), nullptr);
    EXPECT_EQ (cache.size (), 2u);
    // The ignored put and the empty clip must add nothing to the cost; only the two stored entries
    // count.
    EXPECT_EQ (cache.getUsedCost (),
               ClipCache::costOf (ClipCache::makeKey ("atom/concise/7", ""), clipOfLength (50)) +
                   ClipCache::costOf (ClipCache::makeKey ("atom/cardinal/phrase/15", ""), clipOfLength (80)));
}

TEST (ClipCacheTests, EvictsLeastRecentlyUsedFirstByCountAndByCost)
{
    // The 257th entry evicts the least recently used: the first inserted was read since, the second not.
    ClipCache byCount (ClipCache::kDefaultMaxCost, ClipCache::kDefaultMaxEntries);
    for (int i = 0; i < 256; ++i)
        byCount.put (keyNumber (i), "", clipOfLength (10), true);
    // The read makes entry 0 the most recently used, so entry 1 becomes the oldest. Without it the
    // next put would evict entry 0.
    ASSERT_NE (byCount.get (keyNumber (0), "", true), nullptr);
    byCount.put (keyNumber (256), "", clipOfLength (10), true);
    EXPECT_EQ (byCount.size (), 256u);
    EXPECT_TRUE (byCount.contains (keyNumber (0), ""));
    EXPECT_FALSE (byCount.contains (keyNumber (1), ""));
    EXPECT_TRUE (byCount.contains (keyNumber (256), ""));

    // A clip dearer than the whole budget is not cached and evicts nothing.
    ClipCache budget (ClipCache::kDefaultMaxCost, ClipCache::kDefaultMaxEntries);
    budget.put (keyNumber (0), "", clipOfLength (1000000), true);
    budget.put (keyNumber (1), "", clipOfLength (1000000), true);
    const auto usedBefore = budget.getUsedCost ();
    // The samples alone cost 4 * 2,097,152 = 8,388,608 units and the key adds 28. Evicting for a
    // clip that cannot fit even in an empty cache would lose the two others for nothing.
    budget.put (keyNumber (2), "", clipOfLength (2097152), true);
    EXPECT_EQ (budget.getUsedCost (), usedBefore);
    EXPECT_EQ (budget.size (), 2u);

    // A clip that fits only without the oldest entries evicts just as many as needed.
    ClipCache partial (ClipCache::kDefaultMaxCost, ClipCache::kDefaultMaxEntries);
    for (int i = 0; i < 4; ++i)
        partial.put (keyNumber (i), "", clipOfLength (500000), true);
    EXPECT_EQ (partial.size (), 4u) << "four clips of 2,000,014 units fit the budget";
    // The four clips hold 8,000,112 units and the new one needs 4,000,028. Dropping one entry
    // would still leave a total of 10,000,112, while dropping two gives 8,000,084, which fits.
    partial.put (keyNumber (4), "", clipOfLength (1000000), true);
    EXPECT_FALSE (partial.contains (keyNumber (0), ""));
    EXPECT_FALSE (partial.contains (keyNumber (1), ""));
    for (int i = 2; i <= 4; ++i)
        EXPECT_TRUE (partial.contains (keyNumber (i), "")) << i;
    EXPECT_EQ (partial.getUsedCost (), 2 * (2 * 14 + 4 * 500000) + (2 * 14 + 4 * 1000000));

    // A clip handed out stays whole after its entry is evicted.
    ClipCache small (4 * 100 + 2 * 14, ClipCache::kDefaultMaxEntries);
    small.put (keyNumber (0), "", clipOfLength (100, 0.5f), true);
    const auto held = small.get (keyNumber (0), "", true);
    small.put (keyNumber (1), "", clipOfLength (100), true);
    ASSERT_FALSE (small.contains (keyNumber (0), ""));
    ASSERT_NE (held, nullptr);
    EXPECT_EQ (held->getNumSamples (), 100);
    EXPECT_EQ (held->getSample (0, 99), 0.5f);

    // A cache without room never stores.
    for (auto [cost, count] : {std::pair<int64_t, int64_t>{0, 256}, {8388608, 0}})
    {
        ClipCache none (cost, count);
        none.put (keyNumber (0), "", clipOfLength (10), true);
        EXPECT_EQ (none.size (), 0u);
        EXPECT_EQ (none.getUsedCost (), 0);
    }
}

// Threads of one render share one cache: what one puts the others find, and together they stay within
// its bounds however many there are.
TEST (ClipCacheTests, SharedHandlesUseOneSetOfClipsWithinOneBound)
{
    constexpr int kThreads = 8;
    constexpr int kKeys = 64;
    constexpr int kLength = 1000;
    // Keys of two digits cost 2 * 15 + 4 * 1000 = 4030, so the budget is 64,480 units. Even at
    // 4028 for a one-digit key, 17 clips would need 68,476, which is why at most 16 can be held
    // while 64 keys compete.
    const auto maxCost = 16 * ClipCache::costOf (ClipCache::makeKey (keyNumber (10), ""), clipOfLength (kLength));
    ClipCache shared (maxCost, ClipCache::kDefaultMaxEntries);

    ClipCache other (ClipCache::kDefaultMaxCost, ClipCache::kDefaultMaxEntries);
    other.put (keyNumber (0), "", clipOfLength (10), true);
    other.shareWith (shared);
    EXPECT_EQ (other.size (), 0u) << "a handle's own clips are dropped when it shares another's";
    EXPECT_EQ (other.getMaxCost (), maxCost);
    // A put through one handle must be visible through the other, and the clip would also count
    // against the shared budget.
    other.put (keyNumber (1), "", clipOfLength (kLength), true);
    EXPECT_TRUE (shared.contains (keyNumber (1), ""));

    // The threads only count mismatches, and the test checks the total once after they have
    // finished.
    std::atomic<int> wrongClips{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back (
            [&, t]
            {
                // The handle's own bounds would hold no clip of this length; they stop mattering
                // once it shares the larger store.
                ClipCache handle (1, 1);
                handle.shareWith (shared);
                for (int round = 0; round < 200; ++round)
                {
                    // 7 and 64 have no common factor, so 64 successive rounds visit all 64 keys,
                    // and 200 rounds pass over them about three times. The offset of 13 per thread
                    // makes the threads start at different keys.
                    const auto key = keyNumber ((round * 7 + t * 13) % kKeys);
                    if (const auto clip = handle.get (key, "", true))
                    {
                        if (clip->getNumSamples () != kLength)
                            ++wrongClips;
                    }
                    else
                        handle.put (key, "", clipOfLength (kLength), true);
                    if (handle.getUsedCost () > maxCost)
                        ++wrongClips;
                }
            });
    // The final checks need the joins first, and the shared cache and the counter live in this
    // function, so no thread may outlast it.
    for (auto& thread : threads)
        thread.join ();
    EXPECT_EQ (wrongClips.load (), 0);
    EXPECT_LE (shared.getUsedCost (), maxCost);
    EXPECT_LE (shared.size (), 16u);
}

TEST (ClipCacheTests, BindingOtherLibraryContentEmptiesTheCache)
{
    ClipCache cache (ClipCache::kDefaultMaxCost, ClipCache::kDefaultMaxEntries);
    SpeechAssetLibrary first;
    // Used to have a clip in the cache before a bind that should drop it; otherwise a size of 0
    // would prove nothing.
    auto fill = [&cache] { cache.put ("atom/concise/1", "", clipOfLength (10), true); };

    cache.bindLibrary (first);
    fill ();
    cache.bindLibrary (first);
    EXPECT_EQ (cache.size (), 1u) << "binding the same content again keeps the clips";

    first.reset ();
    cache.bindLibrary (first);
    EXPECT_EQ (cache.size (), 0u) << "a reset library is new content";
    EXPECT_EQ (cache.getUsedCost (), 0);

    fill ();
    SpeechAssetLibrary second;
    cache.bindLibrary (second);
    EXPECT_EQ (cache.size (), 0u) << "another library";

    // The cache holds the token, so a library made where a freed one lived is still new content.
    auto heapLibrary = std::make_unique<SpeechAssetLibrary> ();
    cache.bindLibrary (*heapLibrary);
    fill ();
    heapLibrary.reset ();
    auto replacement = std::make_unique<SpeechAssetLibrary> ();
    cache.bindLibrary (*replacement);
    EXPECT_EQ (cache.size (), 0u);
}

} // namespace quillbeat
