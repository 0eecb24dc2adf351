// quillbeat-dragsource FILE...: shows a window at the screen's top left corner that drags FILE... out
// when pressed. Quits on SIGTERM or when its window is closed.
#include "DragSourceWindow.h"

#include <iostream>

namespace quillbeat::dragsource
{
class DragSourceApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName () override { return "quillbeat-dragsource"; }
    const juce::String getApplicationVersion () override { return "1"; }
    bool moreThanOneInstanceAllowed () override { return true; }

    void initialise (const juce::String&) override
    {
        juce::StringArray files;
        for (const auto& argument : getCommandLineParameterArray ())
            files.add (juce::File::getCurrentWorkingDirectory ().getChildFile (argument).getFullPathName ());
        if (files.isEmpty ())
        {
            std::cerr << "usage: quillbeat-dragsource FILE..." << std::endl;
            setApplicationReturnValue (2);
            quit ();
            return;
        }
        window = std::make_unique<DragSourceWindow> (files);
        std::cout << "window shown" << std::endl;
    }

    void shutdown () override { window = nullptr; }

private:
    std::unique_ptr<DragSourceWindow> window;
};
} // namespace quillbeat::dragsource

START_JUCE_APPLICATION (quillbeat::dragsource::DragSourceApplication)
