/*
 * Turns the argument list into a RenderToolOptions value, or into a message that says why it was
 * refused. parseRenderToolOptions walks the list and pairs each name with the argument after it;
 * applyOption stores the pair through small parsers for files, numbers and two-way choices. The
 * parsers only report failure, and the wording of the error is put together in one place. Required
 * options are checked after the walk, so options may come in any order.
 */
#include "RenderToolOptions.h"

#include <cstdint>
#include <optional>

namespace quillbeat
{
namespace
{
juce::File fileArgument (const juce::String& text)
{
    // A relative path is taken from the working directory; an absolute one stands as it is.
    return juce::File::getCurrentWorkingDirectory ().getChildFile (text);
}

constexpr std::int64_t kMinSampleRate = 8'000;
constexpr std::int64_t kMaxSampleRate = 192'000;
constexpr int kMaxOptionDigits = 18; // what an int64 holds whatever the digits

// The whole text as a decimal integer in lowest..highest: an optional minus and digits, nothing else, and
// no overflow on the way ("--1", "1-1" and 4294967296 are no step).
std::optional<std::int64_t> wholeNumberIn (const juce::String& text, std::int64_t lowest, std::int64_t highest)
{
    auto p = text.getCharPointer ();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // Refuses an empty text and a lone minus, which would otherwise read as 0.
    if (p.isEmpty ())
        return std::nullopt;
    std::int64_t value = 0;
    for (int digits = 1; !p.isEmpty (); ++p, ++digits)
    {
        // The digit count is tested before the multiplication, so value stays below 10^18 and
        // cannot overflow. Leading zeros count as digits too.
        if (*p < '0' || *p > '9' || digits > kMaxOptionDigits)
            return std::nullopt;
        value = value * 10 + (*p - '0');
    }
    value = negative ? -value : value;
    if (value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// The position of the matching word is the result: 0 for first, 1 for second. The match is
// case-sensitive, and out keeps its old value on a refusal.
bool parseChoice (const juce::String& value, const char* first, const char* second, int& out)
{
    if (value == first)
        out = 0;
    else if (value == second)
        out = 1;
    else
        return false;
    return true;
}

// False stands for an unknown name as well as for a bad value; the caller reports both alike.
bool applyOption (RenderToolOptions& options, const juce::String& name, const juce::String& value)
{
    int choice = 0;
    if (name == "--midi")
        options.midiFile = fileArgument (value);
    else if (name == "--out")
        options.outputFile = fileArgument (value);
    else if (name == "--report")
        options.reportFile = fileArgument (value);
    else if (name == "--pack")
        options.packFile = fileArgument (value);
    else if (name == "--sample-rate")
    {
        // A whole rate: the WAV header holds no fraction, and the track must say the rate it was made at.
        const auto rate = wholeNumberIn (value, kMinSampleRate, kMaxSampleRate);
        if (!rate)
            return false;
        options.sampleRate = static_cast<double> (*rate);
    }
    else if (name == "--voice")
        return parseChoice (value, "male", "female", options.voice);
    else if (name == "--language")
    {
        if (!parseChoice (value, "zh", "en", choice))
            return false;
        // The position is cast straight to the enum, so the words above must stay in the order of
        // its enumerators. The same holds for the reading mode below.
        options.language = static_cast<AnnouncementLanguage> (choice);
    }
    else if (name == "--reading")
    {
        if (!parseChoice (value, "concise", "military", choice))
            return false;
        options.readingMode = static_cast<BarReadingMode> (choice);
    }
    else if (name == "--rate-step")
    {
        const auto step = wholeNumberIn (value, -1, 5);
        if (!step)
            return false;
        options.rateStep = static_cast<int> (*step);
    }
    else
        return false;
    return true;
}
// What a numeric option takes, said after its refusal.
juce::String expectedValue (const juce::String& name)
{
    if (name == "--sample-rate")
        return " (a whole number of hertz, " + juce::String (kMinSampleRate) + " to " + juce::String (kMaxSampleRate) +
               ")";
    if (name == "--rate-step")
        return " (a whole number, -1 to 5)";
    return {};
}
} // namespace

std::optional<RenderToolOptions> parseRenderToolOptions (const juce::StringArray& args, juce::String& error)
{
    RenderToolOptions options;
    // Looked for before anything is parsed, so help wins over errors elsewhere in the list and
    // needs no other option.
    if (args.contains ("--help"))
    {
        options.helpWanted = true;
        return options;
    }
    for (int i = 0; i < args.size (); ++i)
    {
        const auto& name = args[i];
        // The one option without a value; tested before the check for a following argument, so it
        // may stand last.
        if (name == "--cardinal")
        {
            options.cardinal = true;
            continue;
        }
        if (i + 1 >= args.size ())
        {
            error = "missing value for " + name;
            return std::nullopt;
        }
        // Takes the next argument whatever it looks like: "--out --cardinal" names a file called
        // --cardinal. When an option is repeated, the last value stays.
        const auto& value = args[++i];
        if (!applyOption (options, name, value))
        {
            // For example "invalid option: --rate-step 9 (a whole number, -1 to 5)".
            error = "invalid option: " + name + " " + value + expectedValue (name);
            return std::nullopt;
        }
    }
    if (options.midiFile == juce::File () || options.outputFile == juce::File ())
    {
        error = "--midi and --out are required";
        return std::nullopt;
    }
    return options;
}
} // namespace quillbeat
