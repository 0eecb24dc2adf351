#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in window until the real editor exists: the editor's size, the product's name.
namespace quillbeat
{
class PlaceholderEditor final : public juce::AudioProcessorEditor
{
public:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 620;

    explicit PlaceholderEditor (juce::AudioProcessor& owner);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaceholderEditor)
};
} // namespace quillbeat
