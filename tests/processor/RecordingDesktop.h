#pragma once

#include "processor/services/FeedbackMail.h"

// The desktop a test hands the processor: it records every link handed to it and every text put on the
// clipboard; a link opens only while `opens` holds.
namespace quillbeat::testing
{
struct RecordingDesktop
{
    juce::StringArray links;
    juce::StringArray clipboard;
    bool opens = true;

    FeedbackHandOff handOff ()
    {
        return {[this] (const juce::String& link)
                {
                    links.add (link);
                    return opens;
                },
                [this] (const juce::String& text)
                {
                    clipboard.add (text);
                    return true;
                }};
    }
};
} // namespace quillbeat::testing
