#include "processor/SingleSlotExchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quillbeat;

namespace
{
// A value whose halves must always agree, and that counts how many of its kind are alive.
struct Payload
{
    explicit Payload (int v) : first (v), second (v) { ++alive; }
    ~Payload () { --alive; }
    Payload (const Payload&) = delete;
    Payload& operator= (const Payload&) = delete;

    int first;
    int second;
    static inline std::atomic<int> alive{0};
};
} // namespace

TEST (SingleSlotExchange, ReaderSeesTheLatestValueAndReleasesTheSlot)
{
    SingleSlotExchange<Payload> slot;
    {
        auto lease = slot.tryRead ();
        ASSERT_TRUE (lease.acquired ());
        EXPECT_EQ (lease.get (), nullptr);
    }

    slot.publish (std::make_unique<Payload> (1));
    slot.publish (std::make_unique<Payload> (2));
    EXPECT_EQ (Payload::alive.load (), 1); // the replaced value is gone

    auto lease = slot.tryRead ();
    ASSERT_TRUE (lease.acquired ());
    ASSERT_NE (lease.get (), nullptr);
    EXPECT_EQ (lease.get ()->first, 2);

    // A second reader while the first holds the slot gives up, and its giving up frees nothing.
    {
        auto second = slot.tryRead ();
        EXPECT_FALSE (second.acquired ());
        EXPECT_EQ (second.get (), nullptr);
    }
    EXPECT_FALSE (slot.tryRead ().acquired ());

    lease.release ();
    EXPECT_TRUE (slot.tryRead ().acquired ());
}

TEST (SingleSlotExchange, WriterWaitsForTheReaderWhoNeverWaits)
{
    SingleSlotExchange<Payload> slot;
    slot.publish (std::make_unique<Payload> (1));

    auto lease = slot.tryRead ();
    ASSERT_TRUE (lease.acquired ());
    std::atomic<bool> published{false};
    std::thread writer (
        [&]
        {
            slot.publish (std::make_unique<Payload> (2));
            published = true;
        });

    // While a writer waits, the reader's next try gives up at once.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_FALSE (published.load ());
    EXPECT_EQ (lease.get ()->first, 1);
    lease.release ();
    writer.join ();
    EXPECT_TRUE (published.load ());

    auto after = slot.tryRead ();
    ASSERT_TRUE (after.acquired ());
    EXPECT_EQ (after.get ()->first, 2);
}

TEST (SingleSlotExchange, ConcurrentWritersAndAReaderNeverSeeATornOrFreedValue)
{
    SingleSlotExchange<Payload> slot;
    constexpr int kWriters = 3;
    constexpr int kValuesEach = 5000;
    std::atomic<bool> writing{true};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};

    // The reader goes on until the writers are done and it has read a value: on a loaded machine it may not
    // get a turn while they write.
    std::thread reader (
        [&]
        {
            while (writing.load () || reads.load () == 0)
            {
                auto lease = slot.tryRead ();
                if (!lease.acquired () || lease.get () == nullptr)
                    continue;
                if (lease.get ()->first != lease.get ()->second)
                    ++torn;
                ++reads;
            }
        });

    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back (
            [&slot, w]
            {
                for (int i = 0; i < kValuesEach; ++i)
                    slot.publish (std::make_unique<Payload> (w * kValuesEach + i));
            });
    for (auto& writer : writers)
        writer.join ();
    writing = false;
    reader.join ();

    EXPECT_EQ (torn.load (), 0);
    EXPECT_GT (reads.load (), 0);
    EXPECT_EQ (Payload::alive.load (), 1);
}
