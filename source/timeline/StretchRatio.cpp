/*
 * Works out a stretched clip's length in samples, so that a length stays within int whatever the
 * inputs.
 */
#include "timeline/StretchRatio.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillbeat
{

int stretchedLength (int64_t numSamples, double ratio)
{
    constexpr auto maxLength = static_cast<double> (std::numeric_limits<int>::max ());

    if (numSamples <= 0)
        return 0;
    if (!std::isfinite (ratio) || ratio <= 0.0)
        return static_cast<int> (std::min<int64_t> (numSamples, std::numeric_limits<int>::max ()));

    const auto exact = static_cast<double> (numSamples) / ratio;
    // Tested before rounding, so that llround and the cast to int see only values they can
    // represent.
    if (!(exact < maxLength))
        return std::numeric_limits<int>::max ();
    return static_cast<int> (std::max (1LL, std::llround (exact)));
}

} // namespace quillbeat
