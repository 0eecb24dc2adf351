/*
 * Writes the two descriptions of a timeline: a short status for the user and a longer listing for
 * the log. Both test isTimelineValid before reading the timeline, append their lines to a memory
 * stream and trim the end, so no text ends in a newline. Lists of changes start at the second
 * entry, because the first one is the starting value. The bar table asks the timeline for tempo
 * and meter bar by bar and stops at a fixed number of rows.
 */
#include "timeline/RecordedTimeline.h"

#include "timeline/TimelineServices.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{

namespace
{
// The closing line of the bar table spells this number out as text, so the two must change
// together.
constexpr int kMaxTableRows = 128;
constexpr double kWholeBpmTolerance = 0.01;

// Literals with Chinese text have to pass through here: juce::String takes a plain char pointer as
// ASCII.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

juce::String plainInt (std::int64_t value)
{
    return juce::String (static_cast<juce::int64> (value));
}

// Without any meter change the default Meter stands in, so the summary can still print a starting
// meter.
Meter firstMeter (const ProjectTimeline& t)
{
    if (t.timeSigChanges.empty ())
        return {};
    return {t.timeSigChanges.front ().num, t.timeSigChanges.front ().den};
}

// The texts are built in one stream: a String grown piece by piece copies itself at every step, which a
// timeline with thousands of bars or changes turns into seconds.
juce::String finished (juce::MemoryOutputStream& text)
{
    return text.toUTF8 ().trimEnd ();
}
} // namespace

juce::String formatMeterText (int num, int den)
{
    return juce::String (num) + "/" + juce::String (den);
}

juce::String formatBpmText (double bpm)
{
    const double nearest = std::round (bpm);
    // 119.995 gives "120", 120.02 gives "120.0" and 120.5 stays "120.5". The second test keeps the
    // cast within the 64-bit range.
    if (std::abs (bpm - nearest) <= kWholeBpmTolerance && std::abs (nearest) < 9.0e18)
        return plainInt (static_cast<std::int64_t> (nearest));
    return juce::String (bpm, 1);
}

juce::String formatRecordingSummary (const RecordedTimeline& t)
{
    if (!isTimelineValid (t))
        return {};
    juce::MemoryOutputStream text;
    text << utf8 ("录制完成\n");
    // Both ends count, so bars 3 to 10 make 8; widening before the subtraction keeps it from
    // overflowing int.
    text << utf8 ("工程 ") << t.analysisStartBar << utf8 (" 至 ") << t.totalBars << utf8 (" 小节（")
         << plainInt (static_cast<std::int64_t> (t.totalBars) - t.analysisStartBar + 1) << utf8 (" 小节）\n");
    // Capped before the cast, which is undefined for values beyond 64 bits; a fraction of a hertz
    // is cut off.
    text << plainInt (static_cast<std::int64_t> (std::min (t.sampleRate, 9.0e18))) << " Hz\n";
    if (!t.tempoChanges.empty ())
    {
        const auto meter = firstMeter (t);
        text << utf8 ("起始：") << formatBpmText (t.tempoChanges.front ().bpm) << " BPM  "
             << formatMeterText (meter.num, meter.den) << "\n";
    }
    for (size_t i = 1; i < t.tempoChanges.size (); ++i)
        text << utf8 ("速度 第 ") << t.tempoChanges[i].bar << utf8 (" 小节 → ") << formatBpmText (t.tempoChanges[i].bpm)
             << " BPM\n";
    for (size_t i = 1; i < t.timeSigChanges.size (); ++i)
        text << utf8 ("拍号 第 ") << t.timeSigChanges[i].bar << utf8 (" 小节 → ")
             << formatMeterText (t.timeSigChanges[i].num, t.timeSigChanges[i].den) << "\n";
    if (t.recordedAtMs > 0)
        text << utf8 ("录制时间：") << juce::Time (static_cast<juce::int64> (t.recordedAtMs)).toString (true, true);
    return finished (text);
}

juce::String formatRecordedBarsText (const ProjectTimeline& t)
{
    if (!isTimelineValid (t))
        return utf8 ("（尚无录制数据）");
    juce::MemoryOutputStream text;
    text << utf8 ("小节 | BPM | 拍号\n");
    // Widened so that adding the row limit cannot overflow. With start bar 5 and total 300, last
    // is 132: 128 rows, then a closing line that gives 296 bars.
    const auto first = static_cast<std::int64_t> (t.analysisStartBar);
    const auto last = std::min<std::int64_t> (t.totalBars, first + kMaxTableRows - 1);
    for (auto bar = first; bar <= last; ++bar)
    {
        const auto b = static_cast<int> (bar);
        const auto meter = t.meterAtBar (b);
        text << b << " | " << formatBpmText (t.tempoAtBarStart (b)) << " | " << formatMeterText (meter.num, meter.den)
             << "\n";
    }
    if (t.totalBars > last)
        text << utf8 ("… 共 ") << plainInt (static_cast<std::int64_t> (t.totalBars) - first + 1)
             << utf8 (" 小节，仅列前 ") << "128" << utf8 (" 条\n");
    if (!t.barSampleMap.empty ())
    {
        text << "\n" << utf8 ("录制到的小节（样本位置）\n");
        // Anchors are not limited to the row count, and a bar without a known downbeat shows its
        // negative sample.
        for (const auto& anchor : t.barSampleMap)
            text << "bar " << anchor.bar << " @ " << plainInt (anchor.sample) << "\n";
    }
    if (t.tempoChanges.size () >= 2 || t.timeSigChanges.size () >= 2)
    {
        text << "\n" << utf8 ("变化点\n");
        for (size_t i = 1; i < t.tempoChanges.size (); ++i)
            text << utf8 ("速度 bar ") << t.tempoChanges[i].bar << " -> " << formatBpmText (t.tempoChanges[i].bpm)
                 << "\n";
        for (size_t i = 1; i < t.timeSigChanges.size (); ++i)
            text << utf8 ("拍号 bar ") << t.timeSigChanges[i].bar << " -> "
                 << formatMeterText (t.timeSigChanges[i].num, t.timeSigChanges[i].den) << "\n";
    }
    return finished (text);
}

} // namespace quillbeat
