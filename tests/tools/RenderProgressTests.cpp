// The render tool's progress line, driven by a clock of the test's own.
#include "render/RenderProgress.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillbeat;

TEST (RenderProgress, DrawsAtOnceRedrawsAFewTimesASecondAndClearsAtTheEnd)
{
    double now = 10.0;
    std::vector<std::string> written;
    // The clock reads now by reference, so the test moves time on by assigning to it and needs no
    // real waiting.
    RenderProgress progress ([&] (const std::string& text) { written.push_back (text); }, [&] { return now; });

    // A carriage return followed by the terminal's "erase to end of line", so a shorter line
    // leaves nothing of a longer one behind.
    const std::string clear = "\r\x1b[K";
    struct Step
    {
        const char* name;
        double at;
        int bar;
        std::vector<std::string> expected; // what this step adds
    };
    // Speed is the bar number over the time since the first draw. At 10.25 that is 40 / 0.25 = 160
    // bars/s, with 160 bars or 1 s left. At 110.0 it is 60 / 100 = 0.6, and 140 / 0.6 is about 233
    // s, shown as 3:53.
    const Step steps[] = {
        {"the first bar draws at once, with no speed yet", 10.0, 1, {clear + "bar 1 of 200"}},
        {"too soon after it", 10.2, 30, {}},
        {"a quarter of a second later", 10.25, 40, {clear + "bar 40 of 200, 160 bars/s, 0:01 left"}},
        {"too soon again", 10.4, 45, {}},
        {"minutes left", 12.0, 50, {clear + "bar 50 of 200, 25 bars/s, 0:06 left"}},
        {"slow going", 110.0, 60, {clear + "bar 60 of 200, 0.6 bars/s, 3:53 left"}},
    };
    for (const auto& step : steps)
    {
        // Remembers where this step's output begins, so that a step drawing nothing compares as an
        // empty list.
        const auto before = written.size ();
        now = step.at;
        progress.barWritten (step.bar, 200);
        EXPECT_EQ (std::vector<std::string> (written.begin () + static_cast<long> (before), written.end ()),
                   step.expected)
            << step.name;
    }
    progress.finish ();
    EXPECT_EQ (written.back (), clear);
    const auto count = written.size ();
    progress.finish ();
    EXPECT_EQ (written.size (), count) << "a line is cleared once";
}

TEST (RenderProgress, NothingDrawnNothingCleared)
{
    std::vector<std::string> written;
    RenderProgress progress ([&] (const std::string& text) { written.push_back (text); }, [] { return 0.0; });
    progress.finish ();
    EXPECT_TRUE (written.empty ());
}
