#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

struct FT_FaceRec_;

// One font file held in memory and opened with FreeType: which characters it has, its metrics, and
// glyph outlines at any scale. Shared by reference count between the typefaces that draw from it.
// Message thread: FreeType faces are not safe to use from two threads at once.
namespace quillbeat
{
class FontFace final : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<FontFace>;

    // Face 0 of the file (the first face of a collection); nullptr when the bytes are empty or FreeType
    // cannot read them, or the face has no scalable outlines.
    static Ptr open (juce::MemoryBlock bytes);

    ~FontFace () override;

    // True when the character map has a glyph other than .notdef for it.
    bool hasCharacter (juce::juce_wchar character) const;

    juce::String familyName () const;
    juce::String styleName () const;

    // Font units: the em square and the line's ascent and descent (descent below the baseline, as a
    // positive number).
    int unitsPerEm () const;
    int ascender () const;
    int descender () const;

    struct Glyph
    {
        juce::Path outline;
        float advance = 0.0f;
    };

    // The character's outline and advance multiplied by scale (font units to the caller's units), with
    // y growing downwards; .notdef when the face has no glyph for it. False when it cannot be loaded.
    bool loadGlyph (juce::juce_wchar character, float scale, Glyph& glyph) const;

    // Calls visit (second, amount) for each character that has a kerning pair with `first` in the face's
    // kerning table, amount in font units. Nothing for a face without one.
    void forEachKerningPair (juce::juce_wchar first, const std::function<void (juce::juce_wchar, int)>& visit) const;

private:
    struct Library;
    FontFace (juce::ReferenceCountedObjectPtr<Library> library, juce::MemoryBlock bytes, FT_FaceRec_* face);

    juce::ReferenceCountedObjectPtr<Library> library;
    juce::MemoryBlock bytes;
    FT_FaceRec_* face;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FontFace)
};
} // namespace quillbeat
