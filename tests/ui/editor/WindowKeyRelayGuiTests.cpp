// Space reaches the window's editor wherever its frame keeps the focus: on the frame's own button (the
// standalone program's Options), on the frame itself (after a dialog closed), or inside the editor, once.
// A frame the editor has left relays nothing.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "gui/GuiTestSupport.h"
#include "ui/support/FakeEditorSession.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// A frame on the desktop around the editor, with a focusable button of its own, as the standalone shows it.
struct FramedEditor
{
    FramedEditor ()
    {
        session.snapshot.status.hasTimeline = true;
        session.snapshot.status.totalBars = 16;
        session.snapshot.status.sessionState = SessionState::Ready;
        editor = std::make_unique<QuillbeatAudioProcessorEditor> (processor, session);
        frame.setWantsKeyboardFocus (true);
        frame.addAndMakeVisible (frameButton);
        frameButton.setBounds (0, 0, 60, 20);
        frame.addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, 24);
        frame.setSize (editor->getWidth (), editor->getBottom ());
        frame.addToDesktop (0);
        frame.setTopLeftPosition (140, 90);
        frame.setVisible (true);
        frame.toFront (true);
        dispatchMessagesUntil ([this] { return frame.isShowing () && frame.getPeer ()->isFocused (); });
    }

    ~FramedEditor ()
    {
        frame.removeChildComponent (editor.get ());
        editor.reset ();
        frame.removeFromDesktop ();
    }

    int spacesTo (juce::Component& focus)
    {
        focus.grabKeyboardFocus ();
        EXPECT_TRUE (dispatchMessagesUntil ([&focus] { return focus.hasKeyboardFocus (false); }));
        session.calls.clear ();
        frame.getPeer ()->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey));
        int toggles = 0;
        for (const auto& call : session.calls)
            toggles += call == "togglePlayback()" ? 1 : 0;
        return toggles;
    }

    FakeEditorSession session;
    SilentProcessor processor;
    juce::Component frame;
    juce::TextButton frameButton{"Options"};
    std::unique_ptr<QuillbeatAudioProcessorEditor> editor;
};
} // namespace

TEST (WindowKeyRelayGui, SpaceReachesTheEditorWhereverTheFrameKeepsTheFocus)
{
    FramedEditor framed;
    EXPECT_EQ (framed.spacesTo (framed.frameButton), 1) << "the frame's button";
    EXPECT_EQ (framed.spacesTo (framed.frame), 1) << "the frame itself";
    EXPECT_EQ (framed.spacesTo (*framed.editor), 1) << "the editor, once";

    framed.frame.removeChildComponent (framed.editor.get ());
    EXPECT_EQ (framed.spacesTo (framed.frameButton), 0) << "a frame the editor left";
}
