/*
 * Checks the report kept for each rendered cue, from its first state to the JSON text. An event
 * starts as pending or excluded, rendering gives it an outcome, and finishing turns what is still
 * pending into failures and counts the totals. The finished report is then written piece by piece
 * to a stream. That text must equal the one made from the whole object, and a refused write must
 * be reported.
 */
#include "speech/CueRenderReport.h"

#include "common/JsonWriter.h"
#include "speech/CueRenderReportJson.h"

#include <gtest/gtest.h>

#include <limits>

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
    // A start of -1 marks a cue that has not been placed yet, since 0 would be a valid position.
    EXPECT_EQ (pending.solvedStartSample, -1);
    EXPECT_EQ (pending.stretchRatio, 1.0);

    cue.enabled = false;
    // The same cue, now disabled, starts as excluded with its reason already set, so finishing the
    // report does not turn it into a failure.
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
    // Excluded cues are not expected: 10 events less 2 excluded leave 8, made up of 6 emitted and
    // 2 unfit.
    EXPECT_EQ (report.expectedCues, 8u);
    EXPECT_EQ (report.emittedCues, 6u);
    EXPECT_EQ (report.excludedCues, 2u);
    EXPECT_EQ (report.unfitCues, 2u);
    EXPECT_EQ (report.failedCues, 0u);
}

// A cue still pending when the report is finished was never rendered. It fails with the error of
// the whole run, or with "not_completed" if there is none, while an excluded cue next to it stays
// out of the expected count.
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

namespace
{
// Takes the first `room` bytes and refuses every write after them.
class ShortStream final : public juce::OutputStream
{
public:
    explicit ShortStream (size_t bytes) : room (bytes) {}
    void flush () override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition () override { return static_cast<juce::int64> (written); }
    bool write (const void*, size_t bytes) override
    {
        // A refused write takes nothing and leaves the count as it was, so a shorter one may still
        // succeed: with room for 20 and 15 taken, 8 bytes are refused but 3 are accepted. A writer
        // therefore has to remember a refusal and cannot go by its last write.
        if (written + bytes > room)
            return false;
        written += bytes;
        return true;
    }

private:
    size_t room;
    size_t written = 0;
};

CueRenderReport reportOf (std::vector<CueRenderEvent> events)
{
    CueRenderReport report;
    report.events = std::move (events);
    report.sampleCount = 96'000;
    report.verified = true;
    report.writeBlockSamples = 8'192;
    report.longestPlacedCueSamples = 12'345;
    // The events must be in place first, because the totals are counted from them.
    finishRenderReport (report, {});
    return report;
}
} // namespace

// The two ways of producing JSON must not drift apart. No event, one and four cover the separators
// between list entries.
TEST (CueRenderReport, StreamedJsonIsTheWholeObjectsTextByteForByte)
{
    auto spoken = eventWith (CueRenderStatus::emitted);
    spoken.projectBar = 12;
    // Non-ASCII characters, quotes, a line break and a backslash each need correct encoding or
    // escaping.
    spoken.text = juce::String::fromUTF8 ("十二 \"bar\"\n\\");
    spoken.stretchRatio = 1.0 / 3.0;
    // This is above 2,147,483,647, so a 32-bit signed integer on the way to the text would spoil
    // it.
    spoken.solvedStartSample = 4'000'000'000;
    auto unfit = eventWith (CueRenderStatus::unfit);
    unfit.reason = "insufficient_time_at_max_rate";
    auto odd = eventWith (CueRenderStatus::failed);
    // JSON has no NaN, so both writers must put the same valid value in its place.
    odd.stretchRatio = std::numeric_limits<double>::quiet_NaN ();
    odd.reason = juce::String::fromUTF8 ("Bar 3: «no»");

    struct Case
    {
        const char* name;
        CueRenderReport report;
    };
    const Case cases[] = {
        {"no events", reportOf ({})},
        {"one event", reportOf ({spoken})},
        {"text to escape, a reason, a ratio JSON cannot hold", reportOf ({spoken, unfit, odd, spoken})},
    };
    for (const auto& c : cases)
    {
        juce::MemoryOutputStream streamed;
        ASSERT_TRUE (writeCueRenderReportJson (streamed, c.report)) << c.name;
        const auto whole = toSingleLineJson (cueRenderReportToVar (c.report));
        EXPECT_EQ (streamed.toUTF8 (), whole) << c.name;
        // Equal texts could both be malformed in the same way, so the result is also parsed.
        EXPECT_TRUE (juce::JSON::parse (streamed.toUTF8 ()).isObject ()) << c.name;
    }
}

TEST (CueRenderReport, StreamedJsonFailsWhenTheStreamRefusesAWrite)
{
    const auto report = reportOf ({eventWith (CueRenderStatus::emitted), eventWith (CueRenderStatus::excluded)});
    const auto whole = toSingleLineJson (cueRenderReportToVar (report));
    // Counted in UTF-8 bytes, the unit in which the stream measures its room.
    const auto bytes = whole.getNumBytesAsUTF8 ();
    // Refused at the start, inside the totals, inside the events and at the closing brackets.
    for (const size_t room : {size_t{0}, size_t{20}, bytes / 2, bytes - 1})
    {
        ShortStream out (room);
        EXPECT_FALSE (writeCueRenderReportJson (out, report)) << "room for " << room << " of " << bytes;
    }
    // Room for exactly the whole text must be enough, which shows that the writer sends no byte
    // beyond it.
    ShortStream enough (bytes);
    EXPECT_TRUE (writeCueRenderReportJson (enough, report));
}
