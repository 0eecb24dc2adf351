/*
 * Works out the bar under the host's play head and whether cues may sound there. Each resolver
 * tries the timeline's bar map, the host's own bar count and the tracker, in an order that depends
 * on the host kind. The tracker is the state carried from block to block: it compares each
 * position with the last one, counts bar starts and starts over after a backward jump. The play
 * decision does not use the tracker; it converts the host sample to a timeline sample and checks
 * it against the limits of the song.
 */
#include "timeline/HostBarTracker.h"

#include "timeline/TimelineServices.h"

#include <cmath>
#include <limits>

namespace quillbeat
{
namespace
{
constexpr double kBackwardJumpQuarters = 0.25;
constexpr double kDownbeatWindowBeats = 0.1;
constexpr double kSameBarStartTolerance = 1e-9;
constexpr double kFirstBarLastStartLimit = 0.05;
constexpr double kFirstBarPpqLimit = 4.0;
constexpr double kProjectStartBeats = 0.12;
constexpr double kProjectStartQuarters = 0.05;
constexpr double kProjectStartPpqFallback = 0.12;

juce::int32 toBar32 (juce::int64 value)
{
    return (juce::int32)juce::jlimit<juce::int64> (std::numeric_limits<juce::int32>::min (),
                                                   std::numeric_limits<juce::int32>::max (), value);
}

// Some hosts count bars from 0.
juce::int64 normalisedBarCount (juce::int64 count)
{
    // Count 0 becomes 1 and -1 becomes 0, so counts below 1 move up by one while 1 and above stay
    // as they are.
    return count >= 1 ? count : count + 1;
}

bool isValid (const ProjectTimeline* timeline)
{
    return timeline != nullptr && isTimelineValid (*timeline);
}

std::optional<juce::int32> barAtTimelineSample (const ProjectTimeline& timeline, juce::int64 sample)
{
    std::optional<juce::int32> bar;
    // The last anchor at or before the sample wins, which relies on the map being sorted by
    // sample. A sample before the first anchor has no bar.
    for (const auto& anchor : timeline.barSampleMap)
    {
        if (anchor.sample > sample)
            break;
        bar = anchor.bar;
    }
    return bar;
}

std::optional<juce::int32> barFromTimeline (const HostPosition& position, const ProjectTimeline* timeline,
                                            juce::int64 hostSample, bool hasSample)
{
    // The map is consulted only while the host is playing and has given a sample.
    if (!isValid (timeline) || !position.getIsPlaying () || !hasSample)
        return std::nullopt;
    return barAtTimelineSample (*timeline, hostToTimelineSample (hostSample, *timeline));
}

void checkBackwardJump (const HostPosition& position, HostBarTracker& tracker)
{
    if (const auto ppq = position.getPpqPosition ())
        tracker.noteHostPpq (*ppq);
}

// The host's bar count when it gives one, else the tracker's bar.
std::optional<juce::int32> barFromCountOrTracker (const HostPosition& position, HostBarTracker& tracker)
{
    // The position is noted even when the host's count will answer, so a jump still resets the
    // tracker. When update runs afterwards it notes the same position again, which changes
    // nothing.
    checkBackwardJump (position, tracker);
    if (const auto count = position.getBarCount ())
        return toBar32 (*count);
    if (const auto reading = tracker.update (position))
        return reading->bar;
    return std::nullopt;
}

bool isKnownKind (HostKind kind)
{
    return kind >= hostKindLogic && kind <= hostKindGeneric;
}
} // namespace

void HostBarTracker::reset ()
{
    *this = HostBarTracker{};
}

void HostBarTracker::noteHostPpq (double ppq)
{
    const auto previous = lastPpq;
    lastPpq = ppq;
    // A negative previous position, as at the start, is never taken for a jump. Going from 8.0 to
    // 7.8 is tolerated; 8.0 to 7.7 starts over. The new position is kept, and only the bar state
    // is cleared.
    if (previous >= 0 && ppq - previous < -kBackwardJumpQuarters)
    {
        bar = 0;
        lastBarStartPpq = -1.0;
        hasBar = false;
        inDownbeatWindow = false;
        followHostBarCount = true;
    }
}

void HostBarTracker::countBar (const HostPosition& position)
{
    // The host's count is preferred. Without one the first counted bar is 1 and each later one
    // adds 1, stopping at the largest 32-bit value instead of overflowing.
    const auto count = position.getBarCount ();
    if (followHostBarCount && count)
        bar = toBar32 (normalisedBarCount (*count));
    else
        bar = hasBar && bar < std::numeric_limits<juce::int32>::max () ? bar + 1 : (hasBar ? bar : 1);
    // A host count of -1 normalises to 0 and is raised to 1 here.
    if (bar < 1)
        bar = 1;
    hasBar = true;
}

std::optional<HostBarReading> HostBarTracker::update (const HostPosition& position)
{
    const auto ppq = position.getPpqPosition ();
    const auto lastBarStart = position.getPpqPositionOfLastBarStart ();
    const auto meter = position.getTimeSignature ();
    // Nothing can be measured without position, bar start and a usable meter. The tracker is then
    // left untouched, and the later division by the denominator cannot be by zero.
    if (!ppq || !lastBarStart || !meter || meter->numerator <= 0 || meter->denominator <= 0)
        return std::nullopt;

    const auto p = *ppq;
    const auto s = *lastBarStart;
    // This must come before the new-bar test, because a jump clears the stored bar start that the
    // test compares with.
    noteHostPpq (p);
    const double beat = 4.0 / meter->denominator;
    // The window is the first tenth of a beat: 0.1 quarter notes in 4/4, 0.05 in 6/8.
    const bool window = p - s >= 0 && p - s < beat * kDownbeatWindowBeats;
    // Needs an earlier bar start to compare with, so the first reading after a reset never counts
    // a bar. Entering the window and seeing a changed start are both required, so several blocks
    // inside one window count it once.
    const bool newBar = lastBarStartPpq >= 0 && std::abs (s - lastBarStartPpq) > kSameBarStartTolerance;
    if (window && !inDownbeatWindow && newBar)
        countBar (position);
    // Stored only after the comparison above, ready for the next block.
    lastBarStartPpq = s;
    inDownbeatWindow = window;

    // A usable host count replaces the counted bar in every block, not just at a downbeat. Counts
    // of -1 and below are ignored here.
    if (const auto count = position.getBarCount (); followHostBarCount && count && normalisedBarCount (*count) >= 1)
    {
        bar = toBar32 (normalisedBarCount (*count));
        hasBar = true;
    }
    if (!hasBar)
        return std::nullopt;
    // The bar length is in quarter notes: 6/8 gives 6 * 4 / 8 = 3.
    return HostBarReading{bar, window, meter->numerator * 4.0 / meter->denominator};
}

juce::int64 hostToTimelineSample (juce::int64 hostSample, const ProjectTimeline& timeline)
{
    const auto start = timeline.analysisStartSample;
    if (start <= 0)
        return hostSample;
    for (const auto& anchor : timeline.barSampleMap)
    {
        // Bars before bar 1 in the map mean the timeline already covers the host's start.
        if (anchor.bar <= 0)
            return hostSample;
        if (anchor.bar == 1)
            break;
    }
    // Only samples before the analysis start are shifted. With a start of 96000, host sample 1000
    // becomes 97000, while 100000 is taken as a timeline sample already.
    return hostSample < start ? hostSample + start : hostSample;
}

std::optional<juce::int32> resolveBarNumberLogic (const HostPosition& position, const ProjectTimeline* timeline,
                                                  juce::int64 hostSample, bool hasSample, HostBarTracker& tracker)
{
    const auto count = position.getBarCount ();
    // Logic reports the bars before its bar 1 with counts below 1; those win over the map.
    const auto preferCount = [&count] (juce::int32 bar) -> juce::int32
    { return bar > 0 && count && *count < 1 ? toBar32 (*count) : bar; };

    // The map comes first, but a host count below 1 still replaces a positive bar from it: map bar
    // 1 with count 0 gives 0.
    if (const auto bar = barFromTimeline (position, timeline, hostSample, hasSample))
        return preferCount (*bar);

    std::optional<juce::int32> result;
    // While playing, the count is used directly and the tracker is not updated; otherwise the
    // shared fallback runs and notes the position.
    if (position.getIsPlaying () && count)
        result = toBar32 (*count);
    else
        result = barFromCountOrTracker (position, tracker);
    if (!result)
        return std::nullopt;
    return preferCount (*result);
}

std::optional<juce::int32> resolveBarNumberCubase (const HostPosition& position, const ProjectTimeline* timeline,
                                                   juce::int64 hostSample, bool hasSample, HostBarTracker& tracker)
{
    // The map outranks the host's count here, and the tracker is reached only when neither gives a
    // bar during playback.
    if (const auto bar = barFromTimeline (position, timeline, hostSample, hasSample))
        return bar;
    if (const auto count = position.getBarCount (); position.getIsPlaying () && count)
        return toBar32 (*count);
    return barFromCountOrTracker (position, tracker);
}

std::optional<juce::int32> resolveBarNumberProTools (const HostPosition& position, const ProjectTimeline* timeline,
                                                     juce::int64 hostSample, bool hasSample, HostBarTracker& tracker)
{
    if (position.getIsPlaying ())
    {
        // The order is the reverse of the Cubase one: the host's count beats the map during
        // playback.
        if (const auto count = position.getBarCount ())
            return toBar32 (*count);
        if (const auto bar = barFromTimeline (position, timeline, hostSample, hasSample))
            return bar;
    }
    return barFromCountOrTracker (position, tracker);
}

std::optional<juce::int32> resolveBarNumber (HostKind kind, const HostPosition& position,
                                             const ProjectTimeline* timeline, juce::int64 hostSample, bool hasSample,
                                             HostBarTracker& tracker)
{
    switch (kind)
    {
    case hostKindLogic:
        return resolveBarNumberLogic (position, timeline, hostSample, hasSample, tracker);
    case hostKindCubase:
    case hostKindGeneric:
        return resolveBarNumberCubase (position, timeline, hostSample, hasSample, tracker);
    case hostKindProTools:
        return resolveBarNumberProTools (position, timeline, hostSample, hasSample, tracker);
    default:
        return std::nullopt;
    }
}

bool isNearProjectStart (const HostPosition& position)
{
    const auto count = position.getBarCount ();
    const auto lastBarStart = position.getPpqPositionOfLastBarStart ();
    const auto ppq = position.getPpqPosition ();
    const auto meter = position.getTimeSignature ();

    bool firstBar = false;
    // The best source available decides whether this is the first bar: the count, then the bar
    // start, then the bare position.
    if (count)
        firstBar = normalisedBarCount (*count) == 1;
    else if (lastBarStart)
        firstBar = *lastBarStart < kFirstBarLastStartLimit;
    else if (ppq)
        firstBar = *ppq < kFirstBarPpqLimit;
    if (!firstBar || !ppq)
        return false;

    const auto p = *ppq;
    if (lastBarStart)
    {
        // The limit follows the beat: 0.12 quarter notes in 4/4 and 0.06 in 6/8. Without a usable
        // meter the fixed limit below applies.
        if (meter && meter->numerator > 0 && meter->denominator > 0)
            return p - *lastBarStart < (4.0 / meter->denominator) * kProjectStartBeats;
        return p - *lastBarStart < kProjectStartQuarters;
    }
    // With no bar start given, the distance is measured from position 0.
    if (meter && meter->denominator > 0)
        return p < (4.0 / meter->denominator) * kProjectStartBeats;
    return p < kProjectStartPpqFallback;
}

juce::int64 barOneDownbeatSample (const ProjectTimeline& timeline)
{
    return timeline.sampleAt (1, 1.0);
}

bool shouldPlayAtHostPosition (HostKind kind, const HostPosition& position, juce::int64 hostSample,
                               const ProjectTimeline* timeline, double sampleRate)
{
    // The downbeat is looked up only when the other overload will read it; in all other cases the
    // 0 passed on is never used.
    const bool needsBarOne = isValid (timeline) && sampleRate > 0 && isNearProjectStart (position);
    // Without a current index the downbeat lookup would build one, allocating on the audio thread.
    jassert (!needsBarOne || timeline->hasCurrentLookupIndex ());
    const auto barOne = needsBarOne ? barOneDownbeatSample (*timeline) : 0;
    return shouldPlayAtHostPosition (kind, position, hostSample, timeline, sampleRate, barOne);
}

bool shouldPlayAtHostPosition (HostKind kind, const HostPosition& position, juce::int64 hostSample,
                               const ProjectTimeline* timeline, double sampleRate, juce::int64 barOneSample)
{
    if (!isKnownKind (kind))
        return false;
    const bool valid = isValid (timeline);
    const auto x = valid ? hostToTimelineSample (hostSample, *timeline) : hostSample;
    if (x < 0)
        return false;
    // Logic leaves before the count and pre-roll tests, so a count below 1 does not silence it;
    // only the start and end of the song limit it.
    if (kind == hostKindLogic)
        return !(valid && x >= timeline->totalSamples);

    // The position is consulted for pre-roll only when the host gives no count.
    if (const auto count = position.getBarCount ())
    {
        if (*count < 1)
            return false;
    }
    else if (const auto ppq = position.getPpqPosition (); ppq && *ppq < 0)
    {
        return false; // pre-roll
    }
    if (!valid)
        return true;
    if (x >= timeline->totalSamples)
        return false;
    // The host says it is at the project start while the converted sample lies more than a second past bar 1.
    constexpr double kLargestRate = 1.0e12;
    // At 48 kHz with bar 1 at sample 0, samples up to 48000 pass. Capping the rate keeps the
    // conversion to an integer in range even for an infinite rate.
    if (sampleRate > 0 && isNearProjectStart (position))
        return x <= barOneSample + (juce::int64)std::min (sampleRate, kLargestRate);
    return true;
}
} // namespace quillbeat
