#pragma once

#include "RenderToolOptions.h"

#include <juce_core/juce_core.h>

// The checks that keep quillbeat-render from destroying files it was not asked to write.
namespace quillbeat
{
// Empty when the outputs may be written; otherwise why not. An output must be a regular file or a new
// name in an existing folder, and must not resolve to an input (the song, the speech pack) or to the
// other output.
juce::String checkRenderToolOutputs (const RenderToolOptions& options, const juce::File& packFile);

// Empty when the song may be read; otherwise why not, where the import's own message would mislead.
juce::String checkRenderToolInputs (const RenderToolOptions& options);
} // namespace quillbeat
