/*
 * Checks when a render context may be reused: only for the very library object and sample rate it
 * was created with. It also pins the limits of its empty clip cache and that destroying a context
 * clears the caller's pointer.
 */
#include "speech/CueRenderContext.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillbeat
{

TEST (CueRenderContextTests, MatchesOnlyTheSameLibraryAndRate)
{
    // Two libraries in the same state still count as different, because the match goes by which
    // object it is.
    SpeechAssetLibrary library, other;
    auto context = createCueRenderContext (&library, 44100.0);
    ASSERT_NE (context, nullptr);
    EXPECT_EQ (context->clipCache.getMaxCost (), 8388608);
    EXPECT_EQ (context->clipCache.getMaxEntries (), 256);
    EXPECT_EQ (context->clipCache.size (), 0u);

    struct Case
    {
        const char* name;
        const SpeechAssetLibrary* library;
        double rate;
        bool expected;
    };
    const Case cases[] = {
        {"same", &library, 44100.0, true},
        {"other library", &other, 44100.0, false},
        {"other rate", &library, 48000.0, false},
        {"NaN rate", &library, std::numeric_limits<double>::quiet_NaN (), false},
        {"no library", nullptr, 44100.0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (context->matches (c.library, c.rate), c.expected) << c.name;

    // NaN never equals itself, so a context made with a NaN rate matches nothing, not even its own
    // arguments.
    auto nanContext = createCueRenderContext (&library, std::numeric_limits<double>::quiet_NaN ());
    EXPECT_FALSE (nanContext->matches (&library, std::numeric_limits<double>::quiet_NaN ()));

    destroyCueRenderContext (context);
    EXPECT_EQ (context, nullptr);
}

} // namespace quillbeat
