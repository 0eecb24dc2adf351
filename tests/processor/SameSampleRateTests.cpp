/*
 * Runs pairs of rates through isSameSampleRate; the tolerance holds in both directions and
 * includes a difference of exactly 1.0.
 */
#include "processor/SameSampleRate.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillbeat;

TEST (SampleRateMatch, WithinOneHertzOfTwoUsableRates)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN ();
    const auto inf = std::numeric_limits<double>::infinity ();
    struct Case
    {
        double a;
        double b;
        bool same;
    };
    // Equality is not enough: 0, -1 and infinity fail even against themselves, while 0.5 and 1.0
    // match.
    const Case cases[] = {
        {44100.0, 44100.0, true},  {48000.0, 48001.0, true}, {48000.0, 47999.0, true}, {48000.0, 48001.5, false},
        {44100.0, 48000.0, false}, {0.0, 0.0, false},        {-1.0, -1.0, false},      {nan, 48000.0, false},
        {48000.0, nan, false},     {inf, inf, false},        {0.5, 1.0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ (isSameSampleRate (c.a, c.b), c.same) << c.a << " " << c.b;
}
