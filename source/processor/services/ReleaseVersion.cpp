/*
 * Reduces version texts to three integers and orders them part by part. compareVersions normalises
 * both texts itself, parses each into a triplet and lets the first differing part decide. Text
 * after the leading number of a part has no weight, so "2.5.0-beta" equals "2.5.0".
 */
#include "processor/services/ReleaseVersion.h"

#include <algorithm>
#include <array>
#include <climits>

namespace quillbeat
{
namespace
{
// The leading integer as atoi reads it, saturated instead of overflowing.
int leadingInteger (const juce::String& part)
{
    auto p = part.getCharPointer ();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    long long value = 0;
    // Capping after each digit keeps value * 10 far inside long long. The cap is one above INT_MAX
    // so that "-2147483648" still reaches INT_MIN; positive values are cut to INT_MAX below.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min (value * 10 + (*p - '0'), (long long)INT_MAX + 1);

    if (negative)
        return (int)std::max (-value, (long long)INT_MIN);
    return (int)std::min (value, (long long)INT_MAX);
}
} // namespace

juce::String normaliseVersion (const juce::String& version)
{
    auto text = version.trim ();
    while (text.startsWithIgnoreCase ("v"))
        text = text.substring (1).trim ();
    return text;
}

bool parseVersionTriplet (const juce::String& version, int& major, int& minor, int& patch)
{
    major = minor = patch = 0;
    if (version.isEmpty ())
        return false;

    std::array<int*, 3> fields{&major, &minor, &patch};
    auto rest = version;
    for (auto* field : fields)
    {
        *field = leadingInteger (rest.upToFirstOccurrenceOf (".", false, false));
        // "2.6" ends here with 2 and 6, patch keeping its 0; a fourth part is not read.
        if (!rest.containsChar ('.'))
            break;
        rest = rest.fromFirstOccurrenceOf (".", false, false);
    }
    return true;
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    std::array<int, 3> left{}, right{};
    parseVersionTriplet (normaliseVersion (a), left[0], left[1], left[2]);
    parseVersionTriplet (normaliseVersion (b), right[0], right[1], right[2]);
    // Parts compare as numbers, so 2.10.0 is newer than 2.9.5.
    for (size_t i = 0; i < left.size (); ++i)
        if (left[i] != right[i])
            return left[i] > right[i] ? 1 : -1;
    return 0;
}
} // namespace quillbeat
