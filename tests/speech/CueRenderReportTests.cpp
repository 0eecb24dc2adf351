#include "speech/CueRenderReport.h"

#include <gtest/gtest.h>

using namespace quillbeat;

namespace
{
CueRenderEvent eventWith (CueRenderStatus status)
{
    CueRenderEvent event;
    event.status = status;
    return event;
}
} // namespace

TEST (CueRenderReport, EventsStartPendingOrExcluded)
{
    CueEvent cue;
    cue.bar = 7;
    cue.kind = CueKind::Tempo;
    cue.spokenText = "120";
    cue.startSample = 4'800;
    const auto pending = makeCueRenderEvent (cue);
    EXPECT_EQ (pending.status, CueRenderStatus::pending);
    EXPECT_EQ (pending.projectBar, 7);
    EXPECT_EQ (pending.kind, 2);
    EXPECT_EQ (pending.preferredStartSample, 4'800);
    EXPECT_EQ (pending.solvedStartSample, -1);
    EXPECT_EQ (pending.stretchRatio, 1.0);

    cue.enabled = false;
    const auto excluded = makeCueRenderEvent (cue);
    EXPECT_EQ (excluded.status, CueRenderStatus::excluded);
    EXPECT_EQ (excluded.reason, "disabled");
}

TEST (CueRenderReport, FinishingCountsEveryOutcome)
{
    CueRenderReport report;
    for (int i = 0; i < 6; ++i)
        report.events.push_back (eventWith (CueRenderStatus::emitted));
    for (int i = 0; i < 2; ++i)
        report.events.push_back (eventWith (CueRenderStatus::excluded));
    for (int i = 0; i < 2; ++i)
        report.events.push_back (eventWith (CueRenderStatus::unfit));
    finishRenderReport (report, {});
    EXPECT_EQ (report.expectedCues, 8u);
    EXPECT_EQ (report.emittedCues, 6u);
    EXPECT_EQ (report.excludedCues, 2u);
    EXPECT_EQ (report.unfitCues, 2u);
    EXPECT_EQ (report.failedCues, 0u);
}

TEST (CueRenderReport, PendingEventsFailWithTheErrorOrNotCompleted)
{
    struct Case
    {
        const char* error;
        const char* reason;
    };
    for (const auto& c :
         {Case{"", "not_completed"}, Case{"Speech library is not ready", "Speech library is not ready"}})
    {
        CueRenderReport report;
        report.events = {eventWith (CueRenderStatus::pending), eventWith (CueRenderStatus::excluded)};
        finishRenderReport (report, c.error);
        EXPECT_EQ (report.events[0].status, CueRenderStatus::failed);
        EXPECT_EQ (report.events[0].reason, c.reason);
        EXPECT_EQ (report.failedCues, 1u);
        EXPECT_EQ (report.expectedCues, 1u);
        EXPECT_EQ (cueRenderStatusWord (report.events[0].status), "failed");
    }
}
