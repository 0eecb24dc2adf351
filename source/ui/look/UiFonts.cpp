/*
 * Makes the UI fonts from embedded bytes and a CJK file on disk, and keeps the typefaces for
 * reuse. A request goes through processSlots, which sets up the framework objects in a fixed
 * order, to one process-wide UiTypefaceSlots that builds a typeface when it is first needed. A UI
 * typeface chains an Inter face with the CJK face, so one font object covers both scripts. When
 * the framework looks a font up again by name, the installed look-and-feel leads it back to the
 * same slots. All of this belongs on the message thread, as nothing here locks.
 */
#include "ui/look/UiFonts.h"

#include "ui/look/FallbackChainTypeface.h"

#include "QuillbeatResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillbeat
{
namespace
{
const char* const kUiFamily = "Quillbeat UI";
const char* const kCjkFamily = "Quillbeat UI CJK";

juce::String weightStyleName (UiFontWeight weight)
{
    switch (weight)
    {
    case kUiFontMedium:
        return "Medium";
    case kUiFontSemiBold:
        return "SemiBold";
    case kUiFontRegular:
        break;
    }
    return "Regular";
}

// The cast happens only for a declared value, so a number such as 700 becomes regular and the
// switches on the enum stay complete.
UiFontWeight clampWeight (int weight)
{
    return weight == kUiFontMedium || weight == kUiFontSemiBold ? (UiFontWeight)weight : kUiFontRegular;
}

juce::MemoryBlock embeddedInter (UiFontWeight weight)
{
    using namespace QuillbeatResources;
    switch (weight)
    {
    case kUiFontMedium:
        return {InterMedium_otf, (size_t)InterMedium_otfSize};
    case kUiFontSemiBold:
        return {InterSemiBold_otf, (size_t)InterSemiBold_otfSize};
    case kUiFontRegular:
        break;
    }
    return {InterRegular_otf, (size_t)InterRegular_otfSize};
}

// A candidate is a non-empty path naming an existing file, not a folder, read whole.
FontFace::Ptr openCandidate (const juce::File& file)
{
    if (file.getFullPathName ().isEmpty () || !file.existsAsFile ())
        return nullptr;
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData (bytes) || bytes.getSize () == 0)
        return nullptr;
    return FontFace::open (std::move (bytes));
}

// Takes the face out of a chain so that it can join another one. A null typeface fails the cast
// and gives nullptr.
FontFace::Ptr firstFace (const juce::Typeface::Ptr& typeface)
{
    if (auto* chain = dynamic_cast<FallbackChainTypeface*> (typeface.get ()))
        return chain->getFaces ().getFirst ();
    return nullptr;
}

// An empty family name means the font's own name is used, and a font without a style name counts
// as Regular. A face that could not be opened passes through as nullptr, so callers test just the
// result.
juce::Typeface::Ptr singleFaceTypeface (FontFace::Ptr face, const juce::String& family)
{
    if (face == nullptr)
        return nullptr;
    const auto style = face->styleName ().isNotEmpty () ? face->styleName () : juce::String ("Regular");
    return new FallbackChainTypeface (family.isNotEmpty () ? family : face->familyName (), style, {face});
}

juce::Font fontFromTypeface (const juce::Typeface::Ptr& typeface, float height)
{
    return juce::Font (typeface).withHeight (height);
}

// When nothing of ours can be made: the platform's default sans-serif, which its font matching
// always resolves.
juce::Font lastResortFont (float height)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName (), height, juce::Font::plain);
}

// JUCE looks a font up again by family and style, through the default look-and-feel, once its style
// flags change. This default look-and-feel serves our families; everything else is the framework's.
class FontLookupLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
};

// Installs the lookup as the framework's default look-and-feel and takes it out again before it is
// destroyed at JUCE's shutdown. Created after the Desktop, so it is deleted before the Desktop.
class FontLookupInstaller final : private juce::DeletedAtShutdown
{
public:
    FontLookupInstaller () { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }

    ~FontLookupInstaller () override
    {
        // Resets the default only while it is still ours, so a look-and-feel set later by other
        // code stays in place. The reset has to come before the member is destroyed, or the
        // framework would keep a pointer to a dead object.
        if (&juce::LookAndFeel::getDefaultLookAndFeel () == &lookAndFeel)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        clearSingletonInstance ();
    }

    // The false allows the singleton to be created again after a shutdown, for a process in which
    // the framework starts up more than once.
    JUCE_DECLARE_SINGLETON (FontLookupInstaller, false)

private:
    FontLookupLookAndFeel lookAndFeel;
};

JUCE_IMPLEMENT_SINGLETON (FontLookupInstaller)

// The process-wide slots, released at JUCE's shutdown with the framework's own font caches.
class UiFontCache final : private juce::DeletedAtShutdown
{
public:
    // Only the sources and names are stored here; no font is opened until a slot is asked for.
    UiFontCache () : slots (embeddedUiFontSources (), kUiFamily, kCjkFamily) {}
    ~UiFontCache () override { clearSingletonInstance (); }

    JUCE_DECLARE_SINGLETON (UiFontCache, false)

    UiTypefaceSlots slots;
};

JUCE_IMPLEMENT_SINGLETON (UiFontCache)

UiTypefaceSlots& processSlots ()
{
    // The Desktop first, so the installer is deleted at shutdown while the Desktop still exists.
    juce::Desktop::getInstance ();
    // The framework deletes these objects in reverse order of creation: the cache goes first, then
    // the installer, then the Desktop.
    FontLookupInstaller::getInstance ();
    return UiFontCache::getInstance ()->slots;
}

