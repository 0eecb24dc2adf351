#pragma once

// JSON objects whose key order is part of their contract: properties are set in the order listed, and the
// JSON writer keeps that order.

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace quillbeat
{

using JsonMembers = std::vector<std::pair<juce::Identifier, juce::var>>;

juce::var makeJsonObject (const JsonMembers& members);

} // namespace quillbeat
