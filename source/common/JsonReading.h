#pragma once

// Reading JSON that comes from outside the program (files, the speech pack, the release record): texts are
// read by the strict reader, and numbers are converted only when they fit.

#include "common/StrictJson.h"
#include "common/Utf8Text.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillbeat
{

// Longer digit runs overflow the framework's number conversion of a text (64-bit integers, int exponents).
constexpr int kMaxJsonIntegerDigits = 18;
constexpr int kMaxJsonExponentDigits = 9;

// The parsed object or array (nothing-valued for an empty or all-blank text), or nothing when the text is
// not well-formed UTF-8, holds a NUL byte, is not one strict JSON object or array nested at most maxDepth
// deep, or is something else; why, when asked, says which.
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
