#include "timeline/TimelineServices.h"

#include <cmath>

namespace quillbeat
{

bool isTimelineValid (const ProjectTimeline& timeline)
{
    return timeline.totalBars > 0 && timeline.totalSamples > 0 && timeline.sampleRate > 0.0;
}

std::int64_t positionToSamples (const juce::AudioPlayHead::PositionInfo& position, double sampleRate)
{
    if (const auto samples = position.getTimeInSamples ())
        return *samples;
    if (sampleRate > 0.0)
    {
        if (const auto seconds = position.getTimeInSeconds ())
        {
            const double value = *seconds * sampleRate;
            // A host value outside the int64 range has no meaningful sample; treat it as unknown.
            if (std::isfinite (value) && std::abs (value) < 9.0e18)
                return std::llround (value);
        }
    }
    return 0;
}

} // namespace quillbeat
