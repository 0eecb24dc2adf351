#pragma once

// The JSON form of a document that the automation bridge answers with.

#include "processor/automation/DocumentSnapshot.h"

#include <juce_core/juce_core.h>

namespace quillbeat
{

juce::var documentToVar (const DocumentSnapshot& document);

} // namespace quillbeat
