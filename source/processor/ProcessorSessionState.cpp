// The session state, its status line, the status snapshot and the transport readout.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/DiagnosticLog.h"
#include "processor/WorkflowHint.h"
#include "processor/services/LogLineText.h"
#include "timeline/TimelineServices.h"

namespace quillbeat
{
namespace
{
constexpr const char* kStateLogCategory = "state";

// The bar whose start is the last at or before the position; 0 when none starts there.
int barAtSample (const ProjectTimeline& timeline, int64_t position)
{
    int bar = 0;
    for (const auto& anchor : timeline.barSampleMap)
    {
        // Stopping at the first later anchor relies on anchors in ascending sample order. With
        // bars 1, 2 and 3 at samples 0, 96000 and 192000, position 100000 gives bar 2.
        if (anchor.sample > position)
            break;
        bar = anchor.bar;
    }
    return bar;
}
} // namespace

void QuillbeatAudioProcessor::setSessionState (SessionState state, const juce::String& text)
{
    // The state lock is taken before the output lock, here and in the other methods below that
    // need both; the reverse order could deadlock against them.
    const juce::ScopedLock sl (stateLock);
    const juce::ScopedLock ol (outputLock);
    // Compared before the fields are overwritten, so that setting the same state and text again
    // adds no log line.
    const bool changed = state != status.sessionState || text != status.statusText;
    status.sessionState = state;
    status.statusText = text;
    if (changed)
        DiagnosticLog::instance ().add (sessionStateName (state) + ": " + escapeControlCharacters (text),
                                        kStateLogCategory);
}

void QuillbeatAudioProcessor::refreshStatusText ()
{
    const juce::ScopedLock sl (stateLock);
    const juce::ScopedLock ol (outputLock);
    // The present text goes in as well, since the new line is worked out from the old one along
    // with the state and the rate mismatch.
    status.statusText = workflowHintFor (status.sessionState, status.rateMismatch, status.statusText);
}

void QuillbeatAudioProcessor::getStatusSnapshot (ProcessorStatusSnapshot& out)
{
    const juce::ScopedLock sl (stateLock);
    const juce::ScopedLock ol (outputLock);
    out = status;

    DocumentSnapshot document;
    ErrorInfo error;
    // If the document cannot be had, the three fields keep the values copied from status.
    if (documentService.getDocument (documentId, document, error))
    {
        out.documentId = document.documentId;
        out.documentRevision = document.documentRevision;
        out.settingsRevision = document.settingsRevision;
    }
}

void QuillbeatAudioProcessor::getTransportDisplay (TransportDisplayInfo& out)
{
    const juce::ScopedLock sl (stateLock);
    out = TransportDisplayInfo{};
    {
        // The transport lock covers just this copy of the host's part; the fields after it come
        // from separate atomics.
        const juce::ScopedLock tl (transportLock);
        static_cast<HostTransportInfo&> (out) = hostTransport;
    }
    out.position = displayPosition.load ();
    out.length = displayLength.load ();
    out.positionValid = displayPositionValid.load ();
    out.standalonePlaying = standalonePlaying.load ();

    // For the standalone program the recorded timeline supplies bar, tempo and meter while it
    // plays.
    if (isStandaloneWrapper () && out.standalonePlaying && isTimelineValid (recordedTimeline))
        readStandalonePosition (out);
}

void QuillbeatAudioProcessor::readStandalonePosition (TransportDisplayInfo& out) const
{
    const auto bar = barAtSample (recordedTimeline, out.position);
    // Before the first bar nothing is overwritten, so the host fields stay as copied.
    if (bar < 1)
        return;

    out.playing = true;
    out.rawBar = bar;
    out.tempo = recordedTimeline.tempoAtBarStart (bar);
    out.tempoValid = out.tempo > 0.0;

    const auto meter = recordedTimeline.meterAtBar (bar);
    out.numerator = meter.num;
    out.denominator = meter.den;
    out.timeSignatureValid = true;

    const auto& cues = settings.barCues;
    if (cues.useCustomStartBar)
    {
        // The custom start bar counts as bar 1. With a start of 5, bar 7 shows as 3, while bar 4
        // gives 0 and is marked invalid.
        const auto numbered = bar - cues.customStartBar + 1;
        out.customNumbering = true;
        out.barValid = numbered >= 1;
        out.displayedBar = numbered >= 1 ? numbered : 0;
    }
    else
    {
        out.displayedBar = bar;
        out.customNumbering = false;
        out.barValid = true;
    }

    // Samples count from 0, so a position equal to totalSamples is already past the end.
    out.pastEnd = recordedTimeline.totalSamples > 0 && out.position >= recordedTimeline.totalSamples;
}
} // namespace quillbeat
