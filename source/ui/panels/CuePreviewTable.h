#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A read-only table as tall as all its rows, for a page that scrolls as a whole: the framework's header
// over rows that the table model paints. No row is a component, and only rows inside the area being
// painted are drawn, so a song of 20,000 bars costs what its visible rows cost.
namespace quillbeat
{
class CuePreviewTable final : public juce::Component, private juce::TableHeaderComponent::Listener
{
public:
    // The model paints rows and cells and counts them; it must outlive the table.
    CuePreviewTable (const juce::String& name, juce::TableListBoxModel& model);
    ~CuePreviewTable () override;

    juce::TableHeaderComponent& getHeader () { return header; }
    void setRowHeight (int height);
    int getRowHeight () const { return rowHeight; }
    int getHeaderHeight () const { return header.getHeight (); }

    // The rows changed: repaints.
    void updateContent ();

    // The rows that the area of the table (in its own coordinates) touches, as [first, end).
    juce::Range<int> rowsIn (juce::Rectangle<int> area) const;
    // How many rows the last paint drew.
    int getRowsLastPainted () const { return rowsLastPainted; }

    void paint (juce::Graphics&) override;
    void resized () override;

    static constexpr int kHeaderHeight = 28;

private:
    void tableColumnsChanged (juce::TableHeaderComponent*) override;
    void tableColumnsResized (juce::TableHeaderComponent*) override;
    void tableSortOrderChanged (juce::TableHeaderComponent*) override;

    juce::TableListBoxModel& model;
    juce::TableHeaderComponent header;
    int rowHeight = 22;
    int rowsLastPainted = 0;
};
} // namespace quillbeat
