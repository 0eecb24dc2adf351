#pragma once

#include "ui/panels/FineTunePanel.h"

// One bar of the fine-tune list: a header (number, audition, summary, rate, "Edited", reset) and the lane,
// the bar from its first to its last tick with grid and beat lines and one block per cue. It owns no edit
// logic: every gesture becomes a call of its panel.
namespace quillbeat
{
class FineTunePanel::BarLaneRow final : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit BarLaneRow (FineTunePanel& owner);

    // A new copy of the bar's row; an armed or hovered block that is gone is forgotten.
    void bind (const BarPlanRow& newRow);

    const BarPlanRow& getRow () const { return row; }
    int getBarTicks () const { return barTicks; }
    juce::Rectangle<float> getLanesArea () const { return lanesArea; }
    juce::Rectangle<int> getRateArea () const { return rateArea; }
    juce::Rectangle<int> getResetArea () const { return resetArea; }
    juce::Rectangle<int> getAuditionArea () const { return auditionArea; }
    // The block as painted at rest (never the drag preview), in the row's coordinates.
    juce::Rectangle<float> blockBounds (int index) const;
    // The topmost block whose zone (6u beyond each side) holds the point, or -1.
    int hitTestBlock (juce::Point<float> p) const;
    // The row's own texts, for the header and the tooltip.
    juce::String rateText () const;
    juce::String tooltipFor (juce::Point<float> p) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized () override;

    static constexpr int kMoveMode = 1;
    static constexpr int kStartEdgeMode = 2;
    static constexpr int kEndEdgeMode = 3;

private:
    float unit () const;
    void layout ();
    void paintHeader (juce::Graphics& g, juce::Rectangle<int> header);
    void paintLane (juce::Graphics& g);
    void paintBlock (juce::Graphics& g, int index);
    juce::Rectangle<float> blockRect (float startFraction, float lengthFraction) const;
    int tickAt (juce::Point<float> p, int limit) const;

    FineTunePanel& panel;
    BarPlanRow row;
    int barTicks = 960;
    juce::Rectangle<float> lanesArea;
    juce::Rectangle<int> headerArea, noteArea, rateArea, resetArea, auditionArea, badgeArea, summaryArea;
    int dragIndex = -1;
    int hoverIndex = -1;
    int dragMode = 0;
    juce::Point<float> downPosition;
    int grabOffsetTicks = 0;
    int originalStartTicks = 0, originalLengthTicks = 1, originalEndTicks = 1;
    int previewStartTicks = 0, previewLengthTicks = 1;
    bool dragMoved = false;
    bool snapToGrid = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarLaneRow)
};
} // namespace quillbeat
