/*
 * Turns a project timeline into the list of cues to announce: bar numbers, and previews of meter
 * and tempo changes placed one bar ahead. A one-shot builder fixes the bar range, adds the bar
 * cues, works out which tempo changes deserve an announcement, and collects at most one tempo
 * preview per bar before adding the previews. The steps share maps keyed by bar, so the analysis
 * has to run before the previews are offered, and the offers before they are appended. A final
 * sort puts everything in playing order.
 */
#include "timeline/CueList.h"

#include "timeline/CueTexts.h"
#include "timeline/ProjectTimeline.h"
#include "timeline/SpeechAtomIds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>

namespace quillbeat
{
namespace
{
constexpr double kDefaultBpm = 120.0;
constexpr double kTempoEpsilon = 0.01;       // smaller tempo differences are no change
constexpr double kDownbeatLimit = 1.01;      // changes up to this beat count as downbeat changes
constexpr double kSameBeatTolerance = 0.001; // "before" a change within its bar
constexpr double kAnnounceJumpBpm = 8.0;     // jumps this large are always announced
constexpr double kRampStepBpm = 0.5;         // steps below this are small steps of a ramp
constexpr int kSmallStepsEndingRamp = 2;

struct TempoMove
{
    double oldBpm = kDefaultBpm;
    double newBpm = kDefaultBpm;
};

// The clearest jump inside one bar; delta is stored so that later candidates can be compared with
// it.
struct MidBarJump
{
    double oldBpm = kDefaultBpm;
    double newBpm = kDefaultBpm;
    double delta = 0.0;
};

// Beats count from 1, so a change at 1.005 still belongs to the downbeat while one at 1.5 is
// mid-bar.
bool isMidBar (const TempoChange& change)
{
    return change.beatInBar > kDownbeatLimit;
}

// A positive announceBpm takes the place of the real tempo in announcements; zero or less means
// none was given.
double announcedTempo (const TempoChange& change)
{
    return change.announceBpm > 0.0 ? change.announceBpm : change.bpm;
}

// Together with isSlowdown this leaves a neutral zone: from 120 to 120.005 is neither.
bool isSpeedUp (double oldBpm, double newBpm)
{
    return newBpm > oldBpm + kTempoEpsilon;
}
bool isSlowdown (double oldBpm, double newBpm)
{
    return oldBpm > newBpm + kTempoEpsilon;
}

// The bpm of the last change before changes[index] in the list that lies earlier in time; 120 when none.
double tempoBeforeChange (const std::vector<TempoChange>& changes, size_t index)
{
    const auto& change = changes[index];
    // Starts at index - 1 and stops at 0 without wrapping the unsigned counter. Entries at the
    // same position are passed over: a change at beat 3.0005 skips one at 3.0 and sees the tempo
    // before both.
    for (size_t i = index; i-- > 0;)
    {
        const auto& earlier = changes[i];
        if (earlier.bar < change.bar ||
            (earlier.bar == change.bar && earlier.beatInBar < change.beatInBar - kSameBeatTolerance))
            return earlier.bpm;
    }
    return kDefaultBpm;
}

// Holds references to the timeline, settings and switches, which must outlive it. The maps fill up
// during build and the cues are moved out at its end, so each builder serves for one build.
class CueListBuilder
{
public:
    CueListBuilder (const ProjectTimeline& timelineToUse, BarReadingMode mode, const CueListSettings& cueSettings,
                    const CuePreviewSwitches& previewSwitches, AnnouncementLanguage cueLanguage)
        : timeline (timelineToUse), readingMode (mode), settings (cueSettings), previews (previewSwitches),
          language (cueLanguage)
    {
    }

    std::vector<CueEvent> build ()
    {
        first = firstCueBar (timeline);
        last = timeline.totalBars;
        // A custom end bar can only shorten the range, never extend it past the timeline.
        if (settings.useCustomEndBar && settings.customEndBar < last)
            last = settings.customEndBar;

        appendBarCues ();
        findAnnounceableTempoBars ();
        findMidBarJumps ();
        offerTempoPreviews ();
        appendTimeSigPreviews ();
        appendTempoPreviews ();

        // Cues of a bar share the sample of beat 1, so order decides among them: number 0, time
        // signature 1, tempo 2.
        std::stable_sort (
            cues.begin (), cues.end (),
            [] (const CueEvent& a, const CueEvent& b)
            { return std::tie (a.startSample, a.bar, a.order) < std::tie (b.startSample, b.bar, b.order); });
        // The list is a member and would be copied without the move.
        return std::move (cues);
    }

private:
    // Switched-off cues are added too, with enabled set to false, so the list has the same entries
    // whatever the switches say.
    void appendCue (int32_t bar, int32_t kind, int32_t order, juce::String spokenText, juce::String displayText,
                    std::vector<juce::String> atomIds, bool enabled)
    {
        CueEvent cue;
        cue.bar = bar;
        cue.beat = 1;
        cue.startSample = timeline.sampleAt (bar, 1.0);
        cue.spokenText = std::move (spokenText);
        cue.displayText = std::move (displayText);
        cue.kind = kind;
        cue.order = order;
        cue.atomIds = std::move (atomIds);
        cue.enabled = enabled;
        cues.push_back (std::move (cue));
    }

