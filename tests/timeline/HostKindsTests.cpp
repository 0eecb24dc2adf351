/*
 * Checks how an integer host kind becomes a name, a record engine and a boundary rule, and how one
 * shared atomic passes a transport request to the MIDI output. sendTransportMidi takes the pending
 * value, adds its events to the block and leaves transportNone behind. The tests drive it first on
 * one thread, then with a second thread polling while the first one posts.
 */
#include "timeline/HostKinds.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace quillbeat;

namespace
{
using Bytes = std::vector<int>;

// Copies the raw bytes, so whole messages compare with ==, and fails for an event not at sample 0.
std::vector<Bytes> eventsOf (const juce::MidiBuffer& midi)
{
    std::vector<Bytes> events;
    for (const auto metadata : midi)
    {
        EXPECT_EQ (metadata.samplePosition, 0);
        events.emplace_back (metadata.data, metadata.data + metadata.numBytes);
    }
    return events;
}

const Bytes kStart{0xfa};
const Bytes kMmcPlay{0xf0, 0x7f, 0x7f, 0x06, 0x02, 0xf7};
const Bytes kStop{0xfc};
const Bytes kMmcStop{0xf0, 0x7f, 0x7f, 0x06, 0x01, 0xf7};
} // namespace

TEST (HostKinds, NamesEnginesAndBoundaryRule)
{
    struct Case
    {
        juce::int32 kind;
        const char* name;
        const char* engine;
        bool deferred;
    };
    // Name and engine are separate choices: 3 is named generic yet has the engine of 1 and defers,
    // while 4 and -1 fall back on both.
    const Case cases[] = {
        {0, "logic", "logic-dense-repair-v5", false},
        {1, "cubase", "cubase-rec-deferred-v5", true},
        {2, "protools", "protools-aax-v1", true},
        {3, "generic", "cubase-rec-deferred-v5", true},
        {4, "generic", "generic", false},
        {-1, "generic", "generic", false},
    };
    for (const auto& c : cases)
    {
        const auto kind = (HostKind)c.kind;
        EXPECT_STREQ (hostKindName (kind), c.name) << c.kind;
        EXPECT_STREQ (recordEngineName (kind), c.engine) << c.kind;
        EXPECT_EQ (usesDeferredBoundaries (kind), c.deferred) << c.kind;
    }
}

TEST (HostKinds, TransportRequestBecomesMidiAndMmcOnce)
{
    struct Case
    {
        const char* name;
        std::vector<juce::int32> requests; // written before the block, in order
        std::vector<Bytes> expected;
    };
    // The atomic is one slot, not a queue: start then stop leaves only the stop pair. The value 7
    // sends nothing but is still cleared.
    const Case cases[] = {
        {"nothing pending", {}, {}},
        {"start", {transportStart}, {kStart, kMmcPlay}},
        {"stop", {transportStop}, {kStop, kMmcStop}},
        {"the later request wins", {transportStart, transportStop}, {kStop, kMmcStop}},
        {"an unknown value is dropped", {7}, {}},
    };
    for (const auto& c : cases)
    {
        std::atomic<juce::int32> request{transportNone};
        for (auto r : c.requests)
            request.store (r);

        juce::MidiBuffer block;
        sendTransportMidi (block, request);
        EXPECT_EQ (eventsOf (block), c.expected) << c.name;
        EXPECT_EQ (request.load (), transportNone) << c.name;

        juce::MidiBuffer next;
        sendTransportMidi (next, request);
        EXPECT_TRUE (next.isEmpty ()) << c.name << ": a request is sent once";
    }
}

TEST (HostKinds, RequestsFromAnotherThreadAreEachSentOnce)
{
    constexpr int kRequests = 200;
    std::atomic<juce::int32> request{transportNone};
    std::atomic<bool> done{false};
    int starts = 0;
    std::thread audio (
        [&]
        {
            juce::MidiBuffer block;
            block.ensureSize (64);
            while (!done.load () || request.load () != transportNone)
            {
                block.clear ();
                sendTransportMidi (block, request);
                for (const auto& event : eventsOf (block))
                    starts += event == kStart ? 1 : 0;
            }
        });
    for (int i = 0; i < kRequests; ++i)
    {
        request.store (transportStart);
        // Waiting for the empty slot keeps the next store from overwriting an unsent request,
        // which would leave starts below 200.
        while (request.load () != transportNone)
            std::this_thread::yield ();
    }
    done = true;
    // starts is a plain int, so it may be read only after the join.
    audio.join ();
    EXPECT_EQ (starts, kRequests);
}
