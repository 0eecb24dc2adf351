#include "ui/panels/BarLaneRow.h"

#include "common/UiTexts.h"
#include "timeline/RateGrid.h"
#include "ui/look/UiFonts.h"
#include "ui/panels/FineTuneGrid.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
constexpr float kDragThreshold = 4.0f;
constexpr float kEdgeZone = 6.0f;
constexpr float kMinBlockWidth = 16.0f;
constexpr float kDraggingAlpha = 0.95f;
constexpr float kHoverAlpha = 0.88f;
constexpr float kRestAlpha = 0.72f;
constexpr float kMutedAlphaFactor = 0.4f;
const juce::String kResetGlyph = juce::String::charToString ((juce::juce_wchar)0x21bb);

int r (float value)
{
    return roundHalfAway (value);
}

juce::String kindLetter (int kind)
{
    switch (kind)
    {
    case CueKind::Bar:
        return "B";
    case CueKind::TimeSig:
        return "T";
    case CueKind::Tempo:
        return "S";
    default:
        return "?";
    }
}

juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int width)
{
    return area.removeFromLeft (std::clamp (width, 0, area.getWidth ()));
}

juce::Rectangle<int> takeRight (juce::Rectangle<int>& area, int width)
{
    return area.removeFromRight (std::clamp (width, 0, area.getWidth ()));
}

juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (std::clamp (height, 0, area.getHeight ()));
}

juce::Colour blockColour (const ThemePalette& palette, const CueBlockPlan& block, int markLevel)
{
    if (markLevel == 2)
        return palette.error;
    return block.kind == CueKind::Bar ? palette.accentAlt : palette.accent;
}

juce::Rectangle<float> insetBy (juce::Rectangle<float> rect, float inset)
{
    return {rect.getX () + inset, rect.getY () + inset, std::max (0.0f, rect.getWidth () - 2 * inset),
            std::max (0.0f, rect.getHeight () - 2 * inset)};
}
} // namespace

FineTunePanel::BarLaneRow::BarLaneRow (FineTunePanel& owner) : panel (owner) {}

float FineTunePanel::BarLaneRow::unit () const
{
    return panel.getUiScale ();
}

void FineTunePanel::BarLaneRow::bind (const BarPlanRow& newRow)
{
    row = newRow;
    barTicks = barTicksOfRow (row);
    const auto count = (int)row.blocks.size ();
    if (dragIndex >= count)
        dragIndex = -1;
    if (hoverIndex >= count)
        hoverIndex = -1;
    layout ();
    repaint ();
}

void FineTunePanel::BarLaneRow::resized ()
{
    layout ();
}

void FineTunePanel::BarLaneRow::layout ()
{
    const float u = unit ();
    const int padX = r (10 * u);
    const int padY = r (4 * u) / 2;
    const juce::Rectangle<int> card (padX, padY, std::max (0, getWidth () - 2 * padX),
                                     std::max (0, getHeight () - 2 * padY));
    const int sideInset = r (8 * u), topInset = r (4 * u);
    auto content = juce::Rectangle<int> (card.getX () + sideInset, card.getY () + topInset,
                                         std::max (0, card.getWidth () - 2 * sideInset),
                                         std::max (0, card.getHeight () - 2 * topInset));
    headerArea = takeTop (content, r (18 * u));
    takeTop (content, r (3 * u));
    noteArea = {};
    if (row.message.isNotEmpty ())
    {
        noteArea = takeTop (content, r (14 * u));
        takeTop (content, r (2 * u));
    }
    lanesArea = content.toFloat ();

    auto header = headerArea;
    takeLeft (header, r (36 * u)); // the bar number
    auditionArea = takeLeft (header, r (22 * u));
    takeLeft (header, r (4 * u));
    resetArea = takeRight (header, r (24 * u));
    badgeArea = {};
    if (row.hasEdits)
    {
        badgeArea = takeRight (header, r (34 * u));
        takeRight (header, r (4 * u));
    }
    rateArea = takeRight (header, r (96 * u));
    summaryArea = header.reduced (std::min (r (2 * u), header.getWidth () / 2), 0);
}

