/*
 * Shows a window of fixed size with a plain background and the product's name in white, centred
 * over the whole area.
 */
#include "processor/PlaceholderEditor.h"

#include "common/ProductInfo.h"

namespace quillbeat
{
PlaceholderEditor::PlaceholderEditor (juce::AudioProcessor& owner) : juce::AudioProcessorEditor (owner)
{
    setSize (kWidth, kHeight);
}

void PlaceholderEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff10213a));
    g.setColour (juce::Colours::white);
    g.setFont (28.0f);
    g.drawText (kProductName, getLocalBounds (), juce::Justification::centred);
}
} // namespace quillbeat
