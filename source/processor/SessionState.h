#pragma once

#include <juce_core/juce_core.h>

// What the user is doing with the session: nothing yet, recording, timeline ready, generating, output
// ready, or failed. Stored as a plain int so that a value read from outside stays printable.
namespace quillbeat
{
enum class SessionState : int
{
    Idle = 0,
    RecordingArmed = 1,
    RecordingActive = 2,
    Recorded = 3,
    Generating = 4,
    Ready = 5,
    Error = 6
};

// "Idle" .. "Error", and "Unknown" for any other value.
juce::String sessionStateName (SessionState state);
} // namespace quillbeat
