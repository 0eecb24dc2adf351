#include "processor/PostingHelpers.h"

#include "common/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// Counts its own destruction, so a test can tell a function that was dropped from one that leaked.
struct DropCounter
{
    explicit DropCounter (std::atomic<int>& counter) : drops (counter) {}
    ~DropCounter () { ++drops; }
    std::atomic<int>& drops;
};
} // namespace

TEST (PostingHelpers, PostedFunctionRunsOnTheMessageThreadWhileAlive)
{
    const auto token = makeAliveToken ();
    std::atomic<bool> ran{false};
    std::atomic<bool> onMessageThread{false};
    ASSERT_TRUE (postIfAlive (token,
                              [&]
                              {
                                  onMessageThread = juce::MessageManager::getInstance ()->isThisTheMessageThread ();
                                  ran = true;
                              }));
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return ran.load (); }));
    EXPECT_TRUE (onMessageThread.load ());
}

TEST (PostingHelpers, FunctionsAfterTheTokenClearedAreDroppedUnrun)
{
    std::atomic<int> runs{0};
    std::atomic<int> drops{0};
    auto makeJob = [&]
    {
        auto counter = std::make_shared<DropCounter> (drops);
        return [&runs, counter] { ++runs; };
    };

    // Cleared before posting: refused at once, and the function is destroyed.
    const auto cleared = makeAliveToken ();
    cleared->store (false);
    EXPECT_FALSE (postIfAlive (cleared, makeJob ()));
    EXPECT_FALSE (postIfAlive (nullptr, makeJob ()));
    EXPECT_EQ (drops.load (), 2);

    // Cleared while the message waits: delivered, but not run.
    const auto token = makeAliveToken ();
    ASSERT_TRUE (postIfAlive (token, makeJob ()));
    token->store (false);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return drops.load () == 3; }));
    EXPECT_EQ (runs.load (), 0);
}

TEST (PostingHelpers, LaunchedJobRunsOnItsOwnThreadOnlyWhileAlive)
{
    const auto token = makeAliveToken ();
    std::atomic<bool> ran{false};
    std::atomic<bool> offMessageThread{false};
    ASSERT_TRUE (launchIfAlive (token,
                                [&]
                                {
                                    offMessageThread = !juce::MessageManager::getInstance ()->isThisTheMessageThread ();
                                    ran = true;
                                }));
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return ran.load (); }));
    EXPECT_TRUE (offMessageThread.load ());

    // The token is read on the job's thread: a cleared one means the job returns at once.
    const auto cleared = makeAliveToken ();
    cleared->store (false);
    std::atomic<int> drops{0};
    std::atomic<int> runs{0};
    {
        auto counter = std::make_shared<DropCounter> (drops);
        ASSERT_TRUE (launchIfAlive (cleared, [&runs, counter] { ++runs; }));
    }
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return drops.load () == 1; }));
    EXPECT_EQ (runs.load (), 0);
}
