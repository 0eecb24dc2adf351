#pragma once

#include "processor/SessionState.h"

#include <juce_core/juce_core.h>

// The status line of a session state in the current UI language, re-derived when the language changes.
namespace quillbeat
{
// The hint for the state. In Recorded the current text decides which hint it was (keywords in either
// language, matched case-sensitively); in Error the current text is translated; a state outside the
// enumeration keeps the current text.
juce::String workflowHintFor (SessionState state, bool rateMismatch, const juce::String& currentText);
} // namespace quillbeat
