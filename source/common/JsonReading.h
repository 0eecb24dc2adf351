#pragma once

// Reading JSON that comes from outside the program (files, saved states, the speech pack): texts are
// checked before the framework's parser sees them, and numbers are converted only when they fit.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillbeat
{

// Deeper than any file of ours, far below what the framework's recursive parser can survive.
constexpr int kMaxJsonDepth = 64;
// Longer digit runs overflow the framework's number reading (64-bit integers, int exponents).
constexpr int kMaxJsonIntegerDigits = 18;
constexpr int kMaxJsonExponentDigits = 9;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isWellFormedUtf8 (const std::uint8_t* text, std::size_t size);

// Walks the bytes keeping a bracket depth and an in-string flag: fails when the depth goes above
// maxDepth or below 0, when the text ends inside a string or with brackets open, or when a number
// outside the strings has more integer or exponent digits than the parser reads safely. An empty text
// passes.
bool scanJsonText (const std::uint8_t* text, std::size_t size, int maxDepth);

// The parsed object or array (nothing-valued for an empty text), or nothing when the text is not
// well-formed UTF-8, holds a NUL byte, fails the scan above or does not parse; why, when asked, says which.
std::optional<juce::var> parseJsonText (const void* data, std::size_t size, int maxDepth = kMaxJsonDepth,
                                        juce::String* why = nullptr);
std::optional<juce::var> parseJsonText (const juce::String& text, juce::String* why = nullptr);

// A value read where a number is expected, converted as the framework converts values (booleans 1 or 0,
// a string by its leading number, anything else 0), or nothing when the number is not finite or does
// not fit the type.
std::optional<double> jsonDouble (const juce::var& value);
std::optional<std::int64_t> jsonInt64 (const juce::var& value);
std::optional<std::int32_t> jsonInt32 (const juce::var& value);

// A value read where a boolean is expected, by the framework's rule (non-zero numbers, "true", "yes").
bool jsonBool (const juce::var& value);

} // namespace quillbeat
