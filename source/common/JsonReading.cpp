/*
 * Parses a JSON text into a juce::var and converts single values of it to C++ numbers and
 * booleans, reporting what does not fit as an empty optional. A text passes size, NUL, UTF-8 and
 * blank checks before the strict reader sees it, and the result must then be an object or array.
 * The converters branch on the type the var holds: strings go through leadingInteger or
 * leadingDouble, and doubles bound for integers go through truncated. jsonInt32 narrows the result
 * of jsonInt64, so both read a value alike.
 */
#include "common/JsonReading.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace quillbeat
{
namespace
{
// A power of two is exact as a double, while INT64_MAX is not and would round up to this same
// value.
constexpr double kInt64Limit = 9223372036854775808.0; // 2^63

bool isDigit (std::uint8_t c)
{
    return c >= '0' && c <= '9';
}

// The end of the number that starts at start, or nothing when it has too many integer or exponent digits,
// or a sign without a digit right after it (the framework's parser then reads whatever follows as digits).
std::optional<std::size_t> endOfSafeNumber (const std::uint8_t* text, std::size_t size, std::size_t start)
{
    auto i = start;
    if (i < size && (text[i] == '-' || text[i] == '+'))
        if (++i == size || !isDigit (text[i]))
            return std::nullopt;
    // Leading zeros count as digits too; an 18-digit run passes and a 19th digit refuses the text.
    // Fraction digits have no limit.
    int integerDigits = 0;
    for (; i < size && isDigit (text[i]); ++i)
        if (++integerDigits > kMaxJsonIntegerDigits)
            return std::nullopt;
    if (i < size && text[i] == '.')
        for (++i; i < size && isDigit (text[i]); ++i)
        {
        }
    if (i < size && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        if (i < size && (text[i] == '-' || text[i] == '+'))
            ++i;
        int exponentDigits = 0;
        for (; i < size && isDigit (text[i]); ++i)
            if (++exponentDigits > kMaxJsonExponentDigits)
                return std::nullopt;
    }
    return i;
}

// The leading "[white space][-]digits" of a text as the framework's integer conversion reads it, or
// nothing when it does not fit 64 bits.
std::optional<std::int64_t> leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer ().findEndOfWhitespace ();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const auto digit = static_cast<std::int64_t> (*p - '0');
        // Digits of a negative number are subtracted as they come, so "-9223372036854775808" fits
        // although its positive counterpart would overflow.
        if (__builtin_mul_overflow (value, 10, &value) ||
            __builtin_add_overflow (value, negative ? -digit : digit, &value))
            return std::nullopt;
    }
    // Without any leading digit this is still 0, and "3.9" gives 3.
    return value;
}

// The leading number of a text as the framework's double conversion reads it, once it is known to be one
// the conversion reads safely.
std::optional<double> leadingDouble (const juce::String& text)
{
    const auto trimmed = text.trimStart ();
    const auto* utf8 = reinterpret_cast<const std::uint8_t*> (trimmed.toRawUTF8 ());
    const auto size = std::strlen (trimmed.toRawUTF8 ());
    // Text such as "-" or "-.5" counts as 0 here, since endOfSafeNumber would refuse it instead.
    if (size > 0 && (utf8[0] == '-' || utf8[0] == '+') && (size == 1 || !isDigit (utf8[1])))
        return 0.0;
    const auto end = endOfSafeNumber (utf8, size, 0);
    if (!end)
        return std::nullopt;
    // The accepted part is plain ASCII, so its byte count is also the character count that
    // substring expects; "12.5 ms" is cut to "12.5".
    const auto value = trimmed.substring (0, static_cast<int> (*end)).getDoubleValue ();
    if (!std::isfinite (value))
        return std::nullopt;
    return value;
}

// Empty or only the white space JSON allows between values.
bool isBlank (const std::uint8_t* text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r')
            return false;
    return true;
}

std::optional<std::int64_t> truncated (double value)
{
    if (!std::isfinite (value))
        return std::nullopt;
    const auto whole = std::trunc (value);
    // The lower bound is inclusive and the upper is not: -2^63 fits, 2^63 does not. Casting a
    // value outside the range would be undefined.
    if (whole < -kInt64Limit || whole >= kInt64Limit)
        return std::nullopt;
    return static_cast<std::int64_t> (whole);
}
} // namespace

std::optional<juce::var> parseJsonText (const void* data, std::size_t size, int maxDepth, juce::String* why)
{
    const auto refuse = [why] (const juce::String& reason) -> std::optional<juce::var>
    {
        if (why != nullptr)
            *why = reason;
        return std::nullopt;
    };
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    // The strict reader hands string lengths to juce::String as int, so the text must not be
    // longer than an int can count.
    if (size > static_cast<std::size_t> (INT_MAX))
        return refuse ("the text is too long");
    if (size > 0 && std::memchr (bytes, 0, size) != nullptr)
        return refuse ("the text holds a NUL byte");
    if (!isWellFormedUtf8 (bytes, size))
        return refuse ("the text is not UTF-8");
    // This is a filled optional holding a void var, so a caller can tell blank text from refused
    // text.
    if (isBlank (bytes, size))
        return juce::var ();
    juce::var parsed;
    if (!parseStrictJson (static_cast<const char*> (data), size, parsed, maxDepth))
        return refuse ("the text is not JSON, nests too deep or holds a number out of range");
    // The strict reader also accepts a bare value such as 42 or null at the top level.
    if (!parsed.isObject () && !parsed.isArray ())
        return refuse ("the text is not a JSON object or array");
    return parsed;
}

std::optional<juce::var> parseJsonText (const juce::String& text, juce::String* why)
{
    return parseJsonText (text.toRawUTF8 (), text.getNumBytesAsUTF8 (), kMaxJsonDepth, why);
}

std::optional<double> jsonDouble (const juce::var& value)
{
    // An int64 beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    if (value.isInt () || value.isInt64 () || value.isBool ())
        return static_cast<double> (value);
    if (value.isDouble ())
    {
        const auto number = static_cast<double> (value);
        return std::isfinite (number) ? std::optional<double> (number) : std::nullopt;
    }
    if (value.isString ())
        return leadingDouble (value.toString ());
    return 0.0;
}

std::optional<std::int64_t> jsonInt64 (const juce::var& value)
{
    if (value.isInt () || value.isInt64 () || value.isBool ())
        return static_cast<juce::int64> (value);
    if (value.isDouble ())
        return truncated (static_cast<double> (value));
    // The string is read up to its first non-digit, so "1e3" gives 1 here but 1000 in jsonDouble.
    if (value.isString ())
        return leadingInteger (value.toString ());
    return 0;
}

std::optional<std::int32_t> jsonInt32 (const juce::var& value)
{
    const auto number = jsonInt64 (value);
    // 2147483648 yields nothing rather than wrapping round to a negative number.
    if (!number || *number < INT32_MIN || *number > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t> (*number);
}

bool jsonBool (const juce::var& value)
{
    if (!value.isString ())
        return static_cast<bool> (value);
    const auto text = value.toString ();
    // A number too large for 64 bits counts as true because it is not zero. Text without leading
    // digits gives 0 and is decided by the words, so "no" is false; "0.5" is false as well, since
    // reading stops at the point.
    const auto number = leadingInteger (text);
    return !number.has_value () || *number != 0 || text.trim ().equalsIgnoreCase ("true") ||
           text.trim ().equalsIgnoreCase ("yes");
}

} // namespace quillbeat
