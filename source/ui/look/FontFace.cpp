/*
 * Opens font bytes with FreeType and turns glyph outlines into JUCE paths. Every object holds a
 * reference to the shared library and owns both the bytes and the FreeType face reading them.
 * Lookups pass Unicode code points through the character map that open selects. Loading a glyph
 * overwrites the face's single glyph slot, so its data must be used before the next load.
 */
#include "ui/look/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace quillbeat
{
// One FreeType library for every face of the process, released with the last face.
struct FontFace::Library final : juce::ReferenceCountedObject
{
    Library ()
    {
        // A failed start leaves a null handle, which open checks before use and the destructor
        // skips.
        if (FT_Init_FreeType (&handle) != 0)
            handle = nullptr;
    }

    ~Library () override
    {
        if (handle != nullptr)
            FT_Done_FreeType (handle);
    }

    static juce::ReferenceCountedObjectPtr<Library> shared ()
    {
        // The weak reference lets the library go with its last owner; the next call then finds
        // null and creates a new one.
        static juce::WeakReference<Library> current;
        if (auto* existing = current.get ())
            return existing;
        juce::ReferenceCountedObjectPtr<Library> created (new Library ());
        current = created.get ();
        return created;
    }

    FT_Library handle = nullptr;
    JUCE_DECLARE_WEAK_REFERENCEABLE (Library)
};

namespace
{
struct OutlineSink
{
    juce::Path& path;
    float scale;

    float x (const FT_Vector* v) const { return scale * (float)v->x; }
    // FreeType's y axis points up and JUCE's down, hence the minus sign.
    float y (const FT_Vector* v) const { return -scale * (float)v->y; }
};

int moveTo (const FT_Vector* to, void* user)
{
    auto& sink = *static_cast<OutlineSink*> (user);
    // FreeType does not announce the end of a contour, so each new one closes the one before;
    // loadGlyph closes the last.
    if (!sink.path.isEmpty ())
        sink.path.closeSubPath ();
    sink.path.startNewSubPath (sink.x (to), sink.y (to));
    // Zero tells FreeType to go on; any other value would abort the decomposition.
    return 0;
}

int lineTo (const FT_Vector* to, void* user)
{
    auto& sink = *static_cast<OutlineSink*> (user);
    sink.path.lineTo (sink.x (to), sink.y (to));
    return 0;
}

int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto& sink = *static_cast<OutlineSink*> (user);
    sink.path.quadraticTo (sink.x (control), sink.y (control), sink.x (to), sink.y (to));
    return 0;
}

int cubicTo (const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    auto& sink = *static_cast<OutlineSink*> (user);
    sink.path.cubicTo (sink.x (control1), sink.y (control1), sink.x (control2), sink.y (control2), sink.x (to),
                       sink.y (to));
    return 0;
}
} // namespace

FontFace::Ptr FontFace::open (juce::MemoryBlock fontBytes)
{
    if (fontBytes.getSize () == 0)
        return nullptr;
    auto library = Library::shared ();
    if (library->handle == nullptr)
        return nullptr;
    FT_Face opened = nullptr;
    if (FT_New_Memory_Face (library->handle, static_cast<const FT_Byte*> (fontBytes.getData ()),
                            (FT_Long)fontBytes.getSize (), 0, &opened) != 0)
        return nullptr;
    // From here on the face is open, so each failure has to close it. The Unicode map is required
    // because characters are looked up by code point.
    if ((opened->face_flags & FT_FACE_FLAG_SCALABLE) == 0 || FT_Select_Charmap (opened, FT_ENCODING_UNICODE) != 0)
    {
        FT_Done_Face (opened);
        return nullptr;
    }
    // The face reads the bytes in place: the block moves into the object without being copied.
    return new FontFace (std::move (library), std::move (fontBytes), opened);
}

FontFace::FontFace (juce::ReferenceCountedObjectPtr<Library> lib, juce::MemoryBlock fontBytes, FT_FaceRec_* opened)
    : library (std::move (lib)), bytes (std::move (fontBytes)), face (opened)
{
}

FontFace::~FontFace ()
{
    // Runs before the members are destroyed, so the bytes and the library still exist while
    // FreeType closes the face.
    FT_Done_Face (face);
}

bool FontFace::hasCharacter (juce::juce_wchar character) const
{
    return FT_Get_Char_Index (face, (FT_ULong)character) != 0;
}

juce::String FontFace::familyName () const
{
    return juce::String::fromUTF8 (face->family_name != nullptr ? face->family_name : "");
}

juce::String FontFace::styleName () const
{
    return juce::String::fromUTF8 (face->style_name != nullptr ? face->style_name : "");
}

int FontFace::unitsPerEm () const
{
    return face->units_per_EM;
}

int FontFace::ascender () const
{
    return face->ascender;
}

int FontFace::descender () const
{
    // FreeType gives the descender as a negative number for depth below the baseline: -300 becomes
    // 300.
    return -face->descender;
}

bool FontFace::loadGlyph (juce::juce_wchar character, float scale, Glyph& glyph) const
{
    const auto index = FT_Get_Char_Index (face, (FT_ULong)character);
    // NO_SCALE returns plain font units, so the caller's scale is the only one applied. Bitmap
    // glyphs are refused since they have no outline to convert.
    if (FT_Load_Glyph (face, index,
                       FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    glyph.outline.clear ();
    OutlineSink sink{glyph.outline, scale};
    // The two zeros are FreeType's shift and delta, leaving the coordinates unchanged.
    const FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
    if (FT_Outline_Decompose (&face->glyph->outline, &funcs, &sink) != 0)
        return false;
    // A space has no contours, so its path stays empty, yet it still succeeds and delivers its
    // advance.
    if (!glyph.outline.isEmpty ())
        glyph.outline.closeSubPath ();
    // An advance of 600 units at a scale of 1/1200 gives 0.5.
    glyph.advance = scale * (float)face->glyph->metrics.horiAdvance;
    return true;
}

void FontFace::forEachKerningPair (juce::juce_wchar first,
                                   const std::function<void (juce::juce_wchar, int)>& visit) const
{
    if (!FT_HAS_KERNING (face))
        return;
    const auto firstIndex = FT_Get_Char_Index (face, (FT_ULong)first);
    FT_UInt secondIndex = 0;
    // Walks the whole character map, one kerning lookup per character, so the cost grows with the
    // font's size. FreeType signals the end by setting the index to 0.
    for (auto second = FT_Get_First_Char (face, &secondIndex); secondIndex != 0;
         second = FT_Get_Next_Char (face, second, &secondIndex))
    {
        FT_Vector kerning{};
        // Unscaled kerning is in font units whatever size is set on the face; pairs with zero
        // kerning are not reported.
        if (FT_Get_Kerning (face, firstIndex, secondIndex, FT_KERNING_UNSCALED, &kerning) == 0 && kerning.x != 0)
            visit ((juce::juce_wchar)second, (int)kerning.x);
    }
}
} // namespace quillbeat
