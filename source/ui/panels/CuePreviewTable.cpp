/*
 * Draws a table whose rows are not components. The header is a real child, and paint asks the
 * model to draw the rows that rowsIn finds for the clip area. Rows are placed from the header's
 * bottom and the row height, so the owner must size the component to fit them. A change of height,
 * content or columns only repaints.
 */
#include "ui/panels/CuePreviewTable.h"

#include <algorithm>

namespace quillbeat
{
CuePreviewTable::CuePreviewTable (const juce::String& name, juce::TableListBoxModel& tableModel)
    : juce::Component (name), model (tableModel)
{
    header.addListener (this);
    header.setSize (0, kHeaderHeight);
    addAndMakeVisible (header);
}

CuePreviewTable::~CuePreviewTable ()
{
    header.removeListener (this);
}

void CuePreviewTable::setRowHeight (int height)
{
    rowHeight = std::max (height, 1);
    repaint ();
}

void CuePreviewTable::updateContent ()
{
    repaint ();
}

juce::Range<int> CuePreviewTable::rowsIn (juce::Rectangle<int> area) const
{
    const int count = std::max (model.getNumRows (), 0);
    const int top = std::max (area.getY () - header.getBottom (), 0);
    const int bottom = area.getBottom () - header.getBottom ();
    if (bottom <= 0 || area.isEmpty ())
        return {};
    // The end rounds up so that a partly covered row counts. With 22-pixel rows, an area from 30
    // to 50 pixels below the header gives [1, 3): 30 / 22 is 1 and (50 + 21) / 22 is 3.
    return {std::min (top / rowHeight, count), std::min ((bottom + rowHeight - 1) / rowHeight, count)};
}

void CuePreviewTable::paint (juce::Graphics& g)
{
    const auto rows = rowsIn (g.getClipBounds ());
    const int width = getWidth ();
    const int columns = header.getNumColumns (true);
    for (int row = rows.getStart (); row < rows.getEnd (); ++row)
    {
        const int y = header.getBottom () + row * rowHeight;
        juce::Graphics::ScopedSaveState rowState (g);
        g.setOrigin (0, y);
        g.reduceClipRegion (0, 0, width, rowHeight);
        model.paintRowBackground (g, row, width, rowHeight, false);
        for (int index = 0; index < columns; ++index)
        {
            const auto cell = header.getColumnPosition (index);
            juce::Graphics::ScopedSaveState cellState (g);
            // The clip is set before the origin moves, because the cell's x is still in row
            // coordinates here.
            g.reduceClipRegion (cell.getX (), 0, cell.getWidth (), rowHeight);
            g.setOrigin (cell.getX (), 0);
            model.paintCell (g, row, header.getColumnIdOfIndex (index, true), cell.getWidth (), rowHeight, false);
        }
    }
    rowsLastPainted = rows.getLength ();
}

void CuePreviewTable::resized ()
{
    header.setBounds (0, 0, getWidth (), kHeaderHeight);
}

void CuePreviewTable::tableColumnsChanged (juce::TableHeaderComponent*)
{
    repaint ();
}

void CuePreviewTable::tableColumnsResized (juce::TableHeaderComponent*)
{
    repaint ();
}

void CuePreviewTable::tableSortOrderChanged (juce::TableHeaderComponent*)
{
    // The rows keep the order of the bars.
}
} // namespace quillbeat
