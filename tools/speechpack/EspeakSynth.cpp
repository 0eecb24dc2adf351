/*
 * Speaks a text by running the synthesiser as a child process that writes a WAV file, then decodes
 * that file into a buffer. The argument list goes straight to the program, so spaces or quotes in
 * a text need no escaping. Success takes both a zero exit status and a file that decodes;
 * otherwise the caller gets a message.
 */
#include "EspeakSynth.h"

#include "speech/SpeechClipDecoder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace quillbeat::speechpack
{
namespace
{
// Runs program with its argument list and no shell, its output streams on /dev/null; the exit status or -1.
int runProgram (const juce::StringArray& arguments)
{
    // All strings are stored before any pointer is taken, since a growing vector moves its strings
    // and would leave argv dangling.
    std::vector<std::string> storage;
    for (const auto& argument : arguments)
        storage.push_back (argument.toStdString ());
    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data ());
    // posix_spawnp finds the end of the list by this null pointer.
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The program is looked up on PATH, and a failure comes back as the return value, not in
    // errno.
    const auto spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data (), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
        return -1;

    int status = 0;
    // A signal can interrupt the wait, so EINTR tries again; giving up there would leave the child
    // unreaped.
    while (waitpid (pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A child killed by a signal has no exit status and counts as -1.
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}
} // namespace

std::optional<SynthResult> synthesise (const EspeakVoice& voice, const juce::String& text, const juce::File& wavFile,
                                       juce::String& error)
{
    // The texts come from the atom tables, never from outside; one starting with '-' would read as an option.
    if (text.isEmpty () || text.startsWithChar ('-'))
    {
        error = "refusing to speak \"" + text + "\"";
        return std::nullopt;
    }

    // Without this, a run that writes nothing could leave an earlier recording to be read as this
    // text.
    wavFile.deleteFile ();
    const juce::StringArray arguments{voice.program, "-z",
                                      "-v",          voice.voice,
                                      "-s",          juce::String (voice.wordsPerMinute),
                                      "-w",          wavFile.getFullPathName (),
                                      text};
    if (const auto status = runProgram (arguments); status != 0)
    {
        error = voice.program + " failed for \"" + text + "\" (status " + juce::String (status) + ")";
        return std::nullopt;
    }

    // Read as the product reads a pack's WAV clips, within the same limits.
    juce::MemoryBlock bytes;
    std::optional<DecodedClip> clip;
    // The size is checked before loading, so an oversized file is not read into memory; a missing
    // file fails in the load and leaves clip empty.
    if (wavFile.getSize () <= static_cast<juce::int64> (kMaxClipBytes) && wavFile.loadFileAsData (bytes))
    {
        const auto* begin = static_cast<const std::uint8_t*> (bytes.getData ());
        clip = decodeWavClip (std::vector<std::uint8_t> (begin, begin + bytes.getSize ()));
    }
    if (!clip)
    {
        error = "unreadable speech for \"" + text + "\"";
        return std::nullopt;
    }
    return SynthResult{clip->buffer, clip->sampleRate};
}

} // namespace quillbeat::speechpack
