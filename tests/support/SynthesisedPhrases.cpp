/*
 * Speaks each phrase's expected words with the synthesiser and has the clips recognised, bypassing
 * the rendered track. speakPhrases shares the phrases among threads and resamples each clip;
 * hearSpokenDirectly then passes them all to recogniseCues and writes the answers back by
 * position. The temporary folder is removed on success and on reported failure alike.
 */
#include "support/SynthesisedPhrases.h"

#include "PackVoices.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace quillbeat::testing
{
namespace
{
// Each phrase spoken into its own clip, a few synthesisers at a time; empty, or what failed.
juce::String speakPhrases (const speechpack::SynthVoice& synthVoice, const std::vector<HeardCue>& phrases,
                           const juce::File& folder, std::vector<std::vector<float>>& audio)
{
    // Sized before the threads start, so each can write its own elements without a lock.
    audio.assign (phrases.size (), {});
    std::atomic<size_t> next{0};
    std::mutex errorLock;
    juce::String error;
    auto speak = [&]
    {
        // The atomic increment hands each index to one thread only.
        for (auto i = next++; i < phrases.size (); i = next++)
        {
            juce::String message;
            const auto spoken =
                speechpack::synthesise ({}, synthVoice, phrases[i].expected.joinIntoString (" "),
                                        folder.getChildFile ("phrase-" + juce::String (static_cast<int> (i))), message);
            if (!spoken)
            {
                const std::scoped_lock lock (errorLock);
                error = message;
                // Moves the counter to the end, so the other threads stop after the phrase they
                // are on.
                next = phrases.size ();
                return;
            }
            audio[i] = resampleForRecogniser (spoken->clip.getReadPointer (0), spoken->clip.getNumSamples (),
                                              spoken->sampleRate);
        }
    };
    std::vector<std::thread> threads;
    // Half the hardware threads, but at least one, since hardware_concurrency may return 0.
    for (unsigned t = 0; t < std::max (1u, std::thread::hardware_concurrency () / 2); ++t)
        threads.emplace_back (speak);
    for (auto& thread : threads)
        thread.join ();
    return error;
}
} // namespace

juce::String hearSpokenDirectly (const juce::String& voice, BarReadingMode reading, std::vector<HeardCue>& phrases)
{
    // A name other than "female" selects the first voice.
    const auto voiceIndex = voice == "female" ? size_t{1} : size_t{0};
    const auto& synthVoice = speechpack::packVoices ()[voiceIndex].english;
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("synth-phrases-" + voice + (reading == BarReadingMode::military ? "-military" : ""));
    folder.createDirectory ();
    std::vector<std::vector<float>> audio;
    auto error = speakPhrases (synthVoice, phrases, folder, audio);
    std::optional<std::vector<juce::StringArray>> heard;
    // If speaking failed, heard stays empty and the error is returned once the folder is gone.
    if (error.isEmpty ())
        heard = recogniseCues (audio, englishCueGrammar (reading), folder, error);
    folder.deleteRecursively ();
    if (!heard)
        return error;
    for (size_t i = 0; i < phrases.size (); ++i)
    {
        phrases[i].heard = (*heard)[i];
        phrases[i].stretchRatio = 1.0;
    }
    return {};
}

} // namespace quillbeat::testing
