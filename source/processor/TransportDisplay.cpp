/*
 * Formats tempo and time signature for the transport readout, with dashes when the matching valid
 * flag is off.
 */
#include "processor/TransportDisplay.h"

#include <cmath>

namespace quillbeat
{
namespace
{
constexpr double kWholeTempoTolerance = 0.01;
} // namespace

juce::String formatTempoLabel (const TransportDisplayInfo& info)
{
    if (!info.tempoValid)
        return "--";

    // Truncation, not rounding: 119.995 is not within the tolerance of 119 and shows "120.0".
    const auto whole = std::trunc (info.tempo);
    // 120.004 shows "120" and 119.5 shows "119.5". The tolerance hides tiny deviations that one
    // decimal would print as ".0".
    if (std::abs (info.tempo - whole) < kWholeTempoTolerance)
        return juce::String (static_cast<int64_t> (whole));
    return juce::String (info.tempo, 1);
}

juce::String formatTimeSignatureLabel (const TransportDisplayInfo& info)
{
    if (!info.timeSignatureValid)
        return "--/--";
    return juce::String (info.numerator) + "/" + juce::String (info.denominator);
}
} // namespace quillbeat
