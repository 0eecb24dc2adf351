/*
 * Tests the interface fonts: three weights of Inter, each joined with a Chinese fallback face
 * under the program's own family name. Functions such as makeUiFont are tested on the program's
 * shared typefaces, while failures are staged on local UiTypefaceSlots objects fed with prepared
 * sources. Typefaces are compared by pointer, since a loaded face has to be shared by later
 * requests; glyphs are compared by painting them and counting pixels. Reference fonts come from
 * the system's font folders, so Inter and WenQuanYi Micro Hei must be installed there.
 */
#include "ui/look/FallbackChainTypeface.h"
#include "ui/look/UiFonts.h"

#include "PaintProbe.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
const juce::File kInterFolder ("/usr/share/fonts/opentype/inter");
const juce::File kWenQuanYi ("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");

// The weight is used directly as an index, so it must be 0, 1 or 2, and the weight constants must
// run in the order regular, medium, semi-bold.
juce::File interFile (int weight)
{
    const char* names[] = {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf"};
    return kInterFolder.getChildFile (names[weight]);
}

juce::MemoryBlock interBytes (UiFontWeight weight)
{
    juce::MemoryBlock bytes;
    interFile (weight).loadFileAsData (bytes);
    return bytes;
}

juce::File scratchFolder (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    // Files left by an earlier run would change what the candidate search finds, so the folder is
    // emptied first. Each test needs a folder name of its own, or it deletes another's files.
    folder.deleteRecursively ();
    folder.createDirectory ();
    return folder;
}

// One character drawn white on transparent, large enough to compare shapes.
juce::Image drawCharacter (const juce::Font& font, juce::juce_wchar character)
{
    return paintImage (80, 80,
                       [&] (juce::Graphics& g)
                       {
                           g.setFont (font);
                           g.setColour (juce::Colours::white);
                           g.drawSingleLineText (juce::String::charToString (character), 8, 60);
                       });
}

const FallbackChainTypeface* chainOf (const juce::Typeface::Ptr& typeface)
{
    return dynamic_cast<const FallbackChainTypeface*> (typeface.get ());
}
} // namespace

TEST (UiFonts, ThreeWeightsUnderOurOwnFamily)
{
    const juce::String styles[] = {"Regular", "Medium", "SemiBold"};
    juce::Array<juce::Typeface*> seen;
    for (const int weight : {kUiFontRegular, kUiFontMedium, kUiFontSemiBold})
    {
        const auto font = makeUiFont (13.0f, weight);
        EXPECT_FLOAT_EQ (font.getHeight (), 13.0f);
        EXPECT_EQ (font.getTypefaceName (), uiFontFamilyName ());
        EXPECT_EQ (font.getTypefaceStyle (), styles[weight]);
        EXPECT_NE (uiFontFamilyName (), "Inter");
        seen.addIfNotAlreadyThere (font.getTypefacePtr ().get ());
    }
    EXPECT_EQ (seen.size (), 3);
}

TEST (UiFonts, UnknownWeightsAreRegularAndBoldIsSemiBold)
{
    const auto regular = getEmbeddedTypeface (kUiFontRegular);
    ASSERT_NE (regular, nullptr);
    // 3 is the first value past semi-bold and -1 the first below regular. The same object is
    // expected, not merely a face that looks equal.
    for (const int weight : {7, -1, 3})
        EXPECT_EQ (getEmbeddedTypeface (weight), regular) << weight;
    EXPECT_EQ (boldToWeight (true), kUiFontSemiBold);
    EXPECT_EQ (boldToWeight (false), kUiFontRegular);
    EXPECT_EQ (makeUiFontBold (12.0f, true).getTypefacePtr (), getEmbeddedTypeface (kUiFontSemiBold));
    EXPECT_EQ (makeUiFontBold (12.0f, false).getTypefacePtr (), regular);
}

TEST (UiFonts, MissingWeightsFallBackToTheNextLighterOne)
{
    // The last two columns name the weight whose typeface must come back: semi-bold falls to
    // medium, and on to regular when medium is missing too.
    const struct
    {
        const char* name;
        bool mediumMissing, semiBoldMissing;
        int mediumGives, semiBoldGives;
    } cases[] = {
        {"all there", false, false, kUiFontMedium, kUiFontSemiBold},
        {"no medium", true, false, kUiFontRegular, kUiFontSemiBold},
        {"no semi-bold", false, true, kUiFontMedium, kUiFontMedium},
        {"neither", true, true, kUiFontRegular, kUiFontRegular},
    };
    for (const auto& c : cases)
    {
        UiFontSources sources;
        sources.embeddedFont = [&c] (UiFontWeight weight)
        {
            if ((weight == kUiFontMedium && c.mediumMissing) || (weight == kUiFontSemiBold && c.semiBoldMissing))
                return juce::MemoryBlock ();
            return interBytes (weight);
        };
        // New slots for each case, because a typeface once made is kept and would hide the next
        // case's missing weights.
        UiTypefaceSlots slots (sources, "Test UI", "Test CJK");
        EXPECT_EQ (slots.embedded (kUiFontMedium), slots.embedded (c.mediumGives)) << c.name;
        EXPECT_EQ (slots.embedded (kUiFontSemiBold), slots.embedded (c.semiBoldGives)) << c.name;
    }
}

