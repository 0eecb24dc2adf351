#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The editor's tooltips: the framework's tooltip window, shown after 200 ms of hovering, and taken away
// once it has stayed 4 seconds; that control's tip then stays away until the pointer has been elsewhere.
namespace quillbeat
{
class QuillbeatTooltipWindow : public juce::TooltipWindow
{
public:
    static constexpr int kDelayMs = 200;
    static constexpr int kTickMs = 100;
    static constexpr int kTimeoutMs = 4000;

    explicit QuillbeatTooltipWindow (juce::Component* parent);
    ~QuillbeatTooltipWindow () override;

    juce::String getTipFor (juce::Component& component) override;

    // One tick of the time-out (every 100 ms): the ticker calls it, tests too.
    void checkTipTimeout ();
    void stopTicker ();

    // The approximate millisecond counter unless a test gives another.
    void setClock (std::function<juce::uint32 ()> clock);

    const juce::Component* getDismissedComponent () const { return dismissedComponent; }

private:
    struct Ticker final : juce::Timer
    {
        explicit Ticker (QuillbeatTooltipWindow& w) : window (w) {}
        void timerCallback () override { window.checkTipTimeout (); }
        QuillbeatTooltipWindow& window;
    };

    static juce::Component* componentUnderMainMouse ();

    Ticker ticker{*this};
    int tipTimeoutMs = kTimeoutMs;
    juce::uint32 tipShownAt = 0;
    bool tipWasVisible = false;
    // Only compared, never dereferenced.
    const juce::Component* dismissedComponent = nullptr;
    std::function<juce::uint32 ()> now = [] { return juce::Time::getApproximateMillisecondCounter (); };
};
} // namespace quillbeat
