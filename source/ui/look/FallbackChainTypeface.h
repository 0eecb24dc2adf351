#pragma once

#include "ui/look/FontFace.h"

#include <juce_graphics/juce_graphics.h>

// A typeface that draws each character from the first of its faces that has it, so one font object
// shows Latin from Inter and Chinese from a CJK font. The first face sets the metrics (ascent, line
// height); the others are scaled so that their em matches the first face's em.
namespace quillbeat
{
class FallbackChainTypeface final : public juce::CustomTypeface
{
public:
    // faces[0] must not be null; null entries after it are skipped.
    FallbackChainTypeface (const juce::String& family, const juce::String& styleName, juce::Array<FontFace::Ptr> faces);

    // The faces in fallback order.
    const juce::Array<FontFace::Ptr>& getFaces () const { return faces; }

protected:
    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    float scaleFor (const FontFace& face) const;
    void addKerningFrom (const FontFace& face, juce::juce_wchar character, float scale);

    juce::Array<FontFace::Ptr> faces;
    // The first face's em in units of the line height (ascent + descent), which JUCE calls the font height.
    float emInLineHeights = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FallbackChainTypeface)
};
} // namespace quillbeat
