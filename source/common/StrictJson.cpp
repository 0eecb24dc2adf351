/*
 * Parses JSON text into a juce::var by recursive descent, refusing what strays from the grammar
 * and also repeated or empty names. parseStrictJson runs a Reader over the bytes; readValue looks
 * at the first character and hands over to the method for that kind of value, and readObject and
 * readArray call it again for their contents. They share one position that moves forward and is
 * not rewound, so the first failure ends the parse. Strings are checked and decoded to UTF-8 on
 * the way, and numbers become int, int64 or double by their form and size.
 */
#include "common/StrictJson.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace quillbeat
{

namespace
{
bool isContinuation (unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

// Splits the code point into six-bit groups behind a lead byte that tells the length. U+20AC takes
// three bytes: 0xe2, 0x82, 0xac.
void appendUtf8 (std::string& out, std::uint32_t codePoint)
{
    if (codePoint < 0x80)
    {
        out += static_cast<char> (codePoint);
    }
    else if (codePoint < 0x800)
    {
        out += static_cast<char> (0xc0 | (codePoint >> 6));
        out += static_cast<char> (0x80 | (codePoint & 0x3f));
    }
    else if (codePoint < 0x10000)
    {
        out += static_cast<char> (0xe0 | (codePoint >> 12));
        out += static_cast<char> (0x80 | ((codePoint >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (codePoint & 0x3f));
    }
    else
    {
        out += static_cast<char> (0xf0 | (codePoint >> 18));
        out += static_cast<char> (0x80 | ((codePoint >> 12) & 0x3f));
        out += static_cast<char> (0x80 | ((codePoint >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (codePoint & 0x3f));
    }
}

// Borrows the text, which must outlive the reader. After a failed read the output value may be
// half filled, so parseStrictJson passes it on only after success.
class Reader
{
public:
    Reader (const char* text, std::size_t length, int depthLimit)
        : position (text), end (text + length), maxDepth (depthLimit)
    {
    }

    bool readDocument (juce::var& value)
    {
        skipWhitespace ();
        if (!readValue (value, 0))
            return false;
        skipWhitespace ();
        // Anything but white space after the value, as in "{} x", refuses the text.
        return position == end;
    }

private:
    const char* position;
    const char* const end;
    const int maxDepth;

    bool atEnd () const { return position == end; }
    unsigned char peek () const { return static_cast<unsigned char> (*position); }

    void skipWhitespace ()
    {
        while (!atEnd () && (*position == ' ' || *position == '\t' || *position == '\n' || *position == '\r'))
            ++position;
    }

    bool consume (char expected)
    {
        if (atEnd () || *position != expected)
            return false;
        ++position;
        return true;
    }

    bool consumeWord (const char* word)
    {
        for (; *word != 0; ++word)
            if (!consume (*word))
                return false;
        return true;
    }

    // depth counts the containers around the value: in "[[1]]" the outer array is read at depth 1
    // and the inner one at 2. Callers skip white space first, since a blank here would be taken
    // for a number and refused.
    bool readValue (juce::var& value, int depth)
    {
        if (atEnd ())
            return false;
        switch (*position)
        {
        case '{':
            return readObject (value, depth + 1);
        case '[':
            return readArray (value, depth + 1);
        case '"':
        {
            juce::String text;
            if (!readString (text))
                return false;
            value = text;
            return true;
        }
        case 't':
            // Set before the word is checked, as a wrong word fails the whole parse and the value
            // is dropped. In "truex" the x is left for the caller, which refuses it where it
            // expects a separator or the end.
            value = true;
            return consumeWord ("true");
        case 'f':
            value = false;
            return consumeWord ("false");
        case 'n':
            value = juce::var ();
            return consumeWord ("null");
        default:
            return readNumber (value);
        }
    }

    bool readObject (juce::var& value, int depth)
    {
        // Checked before the object is allocated; the limit also bounds the recursion and with it
        // the stack.
        if (depth > maxDepth)
            return false;
        ++position;
        auto* object = new juce::DynamicObject ();
        // The var takes a reference to the object at once, so an early return cannot leak it. The
        // raw pointer stays valid while value holds the object.
        value = juce::var (object);
        skipWhitespace ();
        // An empty object ends here. After a comma the loop demands a name, so {"a":1,} is
        // refused.
        if (consume ('}'))
            return true;
        for (;;)
        {
            juce::String name;
            skipWhitespace ();
            // An empty name cannot be a juce::Identifier; a repeated one would be ambiguous.
            if (atEnd () || *position != '"' || !readString (name) || name.isEmpty () || object->hasProperty (name))
                return false;
            skipWhitespace ();
            if (!consume (':'))
                return false;
            skipWhitespace ();
            juce::var member;
            if (!readValue (member, depth))
                return false;
            object->setProperty (name, std::move (member));
            skipWhitespace ();
            if (consume ('}'))
                return true;
            if (!consume (','))
                return false;
        }
    }

    bool readArray (juce::var& value, int depth)
    {
        if (depth > maxDepth)
            return false;
        ++position;
        value = juce::Array<juce::var> ();
        // Points to the array that value holds, so value must not be reassigned while elements are
        // added.
        auto* elements = value.getArray ();
        skipWhitespace ();
        if (consume (']'))
            return true;
        for (;;)
        {
            skipWhitespace ();
            juce::var element;
            // A "]" does not start a value, so the trailing comma in "[1,]" fails here.
            if (!readValue (element, depth))
                return false;
            elements->add (std::move (element));
            skipWhitespace ();
            if (consume (']'))
                return true;
            if (!consume (','))
                return false;
        }
    }

    bool readHexQuad (std::uint32_t& unit)
    {
        unit = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (atEnd ())
                return false;
            const auto digit = juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (*position++));
            if (digit < 0)
                return false;
            // Shifts in four bits per digit, so "00e9" gives 0xe9.
            unit = (unit << 4) | static_cast<std::uint32_t> (digit);
        }
        return true;
    }

    // After the backslash and the 'u'; joins a surrogate pair, refuses a lone half and NUL.
    bool readUnicodeEscape (std::string& out)
    {
        std::uint32_t unit = 0;
        if (!readHexQuad (unit) || unit == 0 || (unit >= 0xdc00 && unit <= 0xdfff))
            return false;
        if (unit >= 0xd800 && unit <= 0xdbff)
        {
            std::uint32_t low = 0;
            if (!consume ('\\') || !consume ('u') || !readHexQuad (low) || low < 0xdc00 || low > 0xdfff)
                return false;
            // Each half carries ten bits: for d83d and de00, 0x10000 + 0xf400 + 0x200 gives
            // U+1F600.
            unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
        }
        appendUtf8 (out, unit);
        return true;
    }

    bool readEscape (std::string& out)
    {
        if (atEnd ())
            return false;
        const char escaped = *position++;
        switch (escaped)
        {
        case '"':
        case '\\':
        case '/':
            out += escaped;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            return readUnicodeEscape (out);
        default:
            return false;
        }
    }

    // One UTF-8 sequence that is not overlong, not a surrogate and not above U+10FFFF.
    bool copyUtf8Sequence (std::string& out)
    {
        const auto lead = peek ();
        int continuationCount = 0;
        unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte
        // 0xc0 and 0xc1 could only begin overlong forms, so they end in the refusal below, like
        // stray continuation bytes.
        if (lead >= 0xc2 && lead <= 0xdf)
            continuationCount = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            continuationCount = 2;
            // After 0xe0 a second byte below 0xa0 would be overlong; after 0xed one above 0x9f
            // would encode a surrogate.
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            continuationCount = 3;
            // After 0xf0 a second byte below 0x90 would be overlong; after 0xf4 one above 0x8f
            // would pass U+10FFFF.
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        // The remaining length includes the lead byte, so a three-byte character needs at least 3
        // bytes left. This keeps the reads below inside the text.
        if (end - position <= continuationCount)
            return false;
        const auto second = static_cast<unsigned char> (position[1]);
        if (second < low || second > high)
            return false;
        // Starts at the third byte, as the second has already passed a range at least as narrow.
        for (int i = 2; i <= continuationCount; ++i)
            if (!isContinuation (static_cast<unsigned char> (position[i])))
                return false;
        out.append (position, static_cast<std::size_t> (continuationCount + 1));
        position += continuationCount + 1;
        return true;
    }

    bool readString (juce::String& text)
    {
        ++position; // the opening quote
        // Collected as bytes and converted once at the closing quote, so escapes and copied
        // sequences form one UTF-8 text.
        std::string bytes;
        for (;;)
        {
            if (atEnd ())
                return false;
            const auto byte = peek ();
            if (byte == '"')
            {
                ++position;
                text = juce::String::fromUTF8 (bytes.data (), static_cast<int> (bytes.size ()));
                return true;
            }
            // Raw control characters, line breaks included, must be written as escapes inside a
            // string.
            if (byte < 0x20)
                return false;
            if (byte == '\\')
            {
                ++position;
                if (!readEscape (bytes))
                    return false;
            }
            else if (byte < 0x80)
            {
                bytes += static_cast<char> (byte);
                ++position;
            }
            else if (!copyUtf8Sequence (bytes))
            {
                return false;
            }
        }
    }

    bool skipDigits ()
    {
        const auto* start = position;
        while (!atEnd () && *position >= '0' && *position <= '9')
            ++position;
        // False when there was no digit, which is how "1." and "1e" are refused.
        return position != start;
    }

    bool readNumber (juce::var& value)
    {
        const auto* start = position;
        consume ('-');
        if (atEnd () || *position < '0' || *position > '9')
            return false;
        // A leading zero stands alone: in "012" the number ends after the 0, and the caller then
        // refuses the 1.
        if (!consume ('0'))
            skipDigits ();
        // A fraction or exponent makes the number a double even when it is whole, so 1.0 and 1e2
        // do not become integers.
        bool integral = true;
        if (consume ('.'))
        {
            integral = false;
            if (!skipDigits ())
                return false;
        }
        if (!atEnd () && (*position == 'e' || *position == 'E'))
        {
            integral = false;
            ++position;
            if (!consume ('+'))
                consume ('-');
            if (!skipDigits ())
                return false;
        }
        // The length counts sign, point and exponent as well as the digits.
        if (static_cast<std::size_t> (position - start) > kMaxJsonNumberLength)
            return false;
        return integral ? readInteger (start, value) : readDouble (start, value);
    }

    bool readInteger (const char* start, juce::var& value) const
    {
        std::int64_t number = 0;
        const auto [last, status] = std::from_chars (start, position, number);
        // An integer out of range is refused rather than turned into a double; 9223372036854775808
        // is one too many.
        if (status != std::errc () || last != position)
            return false;
        // 2147483647 is stored as int and 2147483648 as int64, which type tests such as isInt
        // later tell apart.
        if (number >= std::numeric_limits<int>::min () && number <= std::numeric_limits<int>::max ())
            value = static_cast<int> (number);
        else
            value = static_cast<juce::int64> (number);
        return true;
    }

    bool readDouble (const char* start, juce::var& value) const
    {
        double number = 0.0;
        const auto [last, status] = std::from_chars (start, position, number);
        // A number such as 1e400, beyond the range of a double, is refused here.
        if (status != std::errc () || last != position || !std::isfinite (number))
            return false;
        value = number;
        return true;
    }
};
} // namespace

bool parseStrictJson (const char* text, std::size_t length, juce::var& value, int maxDepth)
{
    // Cleared first, so a failure leaves a void value and not what the caller had in it.
    value = juce::var ();
    if (text == nullptr)
        return false;
    juce::var parsed;
    if (!Reader (text, length, maxDepth).readDocument (parsed))
        return false;
    value = std::move (parsed);
    return true;
}

} // namespace quillbeat
