#include "processor/automation/JsonDigest.h"

#include "common/JsonWriter.h"

#include <juce_cryptography/juce_cryptography.h>

namespace quillbeat
{

juce::String sha256HexOfText (const juce::String& text)
{
    return juce::SHA256 (text.toRawUTF8 (), text.getNumBytesAsUTF8 ()).toHexString ();
}

juce::String digestOfJson (const juce::var& value)
{
    return sha256HexOfText (toSingleLineJson (value));
}

} // namespace quillbeat
