#pragma once

#include "timeline/HostKinds.h"

#include <juce_core/juce_core.h>

// The diagnostic log's first line of a processor: product, version, build, host and capture engine.
namespace quillbeat
{
inline constexpr const char* kStartupLogCategory = "app";

// "Quillbeat 2.5.0 buildId=56 host=<host name> recordEngine=<engine id>".
juce::String startupLogLine (HostKind kind);
} // namespace quillbeat
