#pragma once

#include "ui/editor/QuillbeatAudioProcessorEditor.h"
#include "ui/support/RepaintCounter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// What the window's tests drive and read: a clock that moves only when the test says so, and the
// editor's children by their ids.
namespace quillbeat::testing
{
// The editor's time, frozen until the test advances it; delayed calls wait until the test runs them.
struct ManualClock
{
    juce::uint32 now = 100000;
    struct Delayed
    {
        int milliseconds;
        std::function<void ()> call;
    };
    std::vector<Delayed> delayed;

    EditorClock clock ()
    {
        EditorClock result;
        result.now = [this] { return now; };
        result.callAfterDelay = [this] (int ms, std::function<void ()> call) {
            delayed.push_back ({ms, std::move (call)});
        };
        return result;
    }

    // Runs the delayed calls in order, each once.
    void runDelayed ()
    {
        auto pending = std::move (delayed);
        delayed.clear ();
        for (auto& entry : pending)
            entry.call ();
    }
};

template<typename Type = juce::Component> Type* child (juce::Component& editor, const juce::String& id)
{
    return dynamic_cast<Type*> (editor.findChildWithID (id));
}

} // namespace quillbeat::testing
