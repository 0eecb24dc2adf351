/*
 * Takes a tip down after its time-out and keeps it away while the pointer stays on the same
 * component. Ticks of the timer run checkTipTimeout, which notes when a tip appeared and, on
 * expiry, stores the component under the mouse as dismissed. While that is stored, getTipFor gives
 * an empty tip for it.
 */
#include "ui/editor/QuillbeatTooltipWindow.h"

namespace quillbeat
{
QuillbeatTooltipWindow::QuillbeatTooltipWindow (juce::Component* parent) : juce::TooltipWindow (parent, kDelayMs)
{
    ticker.startTimer (kTickMs);
}

QuillbeatTooltipWindow::~QuillbeatTooltipWindow ()
{
    ticker.stopTimer ();
}

void QuillbeatTooltipWindow::setClock (std::function<juce::uint32 ()> clock)
{
    now = std::move (clock);
}

void QuillbeatTooltipWindow::stopTicker ()
{
    ticker.stopTimer ();
}

juce::String QuillbeatTooltipWindow::getTipFor (juce::Component& component)
{
    if (&component == dismissedComponent)
        return {};
    return juce::TooltipWindow::getTipFor (component);
}

juce::Component* QuillbeatTooltipWindow::componentUnderMainMouse ()
{
    auto& desktop = juce::Desktop::getInstance ();
    for (const auto& source : desktop.getMouseSources ())
        if (source.isMouse ())
            return source.getComponentUnderMouse ();
    if (desktop.getNumMouseSources () > 0)
        return desktop.getMouseSource (0)->getComponentUnderMouse ();
    return nullptr;
}

void QuillbeatTooltipWindow::checkTipTimeout ()
{
    const auto time = now ();
    const auto* under = componentUnderMainMouse ();
    const bool visible = isVisible ();
    if (!visible)
    {
        tipShownAt = 0;
        if (dismissedComponent != nullptr && dismissedComponent != under)
            dismissedComponent = nullptr;
    }
    else if (tipWasVisible)
    {
        // A tip first seen at 1000 ms goes at the first tick at 5000 ms or later.
        if (tipTimeoutMs > 0 && tipShownAt != 0 && time >= tipShownAt + (juce::uint32)tipTimeoutMs)
        {
            dismissedComponent = under;
            hideTip ();
            tipShownAt = 0;
        }
    }
    else
    {
        tipShownAt = time;
    }
    // Read afresh because hideTip may just have run: a tip showing by the next tick then starts
    // its own timing.
    tipWasVisible = isVisible ();
}
} // namespace quillbeat
