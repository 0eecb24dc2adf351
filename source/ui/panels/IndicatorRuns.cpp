/*
 * Splits an indicator's caption into runs of text with their own fonts, then draws them one after
 * another. indicatorRuns fixes the order and the smaller arrow font; drawIndicatorRuns measures
 * each run to find where the next begins.
 */
#include "ui/panels/IndicatorRuns.h"

namespace quillbeat
{
namespace
{
constexpr float kArrowHeightFactor = 0.58f;
const juce::String kArrowOpen = juce::String::fromUTF8 ("\xe2\x96\xbc");   // ▼
const juce::String kArrowClosed = juce::String::fromUTF8 ("\xe2\x97\x80"); // ◀
} // namespace

juce::Array<IndicatorRun> indicatorRuns (const juce::String& label, bool menuOpen, bool bracketed,
                                         const juce::Font& font)
{
    const auto arrowFont = font.withHeight (font.getHeight () * kArrowHeightFactor);
    juce::Array<IndicatorRun> runs;
    if (bracketed)
        runs.add ({"[", font});
    runs.add ({label, font});
    runs.add ({" ", font});
    runs.add ({menuOpen ? kArrowOpen : kArrowClosed, arrowFont});
    if (bracketed)
        runs.add ({"]", font});
    return runs;
}

void drawIndicatorRuns (juce::Graphics& g, juce::Rectangle<int> area, const juce::Array<IndicatorRun>& runs,
                        juce::Colour colour)
{
    if (area.isEmpty ())
        return;
    g.setColour (colour);
    float x = 0.0f;
    for (const auto& run : runs)
    {
        if (run.text.isEmpty ())
            continue;
        // Only the drawing position is rounded; x keeps its fraction, so rounding errors do not
        // pile up from run to run.
        const int xi = juce::roundToInt (x);
        g.setFont (run.font);
        g.drawText (run.text,
                    juce::Rectangle<int> (area.getX () + xi, area.getY (), area.getWidth () - xi, area.getHeight ()),
                    juce::Justification::centredLeft, false);
        juce::GlyphArrangement line;
        line.addLineOfText (run.font, run.text, 0.0f, 0.0f);
        // White space is included in the box, otherwise the " " run would add no width and the
        // arrow would touch the label.
        x += line.getBoundingBox (0, -1, true).getRight ();
    }
}
} // namespace quillbeat
