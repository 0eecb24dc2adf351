/*
 * Checks version handling in three layers: cleaning the text, reading three integers from it, and
 * comparing two versions by those integers. Expected values are spelled out in tables, with odd
 * input beside the usual forms.
 */
#include "processor/services/ReleaseVersion.h"

#include <gtest/gtest.h>

#include <climits>

using namespace quillbeat;

TEST (ReleaseVersion, NormaliseDropsWhiteSpaceAndEveryLeadingV)
{
    // White space after the letter goes as well, as in "V 2.6.0". Only the leading run of the
    // letter is dropped, so "version2" loses one character and "2.5v" none.
    const std::pair<const char*, const char*> cases[] = {
        {"2.6.0", "2.6.0"}, {" v2.6 ", "2.6"}, {"V 2.6.0", "2.6.0"},         {"vv2.6", "2.6"},        {"v", ""},
        {"  \t ", ""},      {"", ""},          {"2.6.0-beta", "2.6.0-beta"}, {"version2", "ersion2"}, {"2.5v", "2.5v"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ (normaliseVersion (input), expected) << "'" << input << "'";
}

TEST (ReleaseVersion, TripletReadsLeadingIntegersOfTheFirstThreeParts)
{
    struct Case
    {
        const char* text;
        bool ok;
        int major, minor, patch;
    };
    // Only empty text is refused here; "abc" succeeds with zeros. A missing or empty part reads as
    // 0, as in "2..5", a fourth part is ignored, and a number too large for int stops at INT_MAX.
    const Case cases[] = {
        {"2.6.0", true, 2, 6, 0},
        {"2.6", true, 2, 6, 0},
        {"2", true, 2, 0, 0},
        {"2..5", true, 2, 0, 5},
        {"2.5.0-beta", true, 2, 5, 0},
        {"2.5.1.9", true, 2, 5, 1},
        {" 3. 4.x", true, 3, 4, 0},
        {"-1.+2.3", true, -1, 2, 3},
        {"abc", true, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"99999999999.1", true, INT_MAX, 1, 0},
    };
    for (const auto& c : cases)
    {
        // Starting from 7 shows that the outputs are written in each case, also when the call
        // returns false.
        int major = 7, minor = 7, patch = 7;
        EXPECT_EQ (parseVersionTriplet (c.text, major, minor, patch), c.ok) << c.text;
        EXPECT_EQ (major, c.major) << c.text;
        EXPECT_EQ (minor, c.minor) << c.text;
        EXPECT_EQ (patch, c.patch) << c.text;
    }
}

TEST (ReleaseVersion, CompareByMajorMinorPatch)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    // Parts compare as numbers, so 2.10 is above 2.9, and a suffix such as -beta does not lower a
    // version.
    const Case cases[] = {
        {"2.6.0", "2.5.0", 1}, {"2.5.0", "2.6.0", -1}, {"v2.6", "2.6.0", 0},       {"V2.5", "2.5.0", 0},
        {"2.10", "2.9", 1},    {"2.9.9", "2.10", -1},  {"2.5.0-beta", "2.5.0", 0}, {"", "0.0.0", 0},
        {"3", "2.99.99", 1},   {"2.5.1", "2.5", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
}
