/*
 * Checks that a cue plan obeys the settings and overrides handed to makeCuePlan: which atoms the
 * bar cue speaks, and whether the time-signature preview is voiced. A short song with one meter
 * change goes in, and the resulting events are looked up by bar and kind.
 */
#include "timeline/CuePlan.h"

#include "timeline/ProjectTimeline.h"

#include <gtest/gtest.h>

namespace quillbeat
{
namespace
{
// Eight bars of 4/4 at 120 BPM, 3/4 from bar 6: bar 5 carries the time-signature preview.
ProjectTimeline song ()
{
    ProjectTimeline song;
    song.sampleRate = 48000.0;
    song.totalBars = 8;
    song.timeSigChanges = {{6, 3, 4}};
    const ProjectTimeline probe (song);
    // The song ends where bar 9 would begin: five bars of 96000 samples plus three of 72000 give
    // 696000.
    song.totalSamples = probe.sampleAt (9, 1.0);
    return song;
}

// The result points into the vector, so the caller must keep that vector alive and unchanged;
// nullptr means no such event.
const CueEvent* cueOf (const std::vector<CueEvent>& cues, int bar, int32_t kind)
{
    for (const auto& cue : cues)
        if (cue.bar == bar && cue.kind == kind)
            return &cue;
    return nullptr;
}
} // namespace

TEST (CuePlan, OverridesAreReadWithThePlansOwnSettings)
{
    BarCueOverride renamed;
    renamed.bar = 3;
    // The text replaces the bar's own number, so bar 3 is spoken with the atoms 4 and 2.
    renamed.speechTextOverride = "42";
    BarCueOverride muted;
    muted.bar = 5;
    // A muted preview stays in the plan with enabled false, which is why the test can still find
    // it.
    muted.muteTimeSig = true;

    struct Case
    {
        const char* name;
        CuePlanSettings settings;
        std::vector<BarCueOverride> overrides;
        std::vector<juce::String> bar3Atoms;
        bool previewVoiced;
    };
    CuePlanSettings english;
    english.language = AnnouncementLanguage::english;
    CuePlanSettings military = english;
    military.readingMode = BarReadingMode::military;
    CuePlanSettings previewsOff = english;
    previewsOff.previews.announceTimeSigPreview = false;

    const Case cases[] = {
        {"no overrides", english, {}, {"atom/en/concise/3"}, true},
        {"concise English", english, {renamed, muted}, {"atom/en/concise/4", "atom/en/concise/2"}, false},
        {"military English", military, {renamed}, {"atom/en/military/4", "atom/en/military/2"}, true},
        {"previews switched off", previewsOff, {}, {"atom/en/concise/3"}, false},
    };
    for (const auto& c : cases)
    {
        const auto cues = makeCuePlan (song (), c.settings, c.overrides);
        const auto* bar3 = cueOf (cues, 3, CueKind::Bar);
        const auto* preview = cueOf (cues, 5, CueKind::TimeSig);
        ASSERT_NE (bar3, nullptr) << c.name;
        ASSERT_NE (preview, nullptr) << c.name;
        EXPECT_EQ (bar3->atomIds, c.bar3Atoms) << c.name;
        EXPECT_EQ (preview->enabled, c.previewVoiced) << c.name;
    }
}
} // namespace quillbeat
