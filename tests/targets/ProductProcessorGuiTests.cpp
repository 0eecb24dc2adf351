// The deliverables' processor opens the product window, and the window's life leaves its breadcrumbs.
#include "product/QuillbeatProductProcessor.h"

#include "common/ShutdownBreadcrumbs.h"
#include "gui/GuiTestSupport.h"
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// Skips what was in the log before offset, so breadcrumbs of earlier windows do not count.
juce::StringArray breadcrumbTagsSince (juce::int64 offset)
{
    const auto text = shutdownBreadcrumbPath ().loadFileAsString ().substring ((int)offset);
    juce::StringArray tags;
    // Keeps what follows the first space of a line; a line without a space turns empty and is
    // dropped below.
    for (const auto& line : juce::StringArray::fromLines (text.trimEnd ()))
        tags.add (line.fromFirstOccurrenceOf (" ", false, false));
    tags.removeEmptyStrings ();
    return tags;
}
} // namespace

TEST (ProductProcessorGui, CreateEditorOpensTheProductWindowAndItClosesInOrder)
{
    ServiceSettings services;
    services.scheme = "http";
    // A loopback host keeps requests to the release service on this machine.
    services.releaseServiceHost = "127.0.0.1:9";
    QuillbeatProductProcessor processor (services, FeedbackHandOff::ofThisSystem ());
    // Measured after the processor is built and before the editor exists, so the tags start with
    // the window's own.
    const auto offset = shutdownBreadcrumbPath ().getSize ();

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded ());
    ASSERT_NE (dynamic_cast<QuillbeatAudioProcessorEditor*> (editor.get ()), nullptr);
    EXPECT_EQ (editor->getWidth (), 540);
    EXPECT_EQ (editor->getHeight (), 620);
    EXPECT_TRUE (editor->isResizable ());
    // JUCE expects the processor to let go of its active editor before the editor is destroyed.
    processor.editorBeingDeleted (editor.get ());
    editor = nullptr;

    const auto tags = breadcrumbTagsSince (offset);
    const juce::StringArray inOrder{
        "createEditor",    "editor-dtor-begin",   "startup-cancel",    "editor-before-lookandfeel",
        "editor-body-end", "waveform-dtor-begin", "waveform-dtor-end", "editor-members-done"};
    // Other tags may come in between and are left out. Comparing whole lists also fails on a
    // missing, repeated or swapped tag.
    juce::StringArray seen;
    for (const auto& tag : tags)
        if (inOrder.contains (tag))
            seen.add (tag);
    EXPECT_EQ (seen, inOrder) << tags.joinIntoString (" ");
}
