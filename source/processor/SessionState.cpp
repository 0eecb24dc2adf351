/*
 * Maps each session state to a fixed English name.
 */
#include "processor/SessionState.h"

namespace quillbeat
{
juce::String sessionStateName (SessionState state)
{
    switch (state)
    {
    case SessionState::Idle:
        return "Idle";
    case SessionState::RecordingArmed:
        return "RecordingArmed";
    case SessionState::RecordingActive:
        return "RecordingActive";
    case SessionState::Recorded:
        return "Recorded";
    case SessionState::Generating:
        return "Generating";
    case SessionState::Ready:
        return "Ready";
    case SessionState::Error:
        return "Error";
    }
    // The switch has no default, so compilers can warn about an unhandled enumerator; a value cast
    // from an outside int ends here.
    return "Unknown";
}
} // namespace quillbeat
