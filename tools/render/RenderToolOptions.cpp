#include "RenderToolOptions.h"

#include <cmath>

namespace quillbeat
{
namespace
{
juce::File fileArgument (const juce::String& text)
{
    return juce::File::getCurrentWorkingDirectory ().getChildFile (text);
}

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
        options.sampleRate = value.getDoubleValue ();
        return value.containsOnly ("0123456789.") && std::isfinite (options.sampleRate) && options.sampleRate > 0.0;
    }
    else if (name == "--voice")
        return parseChoice (value, "male", "female", options.voice);
    else if (name == "--language")
    {
        if (!parseChoice (value, "zh", "en", choice))
            return false;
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
        options.rateStep = value.getIntValue ();
        return value.containsOnly ("-0123456789") && value.isNotEmpty () && options.rateStep >= -1 &&
               options.rateStep <= 5;
    }
    else
        return false;
    return true;
}
} // namespace

std::optional<RenderToolOptions> parseRenderToolOptions (const juce::StringArray& args, juce::String& error)
{
    RenderToolOptions options;
    for (int i = 0; i < args.size (); ++i)
    {
        const auto& name = args[i];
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
        const auto& value = args[++i];
        if (!applyOption (options, name, value))
        {
            error = "invalid option: " + name + " " + value;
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
