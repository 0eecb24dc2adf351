#pragma once

// Which family of hosts runs the plug-in, read once from the framework's host detection.

#include "timeline/HostKinds.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillbeat
{

HostKind hostKindFromHostType (juce::PluginHostType::HostType type);
HostKind detectHostKind ();

} // namespace quillbeat
