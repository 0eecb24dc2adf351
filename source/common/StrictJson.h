#pragma once

// Reads JSON text from outside the program (requests, saved states, preferences, the speech pack, the release
// record). JUCE 7's parser lets a long integer wrap around to a small
// valid one, takes single quotes and trailing text, decodes escaped surrogate pairs into invalid UTF-8 and
// recurses without a bound; this reader takes exactly one RFC 8259 value and refuses all of those.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quillbeat
{

// Deeper nesting than any text of ours needs; keeps the reader's recursion small.
constexpr int kMaxJsonDepth = 64;
// Longer than any int64 or shortest double; a longer number is refused rather than read.
constexpr std::size_t kMaxJsonNumberLength = 40;

// True when text is one JSON value (whitespace around it allowed) made of valid UTF-8, whose integers fit
// 64 bits, whose doubles are finite, whose member names are unique and not empty, and whose strings hold
// no NUL, nested at most maxDepth arrays and objects deep. Integers become int when they fit 32 bits, otherwise
// int64, as JUCE does. On false, value is void.
bool parseStrictJson (const char* text, std::size_t length, juce::var& value, int maxDepth = kMaxJsonDepth);

} // namespace quillbeat
