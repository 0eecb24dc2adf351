#include "common/SystemErrorText.h"

#include <cstring>

namespace quillbeat
{
juce::String withSystemReason (const juce::String& message, int errorNumber)
{
    char buffer[256] = {};
    // The GNU form: returns the text, which need not be in the buffer.
    const char* text = ::strerror_r (errorNumber, buffer, sizeof (buffer));
    return message + " (" + juce::String (text) + ")";
}
} // namespace quillbeat