juce::Rectangle<float> FineTunePanel::BarLaneRow::blockRect (float startFraction, float lengthFraction) const
{
    const float u = unit ();
    const auto lanes = lanesArea;
    const float x = lanes.getX () + lanes.getWidth () * startFraction;
    const float w = std::min (std::max (lanes.getRight () - x, kMinBlockWidth * u),
                              std::max (lanes.getWidth () * lengthFraction, kMinBlockWidth * u));
    return {x, lanes.getY () + 3 * u, w, lanes.getHeight () - 6 * u};
}

juce::Rectangle<float> FineTunePanel::BarLaneRow::blockBounds (int index) const
{
    if (index < 0 || index >= (int)row.blocks.size ())
        return {};
    const auto& block = row.blocks[(size_t)index];
    return blockRect (block.startFraction, block.lengthFraction);
}

int FineTunePanel::BarLaneRow::hitTestBlock (juce::Point<float> p) const
{
    const float u = unit ();
    const float top = lanesArea.getY () + 3 * u;
    const float height = std::max (0.0f, lanesArea.getHeight () - 6 * u);
    for (int i = (int)row.blocks.size (); --i >= 0;)
    {
        const auto rect = blockBounds (i);
        const float left = rect.getX () - kEdgeZone * u;
        const float width = std::max (0.0f, rect.getWidth () + 2 * kEdgeZone * u);
        if (p.x >= left && p.x < left + width && p.y >= top && p.y < top + height)
            return i;
    }
    return -1;
}

int FineTunePanel::BarLaneRow::tickAt (juce::Point<float> p, int limit) const
{
    if (lanesArea.getWidth () <= 1.0f)
        return 0;
    const auto fraction = std::clamp ((p.x - lanesArea.getX ()) / lanesArea.getWidth (), 0.0f, 1.0f);
    return std::clamp (r ((float)barTicks * fraction), 0, limit);
}

juce::String FineTunePanel::BarLaneRow::rateText () const
{
    const auto choice = row.rateOverride ? textRateRungShort (std::clamp (*row.rateOverride, 0, 5))
                                         : textFollowGlobal () + " (" + juce::String (row.barRateStep) + ")";
    return textRateHeader () + " " + choice;
}

juce::String FineTunePanel::BarLaneRow::tooltipFor (juce::Point<float> p) const
{
    juce::String tip;
    if (const auto index = hitTestBlock (p); index >= 0)
    {
        const auto& block = row.blocks[(size_t)index];
        tip = textCueKindName (block.kind) + "  " + block.text;
        if (block.muted)
            tip += textMutedSuffix ();
        tip += "\n" + textRateRungMenuItem (block.rateStep) + "  " + textTimesSign (block.ratio) + "  " +
               textRateSourceName (block.source);
        if (row.message.isNotEmpty ())
            tip += "\n" + row.message;
        return tip;
    }
    const auto at = p.toInt ();
    if (rateArea.contains (at))
        tip = textRateRungMenuItem (row.barRateStep);
    else if (auditionArea.contains (at))
        tip = panel.isBarAuditioning (row.bar) ? textStopAudition () : textAuditionThisBar ();
    else if (resetArea.contains (at))
        tip = textReset ();
    if (tip.isEmpty ())
        tip = row.message;
    return tip;
}

// ---- Painting ----