    void appendBarCues ()
    {
        const bool cardinal = settings.useCardinalBarReading;
        for (int32_t bar = first; bar <= last; ++bar)
        {
            // Bars before a custom start get no number: with a start of 5, bar 4 yields 0 and is
            // skipped, bar 5 yields 1.
            const int32_t n = spokenBarNumber (bar, settings);
            if (n < 1)
                continue;
            appendCue (bar, CueKind::Bar, 0, barNumberText (n, readingMode, language, cardinal), juce::String (n),
                       barNumberAtoms (n, readingMode, language, cardinal), settings.announceBars);
        }
    }

    // A ramp is announced where it begins and then only at jumps of 8 BPM or more, until two small steps
    // end it; bars without a change leave the ramp state alone.
    void findAnnounceableTempoBars ()
    {
        // Traced for bar tempos 120, 124, 128, 128.2, 128.3, 140: 124 opens a ramp and is
        // announced, 128 is a normal step, the next two are small and end the ramp, and 140 is
        // announced as a new beginning.
        bool inRamp = false;
        int smallSteps = 0;
        double previousTempo = timeline.tempoAtBarStart (first - 1);
        for (int32_t bar = first; bar <= timeline.totalBars; ++bar)
        {
            const double tempo = timeline.tempoAtBarStart (bar);
            const double step = std::abs (tempo - previousTempo);
            previousTempo = tempo;
            // previousTempo is updated before this test, so bar 2 is compared with bar 1 although
            // bar 1 itself is never announced.
            if (bar <= 1 || step <= kTempoEpsilon)
                continue;

            if (!inRamp)
            {
                announceableBars.insert (bar);
                inRamp = true;
                smallSteps = 0;
            }
            else if (step >= kAnnounceJumpBpm)
            {
                announceableBars.insert (bar);
                smallSteps = 0;
            }
            else if (step >= kRampStepBpm)
            {
                smallSteps = 0;
            }
            else if (++smallSteps >= kSmallStepsEndingRamp)
            {
                inRamp = false;
            }
        }

        // A large mid-bar jump also marks its bar, which makes a downbeat change in that bar
        // eligible for a preview even if the ramp rule held it back.
        const auto& changes = timeline.tempoChanges;
        for (size_t i = 0; i < changes.size (); ++i)
            if (isMidBar (changes[i]) && changes[i].bar >= first &&
                std::abs (changes[i].bpm - tempoBeforeChange (changes, i)) >= kAnnounceJumpBpm)
                announceableBars.insert (changes[i].bar);
    }

    void findMidBarJumps ()
    {
        const auto& changes = timeline.tempoChanges;
        for (size_t i = 0; i < changes.size (); ++i)
        {
            const auto& change = changes[i];
            if (!isMidBar (change))
                continue;
            // Recorded before the size test below, because several small drops can add up: 120 to
            // 115 to 110 has no step of 8, yet the bar ends 10 lower. try_emplace keeps an
            // existing entry, and the minimum then updates it.
            const auto lowest = lowestMidBarTempo.try_emplace (change.bar, change.bpm).first;
            lowest->second = std::min (lowest->second, change.bpm);
            if (change.bar < first || change.bar > last)
                continue;

            // Measures from the real tempo before the change to the announced one, so the size
            // matches what the preview will tell.
            const MidBarJump jump{tempoBeforeChange (changes, i), announcedTempo (change), 0.0};
            const double delta = std::abs (jump.newBpm - jump.oldBpm);
            if (delta < kAnnounceJumpBpm)
                continue;

            auto found = midBarJumps.find (change.bar);
            if (found == midBarJumps.end ())
                midBarJumps[change.bar] = {jump.oldBpm, jump.newBpm, delta};
            else if (delta > found->second.delta + kTempoEpsilon)
                found->second = {jump.oldBpm, jump.newBpm, delta};
        }
    }

    // A speed-up is not previewed in a bar that itself drops by more than 8 BPM half-way.
    bool barDropsMidway (int32_t bar) const
    {
        const auto lowest = lowestMidBarTempo.find (bar);
        return lowest != lowestMidBarTempo.end () && lowest->second < timeline.tempoAtBarStart (bar) - kAnnounceJumpBpm;
    }

    // Every preview candidate passes through here, so the range test and the ranking apply to
    // downbeat and mid-bar changes alike.
    void offerTempoPreview (int32_t previewBar, double oldBpm, double newBpm)
    {
        if (previewBar < first || previewBar > last || std::abs (newBpm - oldBpm) <= kTempoEpsilon)
            return;
        if (isSpeedUp (oldBpm, newBpm) && barDropsMidway (previewBar))
            return;

        auto found = tempoPreviews.find (previewBar);
        if (found == tempoPreviews.end ())
        {
            tempoPreviews[previewBar] = {oldBpm, newBpm};
            return;
        }

        // A slowdown outranks a speed-up; within one direction the clearly larger move wins.
        auto& entry = found->second;
        // With 120 to 130 already kept, 120 to 115 replaces it although it is smaller, and a later
        // 120 to 140 no longer gets in.
        const double offered = std::abs (newBpm - oldBpm);
        const double kept = std::abs (entry.newBpm - entry.oldBpm);
        const bool entryIsSpeedUp = isSpeedUp (entry.oldBpm, entry.newBpm);
        if (isSlowdown (oldBpm, newBpm))
        {
            if (entryIsSpeedUp || offered > kept + kTempoEpsilon)
                entry = {oldBpm, newBpm};
        }
        else if (entryIsSpeedUp && offered > kept + kTempoEpsilon)
        {
            entry = {oldBpm, newBpm};
        }
    }