TEST (UiFonts, AFailedWeightIsTriedAgain)
{
    int calls = 0;
    UiFontSources sources;
    // The first call gets ten bytes of plain text, later ones the real font. A failure must not be
    // stored: request one fails (calls = 1), request two loads (calls = 2), and request three is
    // answered from the slot, leaving calls at 2.
    sources.embeddedFont = [&calls] (UiFontWeight weight)
    { return ++calls == 1 ? juce::MemoryBlock ("not a font", 10) : interBytes (weight); };
    UiTypefaceSlots slots (sources, "Test UI", "Test CJK");
    EXPECT_EQ (slots.embedded (kUiFontRegular), nullptr);
    const auto second = slots.embedded (kUiFontRegular);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (slots.embedded (kUiFontRegular), second) << "made once, then kept";
    EXPECT_EQ (calls, 2);
}

TEST (UiFonts, ChineseDrawsInEveryWeight)
{
    const auto interAlone = loadTypefaceFromFile (interFile (kUiFontRegular));
    ASSERT_NE (interAlone, nullptr);
    // Inter has no glyph for U+7FBD, so this picture shows what a missing character looks like;
    // the Chinese cells below have to differ from it.
    const auto notdef = drawCharacter (juce::Font (interAlone).withHeight (48.0f), 0x7fbd);
    ASSERT_FALSE (boundsOf (notdef, hasInk).isEmpty ()) << "Inter alone draws its .notdef box";

    for (const int weight : {kUiFontRegular, kUiFontMedium, kUiFontSemiBold})
    {
        const auto font = makeUiFont (48.0f, weight);
        // Starts empty for each weight: the same character may look alike in two weights, and only
        // different characters have to differ.
        juce::Array<juce::Image> cells;
        for (const auto* text : {"羽拍令", "第 888 小节"})
        {
            const auto string = juce::String::fromUTF8 (text);
            for (auto p = string.getCharPointer (); !p.isEmpty ();)
            {
                const auto c = p.getAndAdvance ();
                // Skips the spaces and digits of the second text, which leaves 第, 小 and 节, and so
                // six cells for each weight.
                if (c < 0x2e80)
                    continue;
                const auto cell = drawCharacter (font, c);
                EXPECT_GT (countPixels (cell, cell.getBounds (), hasInk), 80)
                    << weight << " U+" << juce::String::toHexString ((int)c);
                EXPECT_GT (differingPixels (cell, notdef, 40), 80)
                    << "not the .notdef box: U+" << juce::String::toHexString ((int)c);
                // Catches one placeholder shape standing in for several characters, which the
                // .notdef comparison alone would not notice.
                for (const auto& other : cells)
                    EXPECT_GT (differingPixels (cell, other, 40), 40) << "U+" << juce::String::toHexString ((int)c);
                cells.add (cell);
            }
        }
    }
}

TEST (UiFonts, LatinKeepsIntersWidthsAndChineseMatchesItsEm)
{
    const juce::String latin ("Generate Cues 1/16T, Bar 888 - AVAWAY");
    for (const int weight : {kUiFontRegular, kUiFontMedium, kUiFontSemiBold})
    {
        juce::MemoryBlock bytes = interBytes ((UiFontWeight)weight);
        const auto framework = juce::Typeface::createSystemTypefaceFor (bytes.getData (), bytes.getSize ());
        const auto ours = makeUiFont (100.0f, weight);
        // AVAWAY is made of pairs that fonts usually kern, so a joined typeface that lost Inter's
        // kerning would show a different width.
        EXPECT_NEAR (ours.getStringWidthFloat (latin),
                     juce::Font (framework).withHeight (100.0f).getStringWidthFloat (latin), 0.01)
            << weight;
        EXPECT_NEAR (ours.getAscent (), juce::Font (framework).withHeight (100.0f).getAscent (), 0.01);
        // A full-width CJK character is one em wide: Inter's em is 0.826 of the line height.
        EXPECT_NEAR (ours.getStringWidthFloat (juce::String::fromUTF8 ("羽")), 82.6, 0.5);
    }
    // The CJK font alone has its own em, 0.853 of its line height.
    EXPECT_NEAR (makeCjkFont (100.0f).getStringWidthFloat (juce::String::fromUTF8 ("羽")), 85.3, 0.5);
}

