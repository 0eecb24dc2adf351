#pragma once

// The fingerprint of the timeline a document renders from: equal timelines (with the same source digest)
// give equal digests, and any change of a tempo, meter, anchor or length changes it.

#include "timeline/ProjectTimeline.h"

#include <juce_core/juce_core.h>

namespace quillbeat
{

// The object that is hashed: lengths and samples as decimal strings, rates and tempos as numbers.
juce::var timelineDigestToVar (const ProjectTimeline& timeline, const juce::String& sourceDigest);

// 64 lowercase hexadecimal digits.
juce::String timelineDigest (const ProjectTimeline& timeline, const juce::String& sourceDigest);

} // namespace quillbeat
