/*
 * Starts, names and closes the per-cue outcomes of a render: an event begins as pending or
 * excluded, the renderer changes it, and finishRenderReport settles what is still pending and
 * counts the results.
 */
#include "speech/CueRenderReport.h"

namespace quillbeat
{
juce::String cueRenderStatusWord (CueRenderStatus status)
{
    switch (status)
    {
    case CueRenderStatus::emitted:
        return "emitted";
    case CueRenderStatus::excluded:
        return "excluded";
    case CueRenderStatus::unfit:
        return "unfit";
    case CueRenderStatus::failed:
        return "failed";
    case CueRenderStatus::pending:
        break;
    }
    return "pending";
}

CueRenderEvent makeCueRenderEvent (const CueEvent& cue)
{
    CueRenderEvent event;
    event.projectBar = cue.bar;
    event.kind = static_cast<std::int32_t> (cue.kind);
    event.text = cue.spokenText;
    event.preferredStartSample = cue.startSample;
    if (!cue.enabled)
    {
        event.status = CueRenderStatus::excluded;
        event.reason = "disabled";
    }
    return event;
}

// Adds to the counters without resetting them, so the report must arrive with zero counts. Of ten
// events with two excluded, seven emitted and one still pending, the last becomes failed, which
// gives 8 expected, 7 emitted, 2 excluded and 1 failed.
void finishRenderReport (CueRenderReport& report, const juce::String& error)
{
    for (auto& event : report.events)
    {
        if (event.status == CueRenderStatus::pending)
        {
            event.status = CueRenderStatus::failed;
            event.reason = error.isNotEmpty () ? error : juce::String ("not_completed");
        }
        if (event.status != CueRenderStatus::excluded)
            ++report.expectedCues;
        switch (event.status)
        {
        case CueRenderStatus::emitted:
            ++report.emittedCues;
            break;
        case CueRenderStatus::excluded:
            ++report.excludedCues;
            break;
        case CueRenderStatus::unfit:
            ++report.unfitCues;
            break;
        case CueRenderStatus::failed:
        // Not reached after the change above; listed so that the switch covers the whole enum.
        case CueRenderStatus::pending:
            ++report.failedCues;
            break;
        }
    }
}
} // namespace quillbeat
