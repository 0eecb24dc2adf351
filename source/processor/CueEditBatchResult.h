#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// What a batch of fine-tune edits came to, edit by edit.
namespace quillbeat
{
struct CueEditBatchResult
{
    juce::String message; // set only when the whole batch was refused
    std::vector<bool> accepted;
    std::vector<juce::String> messages; // the refusal of each edit; empty when accepted or not tried
    int32_t acceptedCount = 0;
    int32_t rejectedCount = 0;
};
} // namespace quillbeat
