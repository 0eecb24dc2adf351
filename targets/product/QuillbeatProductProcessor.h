#pragma once

#include "processor/QuillbeatAudioProcessor.h"

// The processor of the deliverables: the session's processor, whose window is the product window. The
// processor library itself knows no window; programs that link only it keep the placeholder.
namespace quillbeat
{
class QuillbeatProductProcessor final : public QuillbeatAudioProcessor
{
public:
    using QuillbeatAudioProcessor::QuillbeatAudioProcessor;

private:
    juce::AudioProcessorEditor* makeEditor () override;
};
} // namespace quillbeat
