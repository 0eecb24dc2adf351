// Jobs that run out of memory end in their error value, never in an exception that reaches the caller's
// thread. Here because only this program can make an allocation fail.
#include "ThreadActivity.h"

#include "support/SongFixtures.h"
#include "timeline/MidiTimelineImport.h"

#include <gtest/gtest.h>

#include <set>

using namespace quillbeat;
using quillbeat::testing::ScopedActivityCount;
using quillbeat::testing::ScopedAllocationFailure;

TEST (OutOfMemory, AMidiImportFailsWithItsOwnMessageWhereverMemoryRunsOut)
{
    const auto song = quillbeat::testing::demoSongFile ();
    std::int64_t allocations = 0;
    {
        MidiImportResult whole;
        const ScopedActivityCount scope;
        importMidiTimeline (whole, song, 48000.0);
        allocations = scope.counted ().allocations;
        ASSERT_TRUE (whole.timeline.has_value ()) << whole.error;
    }
    ASSERT_GT (allocations, 10);

    // Refuse the first allocation, and one a quarter, half and three quarters of the way through.
    int refusals = 0;
    std::set<int> refusedAt{0, 1};
    for (const int part : {1, 2, 3})
        refusedAt.insert (static_cast<int> (allocations * part / 4));
    for (const int allowed : refusedAt)
    {
        MidiImportResult result;
        bool threw = false;
        int refused = 0;
        {
            const ScopedAllocationFailure failure (allowed);
            try
            {
                importMidiTimeline (result, song, 48000.0);
            }
            catch (...)
            {
                threw = true;
            }
            refused = failure.refused ();
        }
        EXPECT_FALSE (threw) << "after " << allowed << " allocations";
        if (refused == 0)
            continue; // fewer operator new calls than that: the rest were served by malloc, never refused
        ++refusals;
        EXPECT_FALSE (result.timeline.has_value ()) << "after " << allowed << " allocations";
        EXPECT_EQ (result.error, "resource_limit: out of memory while reading the MIDI file")
            << "after " << allowed << " allocations";
    }
    EXPECT_GE (refusals, 3);
}
