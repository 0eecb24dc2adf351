/*
 * Brings cue audio to the recogniser's rate, has an external script recognise it, and scores the
 * answers. Samples pass through resampleForRecogniser first; recogniseCues then writes one raw
 * file per cue with a grammar and a listing, runs the script and reads back one line per cue.
 * englishCueGrammar and englishCueWords take digit words from the same functions, so the expected
 * words of a bar number can be matched by the grammar. wordErrors compares expected with heard.
 * The folder belongs to the caller, and its files are left in place.
 */
#include "support/CueRecognition.h"

#include "timeline/CueTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillbeat::testing
{
namespace
{
// Below 8 kHz, half of kRecogniserRate, so the filter is already falling where folding would
// start.
constexpr double kCutoffHz = 7200.0;
constexpr double kZeroCrossings = 12.0; // each side of the sinc
constexpr double kPadSeconds = 0.25;    // silence around each cue, as between cues of a track
constexpr int kLargestMeterNumber = 16;
// Ten minutes, counted from the moment the script closes its message pipe.
constexpr int kRecogniserTimeoutMs = 600'000;

// Weighs the kernel 1 at its centre and 0 at both ends (0.42 - 0.5 + 0.08), so cutting the sinc
// off there leaves no step.
double blackman (double x) // x in -1..1
{
    return 0.42 + 0.5 * std::cos (juce::MathConstants<double>::pi * x) +
           0.08 * std::cos (2.0 * juce::MathConstants<double>::pi * x);
}

double sinc (double x)
{
    // The quotient is 0/0 at zero, where its limit is 1.
    return std::abs (x) < 1.0e-12
               ? 1.0
               : std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
}

juce::String alternatives (const juce::StringArray& words)
{
    // Two digits or numbers may share a word, which should be offered once. Case counts as a
    // difference.
    juce::StringArray unique (words);
    unique.removeDuplicates (false);
    return unique.joinIntoString (" | ");
}

bool writeRaw (const std::vector<float>& cue, const juce::File& file)
{
    // 0.25 s at 16 kHz is 4000 zero samples at each end.
    const auto pad = static_cast<size_t> (kPadSeconds * kRecogniserRate);
    std::vector<std::int16_t> samples (pad, 0);
    // Clamping comes first because a sample beyond full scale would not fit 16 bits: 1.5 becomes
    // 32767, and -1.0 becomes -32767.
    for (const auto x : cue)
        samples.push_back (static_cast<std::int16_t> (std::lround (std::clamp (x, -1.0f, 1.0f) * 32767.0f)));
    samples.insert (samples.end (), pad, 0);
    return file.replaceWithData (samples.data (), samples.size () * sizeof (std::int16_t));
}

juce::File recogniserScript ()
{
    return juce::File (QUILLBEAT_SOURCE_DIR).getChildFile ("tests/support/recognise_cues.py");
}
} // namespace

// Evaluates the filter afresh at each output position, so the two rates need no whole ratio. Input
// beyond either end counts as silence. Without samples or a positive rate the result is empty.
std::vector<float> resampleForRecogniser (const float* samples, int count, double rate)
{
    if (count <= 0 || rate <= 0.0)
        return {};
    const auto step = rate / kRecogniserRate;
    const auto cutoff = kCutoffHz / rate; // cycles per input sample
    // Kernel half-width in input samples: at 48 kHz the cutoff is 0.15 and this is 40, so up to 81
    // inputs make one output.
    const auto half = kZeroCrossings / (2.0 * cutoff);
    // The last output lies at or before the last input: 10 samples at 48 kHz give step 3 and floor
    // (9 / 3) + 1 = 4 outputs, centred on 0, 3, 6 and 9.
    const auto outputs = static_cast<int> (std::floor ((count - 1) / step)) + 1;
    std::vector<float> out (static_cast<size_t> (outputs));
    for (int j = 0; j < outputs; ++j)
    {
        const auto centre = j * step;
        const auto first = std::max (0, static_cast<int> (std::ceil (centre - half)));
        const auto last = std::min (count - 1, static_cast<int> (std::floor (centre + half)));
        double sum = 0.0;
        for (int i = first; i <= last; ++i)
        {
            const auto t = i - centre;
            // The factor 2 * cutoff makes the weights add up to about 1, which keeps the level of
            // what passes.
            sum += static_cast<double> (samples[i]) * 2.0 * cutoff * sinc (2.0 * cutoff * t) * blackman (t / half);
        }
        out[static_cast<size_t> (j)] = static_cast<float> (sum);
    }
    return out;
}

juce::String englishCueGrammar (BarReadingMode reading)
{
    juce::StringArray digits, numbers;
    for (auto d = '0'; d <= '9'; ++d)
        digits.add (reading == BarReadingMode::military ? englishRadioDigitWord (d) : englishPlainDigitWord (d));
    // Covers upper and lower meter numbers alike; a meter with a number above 16 cannot be
    // matched.
    for (int n = 1; n <= kLargestMeterNumber; ++n)
        numbers.add (englishCardinal (n));
    // The nested brackets make each further digit depend on the one before, so one to four match
    // and a five-digit bar does not.
    return "#JSGF V1.0;\ngrammar cues;\n"
           "public <cue> = <bar> | <meter> | <tempo>;\n"
           "<bar> = <digit> [<digit> [<digit> [<digit>]]];\n"
           "<digit> = " +
           alternatives (digits) +
           ";\n"
           "<meter> = <number> <number> time;\n"
           "<number> = " +
           alternatives (numbers) +
           ";\n"
           "<tempo> = fast | slow;\n";
}

juce::StringArray englishCueWords (CueKind kind, int bar, const juce::String& text, BarReadingMode reading)
{
    if (kind != CueKind::Bar)
        return juce::StringArray::fromTokens (text, " ", "");
    juce::StringArray words;
    // Goes through the decimal text of the number, so bar 105 gives three words, the zero
    // included.
    for (const auto digit : juce::String (bar))
        words.add (reading == BarReadingMode::military ? englishRadioDigitWord (digit) : englishPlainDigitWord (digit));
    return words;
}

// Position alone ties a cue to its answer: raw file i, line i of the listing and line i of the
// answers belong together. The call blocks until the script has ended.
std::optional<std::vector<juce::StringArray>> recogniseCues (const std::vector<std::vector<float>>& cues,
                                                             const juce::String& grammar, const juce::File& folder,
                                                             juce::String& error)
{
    folder.createDirectory ();
    const auto grammarFile = folder.getChildFile ("cues.jsgf");
    const auto listing = folder.getChildFile ("cues.txt");
    const auto heardFile = folder.getChildFile ("heard.txt");
    juce::StringArray names;
    for (size_t i = 0; i < cues.size (); ++i)
    {
        const auto raw = folder.getChildFile ("cue-" + juce::String (static_cast<int> (i)) + ".raw");
        if (!writeRaw (cues[i], raw))
        {
            error = "cannot write " + raw.getFullPathName ();
            return std::nullopt;
        }
        names.add (raw.getFullPathName ());
    }
    if (!grammarFile.replaceWithText (grammar) || !listing.replaceWithText (names.joinIntoString ("\n") + "\n"))
    {
        error = "cannot write the recogniser's input in " + folder.getFullPathName ();
        return std::nullopt;
    }

    juce::ChildProcess recogniser;
    const juce::StringArray command{recogniserScript ().getFullPathName (), grammarFile.getFullPathName (),
                                    listing.getFullPathName (), heardFile.getFullPathName ()};
    // The answers come back through heardFile, so the captured stream is needed only for the
    // failure message.
    if (!recogniser.start (command, juce::ChildProcess::wantStdErr))
    {
        error = "cannot start " + command[0];
        return std::nullopt;
    }
    // Reading to the end before waiting keeps the script from stalling on a full pipe.
    const auto messages = recogniser.readAllProcessOutput ();
    if (!recogniser.waitForProcessToFinish (kRecogniserTimeoutMs) || recogniser.getExitCode () != 0)
    {
        error = "the recogniser failed: " + messages;
        return std::nullopt;
    }

    juce::StringArray lines;
    heardFile.readLines (lines);
    lines.removeEmptyStrings ();
    // Blank lines are already gone, so a cue in which nothing was heard still needs a line with
    // some text. Equal counts also keep the indexing below in range.
    if (lines.size () != static_cast<int> (cues.size ()))
    {
        error = "the recogniser answered " + juce::String (lines.size ()) + " of " +
                juce::String (static_cast<int> (cues.size ())) + " cues";
        return std::nullopt;
    }
    std::vector<juce::StringArray> heard;
    // The words follow the first "> " of a line; a line without that mark gives an empty list.
    for (size_t i = 0; i < cues.size (); ++i)
        heard.push_back (juce::StringArray::fromTokens (
            lines[static_cast<int> (i)].fromFirstOccurrenceOf ("> ", false, false), " ", ""));
    return heard;
}

// Edit distance over words in a single row: after pass i, row[j] is the cost of turning the first
// i expected words into the first j heard. For "one two" heard as "one three two" the row goes 0 1
// 2 3, then 1 0 1 2, then 2 1 1 1, so the result is 1.
int wordErrors (const juce::StringArray& expected, const juce::StringArray& heard)
{
    std::vector<int> row (static_cast<size_t> (heard.size ()) + 1);
    for (size_t j = 0; j < row.size (); ++j)
        row[j] = static_cast<int> (j);
    for (int i = 1; i <= expected.size (); ++i)
    {
        // Keeps the previous row's value to the left, which the loop overwrites before the next
        // column needs it.
        auto diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= heard.size (); ++j)
        {
            const auto above = row[static_cast<size_t> (j)];
            const auto substitution = diagonal + (expected[i - 1] == heard[j - 1] ? 0 : 1);
            row[static_cast<size_t> (j)] = std::min ({above + 1, row[static_cast<size_t> (j) - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return row.back ();
}
} // namespace quillbeat::testing
