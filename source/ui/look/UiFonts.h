#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The only source of UI fonts: Inter in three weights, embedded, with Chinese drawn in the same font
// object from a CJK font file found on the system at run time. Callers pass heights already
// multiplied by the UI scale and may ask for fonts freely while painting; typefaces are made once.
namespace quillbeat
{
enum UiFontWeight : int
{
    kUiFontRegular = 0,
    kUiFontMedium = 1,
    kUiFontSemiBold = 2,
};

// SemiBold for true, regular for false.
UiFontWeight boldToWeight (bool bold);

// The UI font of that weight (any value but 1 and 2 is regular) at a height in pixels.
juce::Font makeUiFont (float height, int weight);
juce::Font makeUiFontBold (float height, bool bold);

// The CJK font alone, for the few labels that are Chinese only.
juce::Font makeCjkFont (float height);

// Inter of that weight merged with the CJK font; semiBold falls back to medium, medium to regular.
juce::Typeface::Ptr getEmbeddedTypeface (int weight);

// The CJK typeface from the first candidate file that works; the search runs again at every call
// while none has been found.
juce::Typeface::Ptr loadCjkFallbackTypeface ();

// A typeface of the font in the bytes alone (face 0 of a collection); nullptr for no bytes or bytes
// that are not a font.
juce::Typeface::Ptr makeTypefaceFromMemory (const void* data, size_t size);
juce::Typeface::Ptr loadTypefaceFromFile (const juce::File& file);

// The CJK font files looked for, in order: WenQuanYi Micro Hei, then Droid Sans Fallback.
juce::Array<juce::File> defaultCjkFontCandidates ();

// The family names the UI fonts are served under when the framework looks a font up by name again
// (after a style change such as boldened()).
juce::String uiFontFamilyName ();
juce::String cjkFontFamilyName ();

// Where a font cache takes its fonts from: the bytes of each Inter weight and the CJK candidates.
struct UiFontSources
{
    std::function<juce::MemoryBlock (UiFontWeight)> embeddedFont;
    juce::Array<juce::File> cjkCandidates;
};

// The embedded Inter weights and the default candidates.
UiFontSources embeddedUiFontSources ();

// The typeface slots of one font cache, filled on demand. The process-wide cache behind makeUiFont
// is one of these; tests build their own over other sources. Message thread.
class UiTypefaceSlots
{
public:
    UiTypefaceSlots (UiFontSources sources, juce::String familyName, juce::String cjkFamilyName);

    // getEmbeddedTypeface and loadCjkFallbackTypeface over these slots.
    juce::Typeface::Ptr embedded (int weight);
    juce::Typeface::Ptr cjk ();

    // The slot's typeface serving a family and style looked up by name, or nullptr for other families.
    juce::Typeface::Ptr forFamily (const juce::String& familyName, const juce::String& style);

private:
    juce::Typeface::Ptr& slot (UiFontWeight weight);
    juce::Typeface::Ptr createEmbedded (UiFontWeight weight);

    UiFontSources sources;
    juce::String family, cjkFamily;
    juce::Typeface::Ptr regular, medium, semiBold, cjkTypeface;
};
} // namespace quillbeat
