#pragma once

// Text from the processor that leaves the program through the automation endpoint: the client is entitled
// to the artifact's path, not to where the speech pack, the caches or the user's other files lie.

#include <juce_core/juce_core.h>

namespace quillbeat::Automation
{

// Every absolute path in the text ("/..." or "~/..." at the start of a word, up to the next blank or quote)
// becomes "[local path]"; the rest of the text is left as it is.
juce::String withoutLocalPaths (const juce::String& text);

} // namespace quillbeat::Automation
