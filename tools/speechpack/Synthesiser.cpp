#include "Synthesiser.h"

#include "speech/SpeechClipDecoder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace quillbeat::speechpack
{
namespace
{
constexpr int kEspeakWordsPerMinute = 175; // espeak-ng's own pace

// Runs program with its argument list and no shell, its output streams on /dev/null; the exit status or -1.
int runProgram (const juce::StringArray& arguments)
{
    std::vector<std::string> storage;
    for (const auto& argument : arguments)
        storage.push_back (argument.toStdString ());
    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data ());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data (), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
        return -1;

    int status = 0;
    while (waitpid (pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

// Fixed decimals, so that the same voice always gives the same argument.
juce::String decimal (double value)
{
    return juce::String (value, 4);
}

juce::StringArray espeakArguments (const juce::String& program, const SynthVoice& voice, const juce::String& text,
                                   const juce::File& wav)
{
    const auto wordsPerMinute = juce::String (juce::roundToInt (kEspeakWordsPerMinute * voice.pace));
    return {program, "-z", "-v", voice.voice, "-s", wordsPerMinute, "-w", wav.getFullPathName (), text};
}

juce::StringArray fliteArguments (const juce::String& program, const SynthVoice& voice, const juce::String& text,
                                  const juce::File& wav)
{
    return {program, "-voice", voice.voice,           "--setf", "duration_stretch=" + decimal (1.0 / voice.pace), "-t",
            text,    "-o",     wav.getFullPathName ()};
}

// Festival is driven by Scheme: the voice and pace come from our own table, never from outside, and the
// text goes through a file so that it is only ever read as text.
juce::StringArray festivalArguments (const juce::String& program, const SynthVoice& voice, const juce::File& textFile,
                                     const juce::File& wav)
{
    // HTS voices time their speech in the HTS engine, whose rate option replaces Festival's duration stretch.
    const auto pace =
        voice.voice.endsWith ("_hts")
            ? "(set! hts_engine_params (append hts_engine_params '((\"-r\" " + decimal (voice.pace) + "))))"
            : "(Parameter.set 'Duration_Stretch " + decimal (1.0 / voice.pace) + ")";
    juce::StringArray arguments{program, "-eval", "(voice_" + voice.voice + ")", "-eval", pace};
    // Entries go into the lexicon the voice has just selected.
    for (const auto& entry : voice.pronunciations)
        arguments.addArray ({"-eval", "(lex.add.entry '(\"" + entry.word + "\" nil (" + entry.syllables + ")))"});
    arguments.addArray ({"-o", wav.getFullPathName (), textFile.getFullPathName ()});
    return arguments;
}

bool isPlainVoiceName (const juce::String& name)
{
    return name.isNotEmpty () && name.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789_-+") &&
           !name.startsWithChar ('-');
}

// A pronunciation reaches Festival as Scheme: a plain word and syllables of phones, stresses, spaces and
// balanced brackets, nothing that could end the expression it is put in.
bool isPlainPronunciation (const Pronunciation& entry)
{
    int depth = 0;
    for (const auto c : entry.syllables)
    {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (depth < 0)
            return false;
    }
    return entry.word.isNotEmpty () && entry.word.containsOnly ("abcdefghijklmnopqrstuvwxyz") && depth == 0 &&
           entry.syllables.startsWithChar ('(') && entry.syllables.containsOnly ("abcdefghijklmnopqrstuvwxyz012 ()");
}

bool isPlainVoice (const SynthVoice& voice)
{
    if (!isPlainVoiceName (voice.voice) || !(voice.pace > 0.0))
        return false;
    if (!voice.pronunciations.empty () && voice.engine != SynthEngine::festival)
        return false;
    return std::all_of (voice.pronunciations.begin (), voice.pronunciations.end (), isPlainPronunciation);
}

std::optional<SynthResult> readSpeech (const juce::File& wavFile)
{
    // Read as the product reads a pack's WAV clips, within the same limits.
    juce::MemoryBlock bytes;
    std::optional<DecodedClip> clip;
    if (wavFile.getSize () <= static_cast<juce::int64> (kMaxClipBytes) && wavFile.loadFileAsData (bytes))
    {
        const auto* begin = static_cast<const std::uint8_t*> (bytes.getData ());
        clip = decodeWavClip (std::vector<std::uint8_t> (begin, begin + bytes.getSize ()));
    }
    if (!clip)
        return std::nullopt;
    return SynthResult{std::move (clip->buffer), clip->sampleRate};
}
} // namespace

std::optional<SynthResult> synthesise (const SynthPrograms& programs, const SynthVoice& voice, const juce::String& text,
                                       const juce::File& workFile, juce::String& error)
{
    // The texts come from the atom tables, never from outside; one starting with '-' would read as an option.
    if (text.isEmpty () || text.startsWithChar ('-') || !isPlainVoice (voice))
    {
        error = "refusing to speak \"" + text + "\" with voice \"" + voice.voice + "\"";
        return std::nullopt;
    }

    const auto wav = workFile.withFileExtension ("wav");
    const auto textFile = workFile.withFileExtension ("txt");
    wav.deleteFile ();
    juce::StringArray arguments;
    switch (voice.engine)
    {
    case SynthEngine::espeak:
        arguments = espeakArguments (programs.espeak, voice, text, wav);
        break;
    case SynthEngine::flite:
        arguments = fliteArguments (programs.flite, voice, text, wav);
        break;
    case SynthEngine::festival:
        if (!textFile.replaceWithText (text + "\n", false, false, "\n"))
        {
            error = "cannot write " + textFile.getFullPathName ();
            return std::nullopt;
        }
        arguments = festivalArguments (programs.text2wave, voice, textFile, wav);
        break;
    }

    const auto status = runProgram (arguments);
    auto speech = status == 0 ? readSpeech (wav) : std::nullopt;
    wav.deleteFile ();
    textFile.deleteFile ();
    if (status != 0)
        error = arguments[0] + " failed for \"" + text + "\" (status " + juce::String (status) + ")";
    else if (!speech)
        error = "unreadable speech for \"" + text + "\"";
    return speech;
}

} // namespace quillbeat::speechpack
