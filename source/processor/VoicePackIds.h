#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The document names voices by identifier, the processor by index.
namespace quillbeat
{
// 1 "builtin.female", 2 "beta.vantrel", 3 "beta.toven", any other index "builtin.male".
juce::String voicePackIdForIndex (int32_t index);
// The reverse; any other text gives 0.
int32_t voicePackIndexForId (const juce::String& id);
} // namespace quillbeat
