/*
 * Fills a JUCE custom typeface on demand: when a character is missing, loadGlyphIfPossible picks a
 * face, scales its outline to JUCE's unit of one line height and stores glyph and kerning in the
 * base class.
 */
#include "ui/look/FallbackChainTypeface.h"

namespace quillbeat
{
namespace
{
// The floor of 1 keeps the divisions below valid for a face that reports no height.
float lineHeightUnits (const FontFace& face)
{
    return (float)juce::jmax (1, face.ascender () + face.descender ());
}
} // namespace

FallbackChainTypeface::FallbackChainTypeface (const juce::String& family, const juce::String& styleName,
                                              juce::Array<FontFace::Ptr> chain)
    : faces (std::move (chain))
{
    // Nulls go first, so the rest of the class can use each entry unchecked.
    faces.removeAllInstancesOf (nullptr);
    jassert (!faces.isEmpty ());
    float ascentFraction = 0.8f;
    if (auto* primary = faces.getFirst ().get ())
    {
        // With em 1000, ascent 900 and descent 300 the line is 1200, so the em is 0.833 line
        // heights and the ascent 0.75.
        emInLineHeights = (float)primary->unitsPerEm () / lineHeightUnits (*primary);
        ascentFraction = (float)primary->ascender () / lineHeightUnits (*primary);
    }
    setCharacteristics (family, styleName, ascentFraction, L' ');
}

float FallbackChainTypeface::scaleFor (const FontFace& face) const
{
    if (&face == faces.getFirst ().get ())
        return 1.0f / lineHeightUnits (face);
    // Continuing that example, a fallback face with an em of 2048 gets 0.833 / 2048, which makes
    // its em as large as the first face's.
    return emInLineHeights / (float)juce::jmax (1, face.unitsPerEm ());
}

bool FallbackChainTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    if (faces.isEmpty ())
        return false;
    // A character no face has gets the first face's .notdef box, as a missing glyph does anywhere else.
    const FontFace* source = faces.getFirst ().get ();
    for (const auto& face : faces)
        if (face->hasCharacter (character))
        {
            source = face.get ();
            break;
        }

    const float scale = scaleFor (*source);
    FontFace::Glyph glyph;
    if (!source->loadGlyph (character, scale, glyph))
        return false;
    addGlyph (character, glyph.outline, glyph.advance);
    // Kerning is in the units of the face that supplied the glyph, so it needs that face's scale.
    addKerningFrom (*source, character, scale);
    return true;
}

void FallbackChainTypeface::addKerningFrom (const FontFace& face, juce::juce_wchar character, float scale)
{
    face.forEachKerningPair (character, [&] (juce::juce_wchar second, int amount)
                             { addKerningPair (character, second, scale * (float)amount); });
}
} // namespace quillbeat