void FineTunePanel::BarLaneRow::paint (juce::Graphics& g)
{
    const float u = unit ();
    const auto& palette = panel.getPalette ();
    const int padX = r (10 * u);
    const int padY = r (4 * u) / 2;
    const juce::Rectangle<float> card ((float)padX, (float)padY, (float)std::max (0, getWidth () - 2 * padX),
                                       (float)std::max (0, getHeight () - 2 * padY));
    g.setColour (withAlphaByte (palette.surface, 0xd9));
    g.fillRoundedRectangle (card, 5 * u);
    g.setColour (withAlphaByte (palette.outline, 0x73));
    g.drawRoundedRectangle (card.getX () + 0.5f, card.getY () + 0.5f, std::max (0.0f, card.getWidth () - 1),
                            std::max (0.0f, card.getHeight () - 1), 5 * u, 1.0f);

    paintHeader (g, headerArea);
    if (!noteArea.isEmpty ())
    {
        g.setColour (palette.accent);
        g.setFont (makeUiFont (10 * u, kUiFontRegular));
        g.drawText (row.message, noteArea, juce::Justification::centredLeft, true);
    }
    paintLane (g);
}

void FineTunePanel::BarLaneRow::paintHeader (juce::Graphics& g, juce::Rectangle<int> header)
{
    const float u = unit ();
    const auto& palette = panel.getPalette ();
    const auto headerFont = makeUiFont (12 * u, kUiFontSemiBold);

    g.setColour (palette.text);
    g.setFont (headerFont);
    g.drawText (juce::String (row.bar), header.withWidth (std::min (header.getWidth (), r (36 * u))),
                juce::Justification::centredLeft, false);

    const bool auditioning = panel.isBarAuditioning (row.bar);
    g.setColour (auditioning ? skinAccent (palette) : palette.textSecondary);
    const auto icon = auditionArea.toFloat ().reduced (5 * u, 4 * u);
    if (auditioning && panel.getAuditionState ().auditionPending)
    {
        g.setFont (headerFont);
        g.drawText ("...", auditionArea, juce::Justification::centred, false);
    }
    else if (auditioning)
    {
        g.fillRect (insetBy (icon, u));
    }
    else if (!icon.isEmpty ())
    {
        juce::Path triangle;
        triangle.addTriangle (icon.getTopLeft (), icon.getBottomLeft (), {icon.getRight (), icon.getCentreY ()});
        g.fillPath (triangle);
    }

    g.setFont (makeUiFont (15 * u, kUiFontMedium));
    g.setColour (row.hasOverride ? palette.textSecondary : withAlphaByte (palette.textMuted, 0x80));
    g.drawText (kResetGlyph, resetArea, juce::Justification::centred, false);

    if (!badgeArea.isEmpty ())
    {
        const auto pill = badgeArea.toFloat ().reduced (2 * u, 3 * u);
        g.setColour (withAlphaByte (skinAccent (palette), 0x2e));
        g.fillRoundedRectangle (pill, pill.getHeight () / 2);
        g.setColour (skinAccent (palette));
        g.setFont (makeUiFont (9 * u, kUiFontMedium));
        g.drawText (textEdited (), pill, juce::Justification::centred, false);
    }

    g.setColour (row.rateOverride ? skinAccent (palette) : palette.textSecondary);
    g.setFont (makeUiFont (10 * u, kUiFontRegular));
    g.drawText (rateText (), rateArea, juce::Justification::centredRight, true);

    g.setColour (palette.textSecondary);
    g.setFont (makeUiFont (10.5f * u, kUiFontRegular));
    g.drawText (row.caption, summaryArea, juce::Justification::centredLeft, true);
}