TEST (UiFonts, RestyledFontsFindOurFacesByName)
{
    const auto regular = makeUiFont (13.0f, kUiFontRegular);
    // Restyling drops the typeface a font holds and leaves a family and style name to look it up
    // by. There is no bold weight, so bold has to arrive at semi-bold.
    EXPECT_EQ (regular.boldened ().getTypefacePtr (), getEmbeddedTypeface (kUiFontSemiBold));
    EXPECT_EQ (regular.withTypefaceStyle ("Medium").getTypefacePtr (), getEmbeddedTypeface (kUiFontMedium));
    EXPECT_EQ (makeUiFont (13.0f, kUiFontSemiBold)
                   .withStyle (juce::Font::plain)
                   .withTypefaceStyle ("Regular")
                   .getTypefacePtr (),
               getEmbeddedTypeface (kUiFontRegular));
    EXPECT_EQ (juce::Font (uiFontFamilyName (), 13.0f, juce::Font::plain).getTypefacePtr (),
               getEmbeddedTypeface (kUiFontRegular));
    EXPECT_EQ (makeCjkFont (12.0f).boldened ().getTypefacePtr (), loadCjkFallbackTypeface ());

    // A restyled font still draws Chinese: it is the merged face, not a system font without it.
    const auto cell = drawCharacter (regular.boldened ().withHeight (48.0f), 0x7fbd);
    EXPECT_GT (countPixels (cell, cell.getBounds (), hasInk), 80);
}

TEST (UiFonts, CjkCandidatesSkipFoldersEmptyAndBrokenFiles)
{
    const auto folder = scratchFolder ("cjk-candidates");
    const auto namedLikeAFont = folder.getChildFile ("wqy-microhei.ttc");
    ASSERT_TRUE (namedLikeAFont.createDirectory ());
    const auto empty = folder.getChildFile ("empty.ttf");
    ASSERT_TRUE (empty.create ());
    const auto broken = folder.getChildFile ("broken.ttf");
    ASSERT_TRUE (broken.replaceWithText ("not a font"));
    const auto renamedCopy = folder.getChildFile ("fallback.ttf");
    ASSERT_TRUE (kWenQuanYi.copyFileTo (renamedCopy));

    // The usable file stands last, so each entry before it has to be passed over without ending
    // the search. It is a .ttc collection under a .ttf name, so content has to decide and not the
    // file name. No embedded source is given, as only cjk() is called.
    UiTypefaceSlots slots (
        {nullptr, {juce::File (), folder.getChildFile ("missing.ttc"), namedLikeAFont, empty, broken, renamedCopy}},
        "Test UI", "Test CJK");
    // The pointer outlives the temporary returned by cjk() because slots keeps the typeface it
    // found.
    const auto* chain = chainOf (slots.cjk ());
    ASSERT_NE (chain, nullptr);
    EXPECT_TRUE (chain->getFaces ().getFirst ()->familyName ().startsWith ("WenQuanYi"));
    EXPECT_EQ (chain->getName (), "Test CJK");
}

TEST (UiFonts, NoCandidateFoundSearchesAgainAtTheNextRequest)
{
    const auto folder = scratchFolder ("cjk-search-again");
    const auto candidate = folder.getChildFile ("wqy-microhei.ttc");
    ASSERT_TRUE (candidate.createDirectory ());
    UiTypefaceSlots slots ({nullptr, {candidate}}, "Test UI", "Test CJK");
    // A folder carries the candidate's name, so there is no file to load yet. The empty result
    // must not be remembered, or the font copied there later would stay unfound.
    EXPECT_EQ (slots.cjk (), nullptr);
    EXPECT_EQ (slots.cjk (), nullptr);

    ASSERT_TRUE (candidate.deleteRecursively ());
    ASSERT_TRUE (kWenQuanYi.copyFileTo (candidate));
    const auto found = slots.cjk ();
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (slots.cjk (), found) << "once found it is kept";
}

TEST (UiFonts, WithoutAnyCjkFontLatinStillDraws)
{
    UiFontSources sources;
    sources.embeddedFont = interBytes;
    UiTypefaceSlots slots (sources, "Test UI", "Test CJK");
    const auto typeface = slots.embedded (kUiFontRegular);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (chainOf (typeface)->getFaces ().size (), 1);
    const auto font = juce::Font (typeface).withHeight (48.0f);
    EXPECT_GT (countPixels (drawCharacter (font, 'Q'), {0, 0, 80, 80}, hasInk), 80);
    // No face has this character. What gets painted is left open; only the drawing itself has to
    // go through.
    EXPECT_NO_FATAL_FAILURE (drawCharacter (font, 0x7fbd));
}

TEST (UiFonts, TypefacesFromBytesAndFiles)
{
    EXPECT_EQ (makeTypefaceFromMemory (nullptr, 0), nullptr);
    EXPECT_EQ (makeTypefaceFromMemory ("garbage", 7), nullptr);
    EXPECT_EQ (loadTypefaceFromFile (kInterFolder), nullptr);
    EXPECT_EQ (loadTypefaceFromFile (juce::File ()), nullptr);
    const auto bytes = interBytes (kUiFontMedium);
    const auto medium = makeTypefaceFromMemory (bytes.getData (), bytes.getSize ());
    ASSERT_NE (medium, nullptr);
    // A typeface made straight from bytes keeps the names stored in the font, unlike the fonts of
    // makeUiFont, which carry uiFontFamilyName().
    EXPECT_EQ (medium->getName (), "Inter");
    EXPECT_EQ (medium->getStyle (), "Medium");
}
