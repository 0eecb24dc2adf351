/*
 * Serialises a juce::var tree to one line of JSON by appending to a single std::string. writeValue
 * picks a writer by the type the value holds, and writeArray and writeObject call it back for
 * their contents, so nesting is followed by recursion. toSingleLineJson starts the walk and
 * converts the finished UTF-8 bytes to a juce::String.
 */
#include "common/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <string>

namespace quillbeat
{
namespace
{
void writeValue (std::string& out, const juce::var& value);

void writeString (std::string& out, const juce::String& text)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    out += '"';
    for (const char* p = text.toRawUTF8 (); *p != 0; ++p)
    {
        const auto byte = static_cast<unsigned char> (*p);
        switch (byte)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20)
            {
                out += "\\u00";
                out += kHexDigits[byte >> 4];
                out += kHexDigits[byte & 0x0f];
            }
            else
            {
                // Bytes of 0x80 and above go out unchanged, which keeps multi-byte UTF-8
                // characters whole.
                out += static_cast<char> (byte);
            }
        }
    }
    out += '"';
}

void writeDouble (std::string& out, double number)
{
    // JSON has no form for infinity or NaN, and to_chars would write words such as "inf".
    if (!std::isfinite (number))
    {
        out += "null";
        return;
    }

    // The shortest round-trip form of a double takes at most 24 characters, so to_chars cannot run
    // out of room.
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), number);
    const std::string_view text (buffer, static_cast<size_t> (result.ptr - buffer));
    out += text;

    // to_chars writes 2.0 as "2", which would read back as an integer, so it becomes "2.0".
    // "1e+30" already has an exponent and stays as it is.
    if (text.find_first_of (".e") == std::string_view::npos)
        out += ".0";
}

void writeArray (std::string& out, const juce::Array<juce::var>& elements)
{
    out += '[';
    for (int i = 0; i < elements.size (); ++i)
    {
        if (i > 0)
            out += ", ";
        writeValue (out, elements.getReference (i));
    }
    out += ']';
}

void writeObject (std::string& out, juce::DynamicObject& object)
{
    out += '{';
    bool first = true;
    for (const auto& property : object.getProperties ())
    {
        if (!first)
            out += ", ";
        first = false;
        writeString (out, property.name.toString ());
        out += ": ";
        writeValue (out, property.value);
    }
    out += '}';
}

void writeValue (std::string& out, const juce::var& value)
{
    // Booleans are tested apart from the integers so that true is written as a word and not as 1.
    if (value.isString ())
        writeString (out, value.toString ());
    else if (value.isBool ())
        out += static_cast<bool> (value) ? "true" : "false";
    else if (value.isInt ())
        out += std::to_string (static_cast<int> (value));
    else if (value.isInt64 ())
        out += std::to_string (static_cast<juce::int64> (value));
    else if (value.isDouble ())
        writeDouble (out, static_cast<double> (value));
    else if (auto* elements = value.getArray ())
        writeArray (out, *elements);
    else if (auto* object = value.getDynamicObject ())
        writeObject (out, *object);
    else
        out += "null"; // void, undefined, methods, binary data and non-dynamic objects
}
} // namespace

juce::String toSingleLineJson (const juce::var& value)
{
    std::string out;
    writeValue (out, value);
    return juce::String::fromUTF8 (out.data (), static_cast<int> (out.size ()));
}
} // namespace quillbeat
