#include "product/QuillbeatProductProcessor.h"

#include "ui/editor/QuillbeatAudioProcessorEditor.h"

namespace quillbeat
{
juce::AudioProcessorEditor* QuillbeatProductProcessor::makeEditor ()
{
    return new QuillbeatAudioProcessorEditor (*this, *this);
}
} // namespace quillbeat

// The framework's factory entry point of every deliverable.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter ()
{
    return new quillbeat::QuillbeatProductProcessor ();
}