void FineTunePanel::BarLaneRow::paintLane (juce::Graphics& g)
{
    const auto lanes = lanesArea;
    if (lanes.getWidth () <= 0 || lanes.getHeight () <= 0)
        return;
    const float u = unit ();
    const auto& palette = panel.getPalette ();
    g.setColour (palette.well);
    g.fillRoundedRectangle (lanes, 3 * u);

    const int cells = panel.gridCellsForBar (row);
    const int gridTop = r (lanes.getY () + 4 * u);
    const int gridBottom = r (lanes.getBottom () - 4 * u);
    g.setColour (withAlphaByte (palette.outline, 0x52));
    if (gridBottom > gridTop)
        for (int i = 1; i < cells; ++i)
            g.fillRect (r (lanes.getX () + (float)i * lanes.getWidth () / (float)cells), gridTop, 1,
                        gridBottom - gridTop);

    const int beats = std::max (row.meterNumerator, 1);
    g.setColour (withAlphaByte (palette.outline, 0xd9));
    for (int i = 1; i < beats; ++i)
        g.fillRect ((float)r (lanes.getX () + (float)i * lanes.getWidth () / (float)beats), lanes.getY (), 1.0f,
                    lanes.getHeight ());

    for (int i = 0; i < (int)row.blocks.size (); ++i)
        paintBlock (g, i);
}

void FineTunePanel::BarLaneRow::paintBlock (juce::Graphics& g, int index)
{
    const float u = unit ();
    const auto& palette = panel.getPalette ();
    const auto& block = row.blocks[(size_t)index];
    const int markLevel = blockMarkLevel (row);
    const bool dragging = index == dragIndex && dragMoved;
    const float start =
        dragging && previewStartTicks >= 0 ? (float)previewStartTicks / (float)barTicks : block.startFraction;
    const float length =
        dragging && previewLengthTicks >= 0 ? (float)previewLengthTicks / (float)barTicks : block.lengthFraction;
    const auto rect = blockRect (start, length);

    const auto base = blockColour (palette, block, markLevel);
    float alpha = dragging ? kDraggingAlpha : (index == hoverIndex ? kHoverAlpha : kRestAlpha);
    if (block.muted)
        alpha *= kMutedAlphaFactor;
    g.setColour (withAlphaByte (base, r (alpha * 255.0f)));
    g.fillRoundedRectangle (rect, 3 * u);

    if (panel.isBlockSelected (row.bar, block.kind))
    {
        const bool primary = panel.isPrimaryBlock (row.bar, block.kind);
        g.setColour (palette.text.withAlpha (primary ? 0.98f : 0.58f));
        const juce::Rectangle<float> outline (rect.getX () + 0.75f, rect.getY () + 0.75f,
                                              std::max (0.0f, rect.getWidth () - 1.5f),
                                              std::max (0.0f, rect.getHeight () - 1.5f));
        g.drawRoundedRectangle (outline, 3 * u, primary ? 2 * u : u);
        if (primary)
        {
            const float handleHeight = std::max (0.45f * rect.getHeight (), 5 * u);
            const float handleY = rect.getCentreY () - handleHeight / 2;
            g.fillRoundedRectangle (rect.getX () + 2 * u, handleY, 2 * u, handleHeight, u);
            g.fillRoundedRectangle (rect.getRight () - 4 * u, handleY, 2 * u, handleHeight, u);
        }
    }
    else if (block.pinned)
    {
        g.setColour (withAlphaByte (lightenedBy (base, 5.0f / 7.0f), 0xe6));
        g.drawRoundedRectangle (insetBy (rect, 0.5f), 3 * u, 1.0f);
    }

    g.setColour (block.muted ? palette.textMuted : withAlphaByte (palette.background, 0xeb));
    g.setFont (makeUiFont (10 * u, kUiFontSemiBold));
    g.drawText (kindLetter (block.kind) + " " + block.text,
                juce::Rectangle<float> (rect.getX () + 4 * u, rect.getY (), std::max (0.0f, rect.getWidth () - 8 * u),
                                        std::max (0.0f, rect.getHeight ())),
                juce::Justification::centredLeft, true);

    if (block.muted)
    {
        g.setColour (withAlphaByte (palette.textMuted, 0xe6));
        const float y = rect.getY () + rect.getHeight () / 2;
        g.drawLine (rect.getX () + 3 * u, y, rect.getRight () - 3 * u, y, 1.0f);
    }

    if (markLevel != 0)
    {
        juce::Path mark;
        mark.addTriangle (rect.getRight () - 6 * u, rect.getY (), rect.getRight (), rect.getY (), rect.getRight (),
                          rect.getY () + 6 * u);
        g.setColour (markLevel == 2 ? palette.text : palette.error);
        g.fillPath (mark);
    }
}

