/*
 * Checks bytes against strict UTF-8 and repairs those that fail. One decoder measures the sequence
 * at a given position; the check stops at the first failure, while the repair copies good
 * sequences and replaces bad bytes one at a time.
 */
#include "common/Utf8Text.h"

#include <cstring>
#include <string>

namespace quillbeat
{
namespace
{
constexpr const char* kReplacementCharacter = "\xef\xbf\xbd";

// The length of the well-formed sequence that starts at text[i], or 0.
std::size_t sequenceLength (const std::uint8_t* text, std::size_t size, std::size_t i)
{
    const auto lead = text[i];
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t minimum = 0;
    // Leads c0 and c1 could only begin overlong forms, and f5 upwards would pass U+10FFFF, so they
    // fall through to 0.
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2, code = lead & 0x1fu, minimum = 0x80;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3, code = lead & 0x0fu, minimum = 0x800;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4, code = lead & 0x07u, minimum = 0x10000;
    else
        return 0;
    // Must come before the loop, which reads up to length - 1 bytes past i.
    if (size - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k)
    {
        if ((text[i + k] & 0xc0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: e2 82 ac goes 0x2, 0x82, 0x20ac.
        code = (code << 6) | (text[i + k] & 0x3fu);
    }
    // Catches what the lead byte alone cannot: e0 80 80 decodes to 0, below 0x800, and ed a0 80 to
    // the surrogate d800.
    if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}
} // namespace

bool isWellFormedUtf8 (const std::uint8_t* text, std::size_t size)
{
    for (std::size_t i = 0; i < size;)
    {
        const auto length = sequenceLength (text, size, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

juce::String textFromUtf8 (const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    std::string repaired;
    repaired.reserve (size);
    for (std::size_t i = 0; i < size;)
    {
        const auto length = bytes[i] == 0 ? 0 : sequenceLength (bytes, size, i);
        if (length == 0)
        {
            // Only one byte is skipped, so valid text right after a cut sequence is kept: e2 82 41
            // becomes two replacements and "A".
            repaired += kReplacementCharacter;
            ++i;
            continue;
        }
        repaired.append (reinterpret_cast<const char*> (bytes + i), length);
        i += length;
    }
    return juce::String::fromUTF8 (repaired.data (), static_cast<int> (repaired.size ()));
}

juce::String withValidUtf8 (const juce::String& text)
{
    const auto* raw = text.toRawUTF8 ();
    const auto size = std::strlen (raw);
    if (isWellFormedUtf8 (reinterpret_cast<const std::uint8_t*> (raw), size))
        return text;
    return textFromUtf8 (raw, size);
}
} // namespace quillbeat
