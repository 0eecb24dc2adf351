#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The base of every dialog content: a press on its background (not on a child) drags the whole dialog
// window; and the answer of a dialog reaches its caller exactly once, from a button or, when the dialog
// ends any other way (Escape, closing), as the content's cancel answer.
namespace quillbeat
{
class PluginDraggableDialogContent : public juce::Component
{
public:
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Called once the dialog's modal state has ended: reports the cancel answer unless a button has
    // answered or the dialog was silenced.
    void dialogEnded ();

    // The dialog's owner is going away: nothing is reported any more.
    void silence ();

protected:
    // A button's answer: reported once, unless the dialog was silenced.
    void answer (const std::function<void ()>& report);

    // A cancel and a confirming button that answer report (false) and report (true).
    void answerWithButtons (juce::Button& cancel, juce::Button& confirm, std::function<void (bool)> report);

    // What ending the dialog without a button reports: the cancel button's answer; nothing by default.
    virtual void reportCancel () {}

private:
    juce::ComponentDragger dragger;
    bool dragging = false;
    bool answered = false;
    bool silenced = false;
};

// True for a point inside the content that lies on no visible direct child.
bool isDialogBackgroundPoint (const juce::Component& content, juce::Point<int> point);
} // namespace quillbeat
