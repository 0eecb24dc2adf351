#pragma once

#include "processor/ProcessorStatus.h"
#include "processor/TransportDisplay.h"

#include <juce_core/juce_core.h>

// The texts the Work page's display shows, from one status snapshot and one transport readout.
namespace quillbeat
{
// The host's or the standalone program's transport plays.
bool isTransportPlaying (const TransportDisplayInfo& transport);

// "[NULL]", "[ARMED]", "[REC]", "[WAIT]", "[GEN]", "[PLAY]" or "[READY]", "[ERR]"; no tag for any other value.
juce::String workflowStateTag (int state, bool playing);

// "Ready" for the recorded and ready states, else "Not Ready".
juce::String readinessText (int state);

// The status line: the position's warning, else the status text, emptied of the "press play" hint while
// playing.
juce::String statusLineText (const ProcessorStatusSnapshot& status, const TransportDisplayInfo& transport);

// "<tempo> BPM  |  n/d  |  Playing" or "... Stopped".
juce::String transportLineText (const TransportDisplayInfo& transport);

// The big readout: empty while busy, else the position's warning, the playing bar, "Recording" or readiness.
juce::String bigReadoutText (const ProcessorStatusSnapshot& status, const TransportDisplayInfo& transport, bool busy);

// "Project bar: Bar n" when the host's project bar differs from the displayed one, else empty.
juce::String projectBarText (const TransportDisplayInfo& transport);

// The voice's short name in drag copies' names: "female", "vantrel", "toven", else "male".
juce::String voiceDragSuffix (int voice);

// Blinking states: recording, generating and error.
bool isBlinkingState (int state);
} // namespace quillbeat