juce::Typeface::Ptr FontLookupLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The lookup must not create the cache. It can run before the cache exists or after its
    // deletion at shutdown, and then the framework's own lookup answers.
    if (auto* cache = UiFontCache::getInstanceWithoutCreating ())
        if (auto typeface = cache->slots.forFamily (font.getTypefaceName (), font.getTypefaceStyle ()))
            return typeface;
    return LookAndFeel_V4::getTypefaceForFont (font);
}
} // namespace

UiFontWeight boldToWeight (bool bold)
{
    return bold ? kUiFontSemiBold : kUiFontRegular;
}

juce::String uiFontFamilyName ()
{
    return kUiFamily;
}

juce::String cjkFontFamilyName ()
{
    return kCjkFamily;
}

juce::Array<juce::File> defaultCjkFontCandidates ()
{
    // The order is the priority: the first file that opens as a font wins.
    return {juce::File ("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"),
            juce::File ("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf")};
}

UiFontSources embeddedUiFontSources ()
{
    return {embeddedInter, defaultCjkFontCandidates ()};
}

UiTypefaceSlots::UiTypefaceSlots (UiFontSources fontSources, juce::String familyName, juce::String cjkFamilyName)
    : sources (std::move (fontSources)), family (std::move (familyName)), cjkFamily (std::move (cjkFamilyName))
{
}

// Returns a reference, so the caller can fill the slot it has just found empty.
juce::Typeface::Ptr& UiTypefaceSlots::slot (UiFontWeight weight)
{
    switch (weight)
    {
    case kUiFontMedium:
        return medium;
    case kUiFontSemiBold:
        return semiBold;
    case kUiFontRegular:
        break;
    }
    return regular;
}

juce::Typeface::Ptr UiTypefaceSlots::createEmbedded (UiFontWeight weight)
{
    // An unset source function counts as an empty block of bytes.
    auto inter =
        FontFace::open (sources.embeddedFont != nullptr ? sources.embeddedFont (weight) : juce::MemoryBlock ());
    if (inter == nullptr)
        return nullptr;
    // Inter comes first in the chain, the CJK face second; the second entry is nullptr when no CJK
    // font was found. Since the result is held, the CJK face is looked up when a weight is made,
    // not at each request.
    return new FallbackChainTypeface (family, weightStyleName (weight), {inter, firstFace (cjk ())});
}

juce::Typeface::Ptr UiTypefaceSlots::embedded (int requested)
{
    const auto weight = clampWeight (requested);
    auto& held = slot (weight);
    if (held == nullptr)
        held = createEmbedded (weight);
    // A weight that cannot be made steps down: SemiBold to Medium, Medium to Regular, where the
    // recursion ends, if need be with nullptr. The substitute is held in its own slot and the
    // failed slot stays empty, so the next request tries the wanted weight again.
    if (held != nullptr || weight == kUiFontRegular)
        return held;
    return embedded (weight == kUiFontSemiBold ? kUiFontMedium : kUiFontRegular);
}

juce::Typeface::Ptr UiTypefaceSlots::cjk ()
{
    if (cjkTypeface != nullptr)
        return cjkTypeface;
    for (const auto& candidate : sources.cjkCandidates)
    {
        // A missing or unreadable file gives nullptr here, and the loop goes on to the next
        // candidate.
        cjkTypeface = singleFaceTypeface (openCandidate (candidate), cjkFamily);
        if (cjkTypeface != nullptr)
            break;
    }
    return cjkTypeface;
}

juce::Typeface::Ptr UiTypefaceSlots::forFamily (const juce::String& familyName, const juce::String& style)
{
    if (familyName == cjkFamily)
        return cjk ();
    // For a family that is not ours, nullptr tells the look-and-feel to use the framework's
    // lookup.
    if (familyName != family)
        return nullptr;
    // "Bold" is what the framework asks for after boldened(); SemiBold is our heaviest weight.
    if (style.containsIgnoreCase ("Bold"))
        return embedded (kUiFontSemiBold);
    // "SemiBold" contains "Bold" and was caught above. Styles that name neither weight, such as
    // "Italic", end up as regular.
    if (style.containsIgnoreCase ("Medium"))
        return embedded (kUiFontMedium);
    return embedded (kUiFontRegular);
}

juce::Typeface::Ptr getEmbeddedTypeface (int weight)
{
    return processSlots ().embedded (weight);
}

juce::Typeface::Ptr loadCjkFallbackTypeface ()
{
    return processSlots ().cjk ();
}

juce::Typeface::Ptr makeTypefaceFromMemory (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;
    // With no family given, the typeface carries the name stored in the font and takes none of the
    // slots.
    return singleFaceTypeface (FontFace::open (juce::MemoryBlock (data, size)), {});
}

juce::Typeface::Ptr loadTypefaceFromFile (const juce::File& file)
{
    return singleFaceTypeface (openCandidate (file), {});
}

juce::Font makeUiFont (float height, int weight)
{
    // Three steps: the embedded weight with its own fallbacks, then the CJK font alone, then the
    // platform's sans-serif. A caller therefore gets a font even when no typeface could be made.
    if (auto typeface = getEmbeddedTypeface (weight))
        return fontFromTypeface (typeface, height);
    if (auto typeface = loadCjkFallbackTypeface ())
        return fontFromTypeface (typeface, height);
    return lastResortFont (height);
}

juce::Font makeUiFontBold (float height, bool bold)
{
    return makeUiFont (height, boldToWeight (bold));
}

juce::Font makeCjkFont (float height)
{
    if (auto typeface = loadCjkFallbackTypeface ())
        return fontFromTypeface (typeface, height);
    return lastResortFont (height);
}
} // namespace quillbeat
