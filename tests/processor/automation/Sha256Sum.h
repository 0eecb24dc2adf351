#pragma once

// The system's sha256sum as the reference the product's SHA-256 is checked against.
#include <juce_core/juce_core.h>

namespace quillbeat::testing
{
// The 64 hex digits sha256sum prints for the file; empty when it cannot run.
inline juce::String sha256sumOf (const juce::File& file)
{
    juce::ChildProcess process;
    if (!process.start (juce::StringArray{"sha256sum", file.getFullPathName ()}))
        return {};
    const auto output = process.readAllProcessOutput ();
    if (!process.waitForProcessToFinish (60000) || process.getExitCode () != 0)
        return {};
    return output.upToFirstOccurrenceOf (" ", false, false);
}

// The text's UTF-8 bytes exactly, without a terminator or newline.
inline juce::File writeUtf8File (const juce::File& file, const juce::String& text)
{
    // JUCE deletes the file when asked to write nothing.
    file.deleteFile ();
    if (text.isEmpty ())
        file.create ();
    else
        file.replaceWithData (text.toRawUTF8 (), text.getNumBytesAsUTF8 ());
    return file;
}
} // namespace quillbeat::testing