// ---- The mouse ----

void FineTunePanel::BarLaneRow::mouseMove (const juce::MouseEvent& e)
{
    const float u = unit ();
    const auto hit = hitTestBlock (e.position);
    if (hit != hoverIndex)
    {
        hoverIndex = hit;
        repaint ();
    }
    auto shape = juce::MouseCursor::NormalCursor;
    if (hit >= 0)
    {
        const auto rect = blockBounds (hit);
        const bool nearEdge = std::abs (e.position.x - rect.getX ()) <= kEdgeZone * u ||
                              std::abs (e.position.x - rect.getRight ()) <= kEdgeZone * u;
        if (!nearEdge)
        {
            setMouseCursor (panel.getBlockDragCursor ());
            setTooltip (tooltipFor (e.position));
            return;
        }
        shape = juce::MouseCursor::LeftRightResizeCursor;
    }
    setMouseCursor (shape);
    setTooltip (tooltipFor (e.position));
}

void FineTunePanel::BarLaneRow::mouseExit (const juce::MouseEvent&)
{
    hoverIndex = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint ();
}

void FineTunePanel::BarLaneRow::mouseDown (const juce::MouseEvent& e)
{
    if (!panel.canEdit ())
        return;
    // The keys act on the selection; a text field losing the focus commits its text first.
    panel.grabKeyboardFocus ();

    const auto at = e.position.toInt ();
    if (auditionArea.contains (at))
    {
        panel.auditionBar (row);
        return;
    }
    if (resetArea.contains (at))
    {
        panel.resetBar (row.bar);
        return;
    }
    if (rateArea.contains (at))
    {
        panel.showBarMenu (row.bar, row.rateOverride, localAreaToGlobal (rateArea));
        return;
    }

    const auto index = hitTestBlock (e.position);
    if (index < 0)
    {
        panel.clearSelection ();
        return;
    }
    const auto bar = row.bar;
    const auto kind = row.blocks[(size_t)index].kind;
    if (e.mods.isPopupMenu ())
    {
        if (!panel.isBlockSelected (bar, kind))
            panel.selectSingleBlock (bar, kind);
        panel.showBlockMenu (bar, kind, localAreaToGlobal (blockBounds (index).getSmallestIntegerContainer ()));
        return;
    }
    panel.clickSelectBlock (bar, kind, e.mods, e.getNumberOfClicks ());

    // The selection step may have brought new rows: arm only a block that is still there.
    if (!panel.isPrimaryBlock (bar, kind) || index >= (int)row.blocks.size () || row.blocks[(size_t)index].kind != kind)
        return;
    const float u = unit ();
    const auto& block = row.blocks[(size_t)index];
    const auto rect = blockBounds (index);
    dragIndex = index;
    dragMode = std::abs (e.position.x - rect.getX ()) <= kEdgeZone * u       ? kStartEdgeMode
               : std::abs (e.position.x - rect.getRight ()) <= kEdgeZone * u ? kEndEdgeMode
                                                                             : kMoveMode;
    dragMoved = false;
    downPosition = e.position;
    originalStartTicks = std::clamp (block.startTicks, 0, std::max (0, barTicks - 1));
    originalLengthTicks = std::min (blockLengthTicks (block, barTicks), barTicks - originalStartTicks);
    originalEndTicks = originalStartTicks + originalLengthTicks;
    grabOffsetTicks = tickAt (e.position, barTicks - 1) - originalStartTicks;
    previewStartTicks = originalStartTicks;
    previewLengthTicks = originalLengthTicks;
}

