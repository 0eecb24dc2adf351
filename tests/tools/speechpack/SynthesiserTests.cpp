// The pack builder's synthesiser runs: Festival's HTS voice with pronunciations of our own, and what is
// refused before any program starts.
#include "PackVoices.h"
#include "Synthesiser.h"

#include <gtest/gtest.h>

namespace quillbeat::speechpack
{
namespace
{
juce::File workFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("synth-" + name);
}

SynthVoice festivalVoice (std::vector<Pronunciation> pronunciations)
{
    return {SynthEngine::festival, "cmu_us_slt_arctic_hts", 1.0, std::move (pronunciations), 0.0};
}

double spokenSeconds (const SynthVoice& voice, const juce::String& text)
{
    juce::String error;
    const auto spoken = synthesise ({}, voice, text, workFile (text), error);
    EXPECT_TRUE (spoken.has_value ()) << error;
    return spoken ? spoken->clip.getNumSamples () / spoken->sampleRate : 0.0;
}
} // namespace

TEST (Synthesiser, FestivalSaysAWordAsItsPronunciationHasIt)
{
    // A held "th" is two phones: the word grows by about one phone's length.
    const auto plain = spokenSeconds (festivalVoice ({}), "three");
    const auto held = spokenSeconds (festivalVoice ({{"three", "((th th r iy) 1)"}}), "three");
    EXPECT_GT (held, plain + 0.03);
    EXPECT_LT (held, plain + 0.3);
}

TEST (Synthesiser, TheFemaleEnglishVoiceHoldsItsFricatives)
{
    const auto& female = packVoices ()[1].english;
    EXPECT_EQ (female.engine, SynthEngine::festival);
    EXPECT_GT (female.weakSoundLiftDb, 0.0);
    auto plain = female;
    plain.pronunciations.clear ();
    for (const auto* word : {"three", "five", "fife"})
        EXPECT_GT (spokenSeconds (female, word), spokenSeconds (plain, word) + 0.03) << word;
}

TEST (Synthesiser, RefusesPronunciationsThatAreNotPlainSyllables)
{
    const Pronunciation unsafe[] = {
        {"three", "((th r iy) 1))) (system \"true\") ((("}, // closes the expression it is put in
        {"three", "((th r iy) 1"},                          // unbalanced
        {"thr\"ee", "((th r iy) 1)"},                       // a quote in the word
        {"", "((th r iy) 1)"},                              // no word
        {"three", "th r iy"},                               // not a syllable list
    };
    for (const auto& entry : unsafe)
    {
        juce::String error;
        EXPECT_FALSE (synthesise ({}, festivalVoice ({entry}), "three", workFile ("unsafe"), error).has_value ())
            << entry.word << " " << entry.syllables;
        EXPECT_TRUE (error.startsWith ("refusing")) << error;
    }

    // Only Festival takes pronunciations.
    juce::String error;
    const SynthVoice flite{SynthEngine::flite, "rms", 1.0, {{"three", "((th r iy) 1)"}}, 0.0};
    EXPECT_FALSE (synthesise ({}, flite, "three", workFile ("flite"), error).has_value ());
}

} // namespace quillbeat::speechpack
