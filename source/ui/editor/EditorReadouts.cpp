/*
 * Chooses the display's texts from a status snapshot and a transport readout, without keeping any
 * state. Where several messages could apply, the order of the tests decides, and a position past
 * the end comes before the playing and session states. The integer states used here must keep step
 * with SessionState, to which readinessText casts them.
 */
#include "ui/editor/EditorReadouts.h"

#include "common/UiTexts.h"

namespace quillbeat
{
bool isTransportPlaying (const TransportDisplayInfo& transport)
{
    return transport.playing || transport.standalonePlaying;
}

juce::String workflowStateTag (int state, bool playing)
{
    switch (state)
    {
    case 0:
        return "[NULL]";
    case 1:
        return "[ARMED]";
    case 2:
        return "[REC]";
    case 3:
        return "[WAIT]";
    case 4:
        return "[GEN]";
    case 5:
        return playing ? "[PLAY]" : "[READY]";
    case 6:
        return "[ERR]";
    default:
        return {};
    }
}

juce::String readinessText (int state)
{
    const auto s = static_cast<SessionState> (state);
    return s == SessionState::Recorded || s == SessionState::Ready ? textReady () : textNotReady ();
}

juce::String statusLineText (const ProcessorStatusSnapshot& status, const TransportDisplayInfo& transport)
{
    if (transport.pastEnd)
        return textCurrentBarNotRecorded ();
    // The hint is recognised by its wording, so the status must carry exactly the text this
    // function returns.
    if (isTransportPlaying (transport) && status.statusText == textGenerationCompletePressPlay ())
        return {};
    return status.statusText;
}

juce::String transportLineText (const TransportDisplayInfo& transport)
{
    return formatTempoLabel (transport) + " BPM  |  " + formatTimeSignatureLabel (transport) + "  |  " +
           (isTransportPlaying (transport) ? textPlaying () : textStopped ());
}

juce::String bigReadoutText (const ProcessorStatusSnapshot& status, const TransportDisplayInfo& transport, bool busy)
{
    if (busy)
        return {};
    if (transport.pastEnd)
        return textNotRecorded ();
    // Playing without a valid bar falls through to the recording or readiness text.
    if (isTransportPlaying (transport) && transport.barValid)
        return textBarLabel (transport.displayedBar);
    // Only the host's transport counts here; standalone playback does not show the recording text.
    if (status.sessionState == SessionState::RecordingActive && transport.playing)
        return textRecording ();
    return readinessText (static_cast<int> (status.sessionState));
}

juce::String projectBarText (const TransportDisplayInfo& transport)
{
    return transport.customNumbering ? textProjectBar (transport.rawBar) : juce::String ();
}

juce::String voiceDragSuffix (int voice)
{
    switch (voice)
    {
    case 1:
        return "female";
    case 2:
        return "vantrel";
    case 3:
        return "toven";
    default:
        return "male";
    }
}

bool isBlinkingState (int state)
{
    // These are the numbers workflowStateTag labels [REC], [GEN] and [ERR]; renumbering the states
    // must change both functions.
    return state == 2 || state == 4 || state == 6;
}
} // namespace quillbeat
