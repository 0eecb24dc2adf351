/*
 * Makes a digest of a JSON value in three steps: a copy with its doubles rounded, the single-line
 * text of that copy, and the SHA-256 of the text.
 */
#include "processor/automation/JsonDigest.h"

#include "common/JsonWriter.h"
#include "common/Sha256.h"

#include <charconv>
#include <cmath>

namespace quillbeat
{

namespace
{
constexpr int kHashedDecimalPlaces = 15;

// Written in its shortest form, a double rounded to 15 places never shows more than 15.
double roundedToHashedPlaces (double value)
{
    // Below 1e15 the fixed form needs at most 32 characters (sign, 15 digits, point, 15 places),
    // which fits the buffer. From there up doubles lie at least 0.125 apart and have no digits to
    // round away.
    if (!std::isfinite (value) || std::abs (value) >= 1.0e15)
        return value;
    char text[64];
    // For example, 0.30000000000000004 is written as 0.300000000000000 and read back as 0.3.
    const auto written =
        std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed, kHashedDecimalPlaces);
    double rounded = value;
    std::from_chars (text, written.ptr, rounded);
    return rounded;
}

// Arrays and objects are rebuilt, because juce::var shares them by reference and rounding in place
// would alter the caller's value.
juce::var withHashedPlaces (const juce::var& value)
{
    if (value.isDouble ())
        return roundedToHashedPlaces (static_cast<double> (value));
    if (const auto* elements = value.getArray ())
    {
        juce::Array<juce::var> copy;
        copy.ensureStorageAllocated (elements->size ());
        for (const auto& element : *elements)
            copy.add (withHashedPlaces (element));
        return copy;
    }
    if (auto* object = value.getDynamicObject ())
    {
        auto* copy = new juce::DynamicObject ();
        for (const auto& property : object->getProperties ())
            copy->setProperty (property.name, withHashedPlaces (property.value));
        return juce::var (copy);
    }
    return value;
}
} // namespace

juce::String hashedJsonText (const juce::var& value)
{
    return toSingleLineJson (withHashedPlaces (value));
}

juce::String sha256HexOfText (const juce::String& text)
{
    return sha256Hex (text.toRawUTF8 (), text.getNumBytesAsUTF8 ());
}

juce::String computeSettingsDigest (const juce::var& value)
{
    return sha256HexOfText (hashedJsonText (value));
}

} // namespace quillbeat
