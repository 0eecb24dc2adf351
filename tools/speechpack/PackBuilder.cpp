/*
 * Builds a speech pack from a list of atom ids. The ids are first reduced to a script of distinct
 * recordings, which then drives everything else: the manifest, the clips of each voice and the
 * final check. Worker threads synthesise, shape and encode the clips of one voice at a time, using
 * scratch files beside the output. The finished bytes go to a partial file, and only after that
 * file has been opened and read back does it take the output's place.
 */
#include "PackBuilder.h"

#include "AtomWords.h"
#include "OggOpusWriter.h"
#include "PackClip.h"
#include "PackVoices.h"
#include "PackWriter.h"
#include "Synthesiser.h"

#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechPackReader.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace quillbeat::speechpack
{
namespace
{
// The recording's index is added to this, so the streams within one voice have different serials
// and a rebuild of the same script repeats them.
constexpr std::uint32_t kSerialBase = 0x51420000u;

struct Recording
{
    AtomWords words;
    std::string fileName;
};

// The atoms and the distinct recordings they share: atoms that say the same words use one clip.
struct Script
{
    // The index points into recordings, and several atoms may hold the same one.
    std::vector<std::pair<juce::String, std::size_t>> atoms; // id, recording index
    std::vector<Recording> recordings;
};

// Fills script in the order of ids and stops at the first id without words, since a pack must be
// able to voice them all.
bool makeScript (const AtomIdList& ids, Script& script, juce::String& error)
{
    std::map<std::pair<bool, juce::String>, std::size_t> byWords;
    for (const auto& id : ids)
    {
        const auto words = wordsForAtom (id);
        if (!words)
        {
            error = "no words for atom id " + id;
            return false;
        }
        // The language is part of the key, so the same text in English and in Chinese stays two
        // recordings.
        const auto key = std::make_pair (words->english, words->text);
        auto found = byWords.find (key);
        if (found == byWords.end ())
        {
            // The number is the recording's index across both languages: if the first recording is
            // English and the second Chinese, they are en-0000.opus and zh-0001.opus.
            const auto index = script.recordings.size ();
            const auto name = (words->english ? "en-" : "zh-") + juce::String (index).paddedLeft ('0', 4) + ".opus";
            script.recordings.push_back ({*words, name.toStdString ()});
            found = byWords.emplace (key, index).first;
        }
        script.atoms.emplace_back (id, found->second);
    }
    return true;
}

// Records one voice's clips with several synthesiser processes at once.
bool recordVoice (const BuildOptions& options, const PackVoice& packVoice, const Script& script,
                  const juce::File& workFolder, std::vector<PackEntry>& entries, juce::String& error)
{
    // Sized before the threads start: each worker then writes only the slots it has claimed, so
    // entries needs no lock and keeps the order of the recordings.
    entries.assign (script.recordings.size (), {});
    std::atomic<std::size_t> next{0};
    std::mutex errorLock;
    juce::String firstError;

    auto worker = [&]
    {
        // The atomic increment hands each index to one worker, and faster workers simply take more
        // of them.
        for (auto i = next++; i < script.recordings.size (); i = next++)
        {
            const auto& recording = script.recordings[i];
            const auto& voice = recording.words.english ? packVoice.english : packVoice.chinese;
            juce::String message;
            // Voice and index together make the name unique, so parallel synthesisers do not write
            // to the same file.
            const auto work = workFolder.getChildFile (juce::String (packVoice.voice) + "-" + juce::String (i));
            auto spoken = synthesise (options.programs, voice, recording.words.text, work, message);
            auto shaped =
                spoken ? packClipFrom (spoken->clip, spoken->sampleRate, voice.weakSoundLiftDb) : std::nullopt;
            // A failed synthesis has already set message; this covers speech that was made but
            // held no sound.
            if (spoken && !shaped)
                message = "silent speech for \"" + recording.words.text + "\"";
            auto encoded =
                shaped ? encodeOggOpus (*shaped, kSerialBase + static_cast<std::uint32_t> (i), message) : std::nullopt;
            if (!encoded)
            {
                const std::scoped_lock lock (errorLock);
                // Later failures are dropped, so the caller sees the one that was recorded first.
                if (firstError.isEmpty ())
                    firstError = message;
                // Moving the counter to the end stops the other workers from claiming more; clips
                // already in progress still run to their end.
                next = script.recordings.size ();
                return;
            }
            entries[i] = {recording.fileName, std::move (*encoded)};
        }
    };

    std::vector<std::thread> threads;
    // A job count of zero or less still gets one worker; with none, the entries would stay empty
    // and no error would be set.
    for (int t = 0; t < std::max (1, options.jobs); ++t)
        threads.emplace_back (worker);
    for (auto& thread : threads)
        thread.join ();

    // Read without the lock, because all workers have been joined. On success this also clears
    // error.
    error = firstError;
    return firstError.isEmpty ();
}

// Lists one entry per atom, not per recording, so atoms with the same words name the same file.
// The names come from the script alone, which lets one manifest layout serve every voice.
juce::var manifestFor (const Script& script)
{
    juce::Array<juce::var> list;
    for (const auto& [id, index] : script.atoms)
    {
        // The var made from this pointer takes a reference to the object and frees it with the
        // last one.
        auto* entry = new juce::DynamicObject ();
        entry->setProperty ("key", id);
        entry->setProperty ("file", juce::String (script.recordings[index].fileName));
        entry->setProperty ("text", script.recordings[index].words.text);
        list.add (juce::var (entry));
    }
    auto* manifest = new juce::DynamicObject ();
    manifest->setProperty ("sampleRate", static_cast<int> (kPackSampleRate));
    manifest->setProperty ("entries", list);
    return juce::var (manifest);
}

// The product's own reader and library must open the pack and voice every atom in both voices.
bool verifyPack (const juce::File& pack, const Script& script, juce::String& error)
{
    SpeechPackReader reader;
    if (!reader.open (pack))
    {
        error = "the written pack does not open: " + reader.getLastError ();
        return false;
    }
    for (const auto& packVoice : packVoices ())
    {
        SpeechAssetLibrary library;
        if (!library.loadVoicePackFrom (packVoice.voice, pack))
        {
            error = "voice " + juce::String (packVoice.voice) + " does not load: " + library.getLastError ();
            return false;
        }
        // Asks for the audio of each atom through its id, which tests the manifest's keys and file
        // names as well as the clips.
        for (const auto& atom : script.atoms)
            if (!library.getAtomAudio (atom.first, kPackSampleRate))
            {
                error = "voice " + juce::String (packVoice.voice) + ": " + library.getLastError ();
                return false;
            }
    }
    return true;
}
} // namespace

// Until the final move an existing output is left untouched, so a failure at an earlier step keeps
// the previous pack.
bool buildSpeechPack (const BuildOptions& options, BuildSummary& summary, juce::String& error)
{
    Script script;
    if (!makeScript (listSpeechAtomIds (options.ranges), script, error))
        return false;

    const auto folder = options.output.getParentDirectory ();
    // Named after the output and placed beside it, so builds of differently named packs in one
    // folder keep apart.
    const auto workFolder = folder.getChildFile (options.output.getFileName () + ".work");
    if (!workFolder.createDirectory ())
    {
        error = "cannot create " + workFolder.getFullPathName ();
        return false;
    }

    std::vector<PackSubPack> subPacks;
    for (const auto& packVoice : packVoices ())
    {
        PackSubPack subPack{
            SpeechAssetLibrary::subPackNameFor (packVoice.voice).toStdString (), manifestFor (script), {}};
        if (!recordVoice (options, packVoice, script, workFolder, subPack.entries, error))
        {
            workFolder.deleteRecursively ();
            return false;
        }
        subPacks.push_back (std::move (subPack));
    }
    // The encoded clips are in memory by now, so the scratch files are no longer needed.
    workFolder.deleteRecursively ();

    const auto bytes = writeSpeechPack (subPacks, error);
    if (!bytes)
        return false;

    // In the same folder as the output, so the move that follows stays within one directory.
    const auto partial = folder.getChildFile (options.output.getFileName () + ".partial");
    if (!partial.replaceWithData (bytes->data (), bytes->size ()))
    {
        error = "cannot write " + partial.getFullPathName ();
        return false;
    }
    // The order matters: the move is tried only once the check has passed.
    if (!verifyPack (partial, script, error) || !partial.moveFileTo (options.output))
    {
        // A failed check has set error, but a failed move has not, so the empty text tells them
        // apart.
        if (error.isEmpty ())
            error = "cannot move the pack to " + options.output.getFullPathName ();
        partial.deleteFile ();
        return false;
    }

    summary.atomCount = static_cast<int> (script.atoms.size ());
    // Counts the recordings of one voice; the pack holds this many for each of its voices.
    summary.clipCount = static_cast<int> (script.recordings.size ());
    summary.fileBytes = static_cast<std::int64_t> (bytes->size ());
    return true;
}

} // namespace quillbeat::speechpack