void FineTunePanel::BarLaneRow::mouseDrag (const juce::MouseEvent& e)
{
    if (dragIndex < 0 || dragIndex >= (int)row.blocks.size ())
        return;
    if (!dragMoved)
    {
        if (e.position.getDistanceFrom (downPosition) < kDragThreshold * unit ())
            return;
        dragMoved = true;
    }
    snapToGrid = !e.mods.isAltDown ();
    const int cells = panel.gridCellsForBar (row);
    const auto& block = row.blocks[(size_t)dragIndex];

    if (dragMode == kMoveMode)
    {
        const int latest = std::max (0, barTicks - originalLengthTicks);
        int start = std::clamp (tickAt (e.position, barTicks - 1) - grabOffsetTicks, 0, latest);
        if (snapToGrid)
            start = quillbeat::snapTicksToGrid (start, barTicks, cells);
        previewStartTicks = std::clamp (start, 0, latest);
        previewLengthTicks = originalLengthTicks;
    }
    else if (dragMode == kStartEdgeMode)
    {
        int t = tickAt (e.position, barTicks - 1);
        if (snapToGrid)
            t = FineTunePanel::snapTicksToGrid (t, originalStartTicks, barTicks, cells);
        const int end = originalEndTicks;
        const int lo = block.minDurationTicks < 1 ? 1 : std::min (end, block.minDurationTicks);
        const int hi = block.maxDurationTicks < lo ? lo : std::min (end, block.maxDurationTicks);
        const int length = end - t >= lo ? std::min (end - t, hi) : lo;
        previewStartTicks = end - length;
        previewLengthTicks = length;
    }
    else
    {
        int t = tickAt (e.position, barTicks);
        if (snapToGrid)
            t = FineTunePanel::snapTicksToGrid (t, originalEndTicks, barTicks, cells);
        const int start = originalStartTicks;
        const int room = barTicks - start;
        const int end = std::clamp (t, start + 1, std::max (start + 1, barTicks));
        const int lo = block.minDurationTicks < 1 ? 1 : std::min (room, block.minDurationTicks);
        const int hi = block.maxDurationTicks < lo ? lo : std::min (room, block.maxDurationTicks);
        const int length = end - start >= lo ? std::min (end - start, hi) : lo;
        previewStartTicks = start;
        previewLengthTicks = length;
    }
    repaint ();
}

void FineTunePanel::BarLaneRow::mouseUp (const juce::MouseEvent& e)
{
    if (dragIndex < 0)
        return;
    const auto index = dragIndex;
    dragIndex = -1;
    const bool stillThere = index < (int)row.blocks.size ();
    if (dragMoved && stillThere)
    {
        // Copies first: the commit may rebind this row.
        const auto mode = dragMode, fromStart = originalStartTicks, fromLength = originalLengthTicks,
                   toStart = previewStartTicks, toLength = previewLengthTicks;
        const bool snap = snapToGrid;
        dragMoved = false;
        dragMode = 0;
        if (mode == kMoveMode)
            panel.commitMove (fromStart, toStart, snap);
        else
            panel.commitResize (mode == kStartEdgeMode, fromStart, fromLength, toStart, toLength, snap);
    }
    else
    {
        dragMoved = false;
        dragMode = 0;
        if (stillThere && !e.mods.isShiftDown () && !e.mods.isPopupMenu ())
            panel.selectSingleBlock (row.bar, row.blocks[(size_t)index].kind);
    }
    repaint ();
}

void FineTunePanel::BarLaneRow::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (!panel.canEdit ())
        return;
    const auto index = hitTestBlock (e.position);
    if (index < 0)
        return;
    const auto kind = row.blocks[(size_t)index].kind;
    if (e.mods.isShiftDown ())
    {
        panel.selectKindInAllBars (row.bar, kind, e.mods);
        return;
    }
    if (kind == CueKind::Bar)
    {
        panel.selectSingleBlock (row.bar, CueKind::Bar);
        panel.cueTextEditor.grabKeyboardFocus ();
    }
}
} // namespace quillbeat
