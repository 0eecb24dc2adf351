/*
 * Checks the name of each session state by its number, which pins the order of the enum as well.
 */
#include "processor/SessionState.h"

#include <gtest/gtest.h>

using namespace quillbeat;

TEST (SessionState, NamesEveryStateAndUnknownOutsideTheRange)
{
    struct Case
    {
        int value;
        const char* name;
    };
    // Values just outside either end, 7 and -1, must give "Unknown".
    const Case cases[] = {
        {0, "Idle"},  {1, "RecordingArmed"}, {2, "RecordingActive"}, {3, "Recorded"}, {4, "Generating"},
        {5, "Ready"}, {6, "Error"},          {7, "Unknown"},         {-1, "Unknown"}, {1000, "Unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (sessionStateName (static_cast<SessionState> (c.value)), c.name) << c.value;
}
