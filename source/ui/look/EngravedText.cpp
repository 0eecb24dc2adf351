/*
 * Draws each line of a caption three times with small vertical shifts, which makes it look pressed
 * into the panel, and measures such captions for layouts. Drawing and measuring share the line
 * splitting, the font and the lower limit on scale, and have to change together. Measuring rounds
 * each line and gap to whole pixels while drawing keeps fractions, so the two heights can differ
 * slightly.
 */
#include "ui/look/EngravedText.h"

#include "ui/look/UiFonts.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
constexpr float kDarkBackgroundLuma = 0.45f;

juce::StringArray nonEmptyLines (const juce::String& text)
{
    auto lines = juce::StringArray::fromLines (text);
    // With false, lines holding only spaces are kept, so such a line can serve as a deliberate
    // blank row.
    lines.removeEmptyStrings (false);
    return lines;
}

juce::Font engravedFont (float s)
{
    return makeUiFont (9.0f * s, kUiFontRegular);
}
} // namespace

void drawEngravedText (juce::Graphics& g, juce::Rectangle<float> rect, const juce::String& text,
                       const ThemePalette& palette, float scale)
{
    const auto lines = nonEmptyLines (text);
    if (lines.isEmpty ())
        return;
    // Below 0.75 the caption stops shrinking to stay readable; measureTextBlock applies the same
    // limit.
    const float s = std::max (scale, 0.75f);
    const auto font = engravedFont (s);
    const float lineHeight = font.getHeight () * 1.08f;
    const float gap = 2.0f * s;
    const float blockHeight = (float)lines.size () * lineHeight + (float)(lines.size () - 1) * gap;

    const bool dark = rec709Luma (palette.background) <= kDarkBackgroundLuma;
    // Dark panels get a stronger shadow and a faint highlight, light panels the reverse.
    const auto shadow = withAlphaByte (juce::Colours::black, dark ? 0x94 : 0x47);
    const auto highlight = withAlphaByte (juce::Colours::white, dark ? 0x24 : 0x8c);
    const auto face =
        dark ? withAlphaByte (contrastingTextColour (palette.background), 0x6b) : juce::Colour (0x851a1a1a);
    // The floors matter only near the smallest scale: at 0.75 the shifts would be 0.4875 and
    // 0.3375, and become 0.5 and 0.35.
    const float down = std::max (0.65f * s, 0.5f);
    const float up = std::max (0.45f * s, 0.35f);

    g.setFont (font);
    // A block taller than the rectangle starts above it and spills over equally at both ends.
    float y = rect.getY () + (rect.getHeight () - blockHeight) / 2.0f;
    for (const auto& line : lines)
    {
        const juce::Rectangle<float> area (rect.getX (), y, rect.getWidth (), lineHeight);
        // Shadow and highlight go first so that the face lies on top of them.
        g.setColour (shadow);
        g.drawText (line, area.translated (0.0f, down), juce::Justification::centred, false);
        g.setColour (highlight);
        g.drawText (line, area.translated (0.0f, -up), juce::Justification::centred, false);
        g.setColour (face);
        g.drawText (line, area, juce::Justification::centred, false);
        y += lineHeight + gap;
    }
}

juce::Rectangle<int> measureTextBlock (const juce::String& text, float scale)
{
    const auto lines = nonEmptyLines (text);
    if (lines.isEmpty ())
        return {};
    const float s = std::max (scale, 0.75f);
    const auto font = engravedFont (s);
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = std::max (widest, font.getStringWidthFloat (line));
    const int n = lines.size ();
    // The 12-unit margin is added at the left and right only; the height is just lines and the
    // gaps between them.
    const int width = juce::roundToInt (widest) + 2 * juce::roundToInt (12.0f * s);
    const int height = n * juce::roundToInt (font.getHeight () * 1.08f) + (n - 1) * juce::roundToInt (2.0f * s);
    return {0, 0, width, height};
}

juce::Rectangle<int> centredTextBlockBounds (juce::Rectangle<int> area, const juce::String& text, float scale)
{
    const auto size = measureTextBlock (text, scale);
    if (area.isEmpty () || size.isEmpty ())
        return {};
    const int width = std::min (size.getWidth (), area.getWidth ());
    const int height = std::min (size.getHeight (), area.getHeight ());
    // Each half is truncated separately, and as the size is already clipped to the area, the block
    // stays inside it: width 51 in an area of 100 starts at 50 - 25 = 25.
    return {area.getX () + area.getWidth () / 2 - width / 2, area.getY () + area.getHeight () / 2 - height / 2, width,
            height};
}
} // namespace quillbeat