    void offerTempoPreviews ()
    {
        // A change on the downbeat of bar 9 is offered to bar 8, compared with the tempo at the
        // start of bar 8.
        for (const auto& change : timeline.tempoChanges)
            if (!isMidBar (change) && change.bar >= first && change.bar <= last &&
                announceableBars.count (change.bar) > 0 && change.bar - 1 >= 1)
                offerTempoPreview (change.bar - 1, timeline.tempoAtBarStart (change.bar - 1), announcedTempo (change));

        // These jumps already passed the 8 BPM test, so announceableBars is not consulted. They
        // may compete with a downbeat change for the same preview bar.
        for (const auto& [bar, jump] : midBarJumps)
            if (bar - 1 >= 1)
                offerTempoPreview (bar - 1, jump.oldBpm, jump.newBpm);
    }

    void appendTimeSigPreviews ()
    {
        std::map<int32_t, Meter> meterChanges;
        // If a bar is listed more than once, the last entry wins.
        for (const auto& change : timeline.timeSigChanges)
            if (change.bar >= first && change.bar <= last)
                meterChanges[change.bar] = Meter{change.num, change.den};

        for (const auto& [bar, meter] : meterChanges)
        {
            const int32_t previewBar = bar - 1;
            if (previewBar < 1)
                continue;
            const auto current = timeline.meterAtBar (previewBar);
            // A change that repeats the meter already in force gets no preview.
            if (current.num == meter.num && current.den == meter.den)
                continue;
            appendCue (previewBar, CueKind::TimeSig, 1, meterText (meter.num, meter.den, language),
                       juce::String (meter.num) + "/" + juce::String (meter.den),
                       timeSigPhraseAtoms (meter.num, meter.den, language), previews.announceTimeSigPreview);
        }
    }

    void appendTempoPreviews ()
    {
        for (const auto& [bar, move] : tempoPreviews)
        {
            const auto word = tempoChangeWord (move.oldBpm, move.newBpm, language);
            appendCue (bar, CueKind::Tempo, 2, word, word, tempoPhraseAtoms (move.oldBpm, move.newBpm, language),
                       previews.announceTempoPreview);
        }
    }

    const ProjectTimeline& timeline;
    const BarReadingMode readingMode;
    const CueListSettings& settings;
    const CuePreviewSwitches& previews;
    const AnnouncementLanguage language;

    // Inclusive range set at the start of build; the other methods rely on it.
    int32_t first = 1;
    int32_t last = 0;
    std::vector<CueEvent> cues;
    std::set<int32_t> announceableBars;
    // Keyed by the bar holding the jump, whereas tempoPreviews is keyed by the bar before the
    // change.
    std::map<int32_t, MidBarJump> midBarJumps;
    std::map<int32_t, TempoMove> tempoPreviews;
    std::map<int32_t, double> lowestMidBarTempo;
};
} // namespace

// A sample anchor ahead of the analysis start moves the first bar forward: a start of 5 with
// anchors at 3 and 7 gives 3. The result is never below 1.
int32_t firstCueBar (const ProjectTimeline& timeline)
{
    const int32_t start = std::max (1, timeline.analysisStartBar);
    int32_t result = start;
    for (const auto& anchor : timeline.barSampleMap)
    {
        if (anchor.bar == 1)
            return 1;
        result = std::min (result, anchor.bar);
    }
    return std::max (1, result);
}

int32_t spokenBarNumber (int32_t bar, const CueListSettings& settings)
{
    if (!settings.useCustomStartBar)
        return bar;
    // Widened: a far-off custom start bar must not wrap around into a valid number.
    const int64_t n = static_cast<int64_t> (bar) - settings.customStartBar + 1;
    return static_cast<int32_t> (
        std::clamp<int64_t> (n, std::numeric_limits<int32_t>::min (), std::numeric_limits<int32_t>::max ()));
}

std::vector<CueEvent> buildCueList (const ProjectTimeline& timeline, BarReadingMode readingMode,
                                    const CueListSettings& settings, const CuePreviewSwitches& previews,
                                    AnnouncementLanguage language)
{
    // The negated comparison also rejects a NaN sample rate, which a test for zero or less would
    // let through.
    if (timeline.totalBars < 1 || timeline.totalSamples < 1 || !(timeline.sampleRate > 0.0))
        return {};
    return CueListBuilder (timeline, readingMode, settings, previews, language).build ();
}

} // namespace quillbeat
