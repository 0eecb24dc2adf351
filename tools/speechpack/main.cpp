// quillbeat_speechpack: makes speech.pak with both built-in voices from synthesised speech.
// Usage: quillbeat_speechpack --output <speech.pak> [--espeak <program>] [--flite <program>]
//        [--text2wave <program>] [--jobs <n>] [--last-bar <n>] [--max-numerator <n>] [--max-denominator <n>]
#include "PackBuilder.h"

#include <iostream>
#include <thread>

namespace
{
// Returns exit status 2 for a bad command line, which tells it apart from the 1 of a failed build.
int usage ()
{
    std::cerr << "usage: quillbeat_speechpack --output <speech.pak> [--espeak <program>] [--flite <program>]"
                 " [--text2wave <program>] [--jobs <n>] [--last-bar <n>] [--max-numerator <n>]"
                 " [--max-denominator <n>]\n";
    return 2;
}

// Takes plain digits only, so signs and spaces are refused, and six digits at most, so 999999 is
// the largest value and cannot overflow an int. A zero is stored in value before it is refused, so
// value is meaningful only on true.
bool readCount (const juce::String& text, int& value)
{
    if (text.isEmpty () || !text.containsOnly ("0123456789") || text.length () > 6)
        return false;
    value = text.getIntValue ();
    return value >= 1;
}
} // namespace

int main (int argc, char** argv)
{
    using namespace quillbeat::speechpack;
    BuildOptions options;
    // hardware_concurrency may return 0 when the count is unknown; at least one job is kept.
    options.jobs = static_cast<int> (std::max (1u, std::thread::hardware_concurrency ()));

    // Options come in pairs of name and value, and a repeated option overrides the earlier one. A
    // name left without a value ends the loop and is caught by the parity test below.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String name (argv[i]);
        const auto value = juce::String::fromUTF8 (argv[i + 1]);
        auto ok = true;
        if (name == "--output")
            options.output = juce::File::getCurrentWorkingDirectory ().getChildFile (value);
        else if (name == "--espeak")
            options.programs.espeak = value;
        else if (name == "--flite")
            options.programs.flite = value;
        else if (name == "--text2wave")
            options.programs.text2wave = value;
        else if (name == "--jobs")
            ok = readCount (value, options.jobs);
        else if (name == "--last-bar")
            ok = readCount (value, options.ranges.lastBar);
        else if (name == "--max-numerator")
            ok = readCount (value, options.ranges.maxMeterNumerator);
        else if (name == "--max-denominator")
            ok = readCount (value, options.ranges.maxMeterDenominator);
        else
            ok = false;
        if (!ok)
            return usage ();
    }
    // argc counts the program itself, so complete pairs make it odd; "--output" alone gives 2 and
    // is refused.
    if (argc % 2 == 0 || options.output == juce::File ())
        return usage ();

    BuildSummary summary;
    juce::String error;
    if (!buildSpeechPack (options, summary, error))
    {
        std::cerr << "quillbeat_speechpack: " << error.toStdString () << "\n";
        return 1;
    }
    std::cout << "speech pack: " << summary.atomCount << " atoms, " << summary.clipCount << " clips per voice, "
              << summary.fileBytes << " bytes -> " << options.output.getFullPathName ().toStdString () << "\n";
    return 0;
}
