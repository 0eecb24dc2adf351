/*
 * Serves short speech clips for one voice out of a pack file. A load resets the library, opens the
 * pack, checks the voice's manifest and turns it into a map from atom key to clip file; decoding
 * waits until a clip is first requested. A request then goes from that map to the decoded-clip
 * cache, and on a miss through decoding and resampling back into the cache. Copies for other
 * threads share the pack reader, the content identity and the cache, and the mutex covers the
 * cache alone.
 */
#include "speech/SpeechAssetLibrary.h"

#include "common/UiTexts.h"
#include "speech/SpeechClipDecoder.h"
#include "speech/SpeechPackPath.h"
#include "speech/SpeechPackReader.h"

#include <cmath>
#include <cstdio>

namespace quillbeat
{
namespace
{
const char* const kUnsupportedRate = "Unsupported speech sample rate.";
// Voices 2 and 3 have sub-pack names in subPackNameFor but get no row in the list.
constexpr int32_t kListedVoices[] = {0, 1};

bool isNumber (const juce::var& value)
{
    return value.isInt () || value.isInt64 () || value.isDouble ();
}

bool isValidKey (const juce::String& key)
{
    return key.isNotEmpty () && key.length () <= kMaxManifestTextChars;
}

// Looks for forward slashes only, so backslashes have to be replaced before the call, as
// readManifestEntries does.
bool isValidFile (const juce::String& file)
{
    return file.isNotEmpty () && file.length () <= kMaxManifestTextChars && !file.startsWithChar ('/') &&
           !file.contains ("../") && !file.containsChar (':');
}
} // namespace

SpeechAssetLibrary::SpeechAssetLibrary ()
    : contentIdentity (std::make_shared<const ContentIdentity> ()), decodedClips (std::make_shared<DecodedClips> ())
{
}

SpeechAssetLibrary::~SpeechAssetLibrary () = default;

// Replaces the shared identity and cache with new objects instead of emptying them, so copies on
// other threads keep the clips of the voice they were made from.
void SpeechAssetLibrary::reset ()
{
    contentIdentity = std::make_shared<const ContentIdentity> ();
    loaded = false;
    reader.reset ();
    entries.clear ();
    decodedClips = std::make_shared<DecodedClips> ();
    subPackName.clear ();
    lastError.clear ();
    sampleRate = kDefaultSpeechRate;
}

bool SpeechAssetLibrary::fail (const juce::String& message)
{
    lastError = message;
    return false;
}

// Reads the fields without a lock, so no load or reset may run on this library meanwhile. The
// entry map is duplicated, and the copy starts with an empty last error.
std::unique_ptr<SpeechAssetLibrary> SpeechAssetLibrary::copyForAnotherThread () const
{
    auto copy = std::make_unique<SpeechAssetLibrary> ();
    copy->contentIdentity = contentIdentity;
    copy->loaded = loaded;
    copy->sampleRate = sampleRate;
    copy->subPackName = subPackName;
    copy->reader = reader;
    copy->entries = entries;
    copy->decodedClips = decodedClips;
    return copy;
}

bool SpeechAssetLibrary::loadVoicePack (int32_t voice)
{
    return loadVoicePackFrom (voice, speechPackPath ());
}

// Resets first, so a failed load leaves the library unloaded rather than still answering with the
// previous voice.
bool SpeechAssetLibrary::loadVoicePackFrom (int32_t voice, const juce::File& packFile)
{
    reset ();
    auto pack = std::make_shared<SpeechPackReader> ();
    if (!pack->open (packFile))
        return fail (pack->getLastError ());

    subPackName = subPackNameFor (voice);
    if (!pack->hasSubPack (subPackName))
        return fail (textReleasePackMissingVoice (subPackName));

    const auto manifest = pack->getManifest (subPackName);
    if (!manifest || !manifest->isObject ())
        return fail (textSpeechManifestInvalid ());

    // An absent rate means the default of 48000, while one that is present but not a number
    // rejects the manifest.
    const auto rate = manifest->getProperty ("sampleRate", {});
    if (!rate.isVoid () && !isNumber (rate))
        return fail (textSpeechManifestInvalid ());
    sampleRate = rate.isVoid () ? kDefaultSpeechRate : static_cast<double> (rate);
    const auto list = manifest->getProperty ("entries", {});
    // readManifestEntries dereferences the array pointer unchecked and relies on this array test.
    if (!isSupportedSpeechRate (sampleRate) || !list.isArray () || list.size () < 1 ||
        list.size () > kMaxManifestEntries)
        return fail (textSpeechManifestInvalid ());

    // Must be set before the entries are read, because readManifestEntries looks up each file
    // through it.
    reader = pack;
    std::unordered_map<std::string, SpeechAssetEntry> fresh;
    if (!readManifestEntries (list, fresh))
    {
        reader.reset ();
        return false;
    }

    entries = std::move (fresh);
    loaded = true;
    return true;
}

// Stops at the first bad entry with the error set. The caller passes a temporary map, so a
// half-read manifest never reaches the entries.
bool SpeechAssetLibrary::readManifestEntries (const juce::var& list,
                                              std::unordered_map<std::string, SpeechAssetEntry>& into)
{
    for (const auto& element : *list.getArray ())
    {
        const auto key = element.getProperty ("key", {});
        const auto file = element.getProperty ("file", {});
        if (!element.isObject () || !key.isString () || !file.isString ())
            return fail (textSpeechManifestInvalid ());

        const auto keyText = key.toString ();
        const auto path = file.toString ().replaceCharacter ('\\', '/');
        if (!isValidKey (keyText) || !isValidFile (path) || into.count (keyText.toStdString ()) != 0)
            return fail (textSpeechManifestInvalid ());

        // Only the last path component is looked up: "clips/a/one.wav" becomes "one.wav", and a
        // path without a slash stays whole. Paths that differ only in their folders therefore name
        // the same clip.
        const auto fileName = path.fromLastOccurrenceOf ("/", false, false);
        if (!reader->findEntry (subPackName, fileName))
            return fail (textMissingSpeechFile (subPackName + "/" + fileName));

        const auto text = element.getProperty ("text", {});
        into.emplace (keyText.toStdString (),
                      SpeechAssetEntry{fileName, text.isVoid () ? juce::String () : text.toString ()});
    }
    return true;
}

// A success does not clear an earlier error, so the last error is meaningful only after an empty
// result.
std::optional<juce::AudioBuffer<float>>
SpeechAssetLibrary::getAtomAudio (const juce::String& atomKey, double targetRate, const juce::String& speakingRateWord)
{
    juce::ignoreUnused (speakingRateWord);
    if (!isSupportedSpeechRate (targetRate))
    {
        lastError = kUnsupportedRate;
        return std::nullopt;
    }
    if (!loaded)
    {
        lastError = textSpeechLibraryNotLoaded ();
        return std::nullopt;
    }

    // The exact key wins; the fallback is tried only when the manifest lacks it.
    auto found = entries.find (atomKey.toStdString ());
    if (found == entries.end ())
        if (const auto fallback = fallbackAtomKey (atomKey); fallback.isNotEmpty ())
            found = entries.find (fallback.toStdString ());
    if (found == entries.end ())
    {
        lastError = textMissingSpeechAsset (atomKey);
        return std::nullopt;
    }

    // Built from the requested key, not the fallback, so a clip reached under both names is cached
    // twice.
    const auto cacheKey = cacheKeyFor (atomKey, targetRate);
    {
        // The clip is copied out while the lock is held, since another thread may empty the map.
        // Decoding below runs unlocked, so two threads can decode the same clip at once.
        const std::lock_guard<std::mutex> guard (decodedClips->lock);
        if (const auto cached = decodedClips->clips.find (cacheKey); cached != decodedClips->clips.end ())
            return cached->second;
    }

    auto clip = decodeEntry (found->second, targetRate);
    if (!clip)
    {
        lastError = textCannotRead (subPackName + "/" + found->second.fileName);
        return std::nullopt;
    }
    cacheDecodedClip (cacheKey, *clip);
    return clip;
}

std::optional<juce::AudioBuffer<float>> SpeechAssetLibrary::decodeEntry (const SpeechAssetEntry& entry,
                                                                         double targetRate)
{
    const auto bytes = reader->findEntry (subPackName, entry.fileName);
    if (!bytes)
        return std::nullopt;

    // The decoder is chosen by the clip's bytes, not by its file name.
    const auto decoded = isCompressedClip (*bytes) ? decodeSpeechClip (*bytes) : decodeWavClip (*bytes);
    if (!decoded || !isSupportedSpeechRate (decoded->sampleRate))
        return std::nullopt;

    // The limit is counted at the clip's own rate, before resampling: at 48000 Hz, 30 seconds
    // allow 1,440,000 samples.
    const auto length = decoded->buffer.getNumSamples ();
    if (length < 1 || static_cast<double> (length) > decoded->sampleRate * kMaxAtomSeconds)
        return std::nullopt;
    return resampleClip (decoded->buffer, decoded->sampleRate, targetRate);
}

// Empties the whole cache when a clip would exceed the budget of 67,108,864 bytes, with no
// eviction by age. A 30-second clip at 192000 Hz takes 23,040,000 bytes, so two fit and a third
// clears them first.
void SpeechAssetLibrary::cacheDecodedClip (const std::string& cacheKey, const juce::AudioBuffer<float>& clip)
{
    const auto samples = static_cast<std::size_t> (clip.getNumSamples ());
    if (samples > kMaxCachedClipSamples)
        return;
    const auto bytes = samples * sizeof (float);
    const std::lock_guard<std::mutex> guard (decodedClips->lock);
    if (decodedClips->bytes + bytes > kDecodedCacheBudgetBytes)
    {
        decodedClips->clips.clear ();
        decodedClips->bytes = 0;
    }
    // Another thread may have stored this key already; its size is taken off so that the total
    // still matches the map.
    if (const auto old = decodedClips->clips.find (cacheKey); old != decodedClips->clips.end ())
        decodedClips->bytes -= static_cast<std::size_t> (old->second.getNumSamples ()) * sizeof (float);
    decodedClips->clips[cacheKey] = clip;
    decodedClips->bytes += bytes;
}

std::size_t SpeechAssetLibrary::getDecodedCacheBytes () const
{
    const std::lock_guard<std::mutex> guard (decodedClips->lock);
    return decodedClips->bytes;
}

std::size_t SpeechAssetLibrary::getDecodedClipCount () const
{
    const std::lock_guard<std::mutex> guard (decodedClips->lock);
    return decodedClips->clips.size ();
}

std::vector<VoicePackInfo> SpeechAssetLibrary::listVoicePacks ()
{
    return listVoicePacksFrom (speechPackPath ());
}

// If the pack cannot be opened, the rows are still returned, marked as not installed.
std::vector<VoicePackInfo> SpeechAssetLibrary::listVoicePacksFrom (const juce::File& packFile)
{
    SpeechPackReader pack;
    const auto opened = pack.open (packFile);
    std::vector<VoicePackInfo> rows;
    for (const auto voice : kListedVoices)
    {
        const auto name = subPackNameFor (voice);
        rows.push_back ({voice, textVoiceDisplayName (voice), name, opened && pack.hasSubPack (name)});
    }
    return rows;
}

// Any index other than 1, 2 or 3, negative ones included, gets the male sub-pack.
juce::String SpeechAssetLibrary::subPackNameFor (int32_t voice)
{
    switch (voice)
    {
    case 1:
        return "cosyvoice_female_prompt_batch";
    case 2:
        return "cosyvoice_vantrel_prompt_batch";
    case 3:
        return "cosyvoice_toven_prompt_batch";
    default:
        return "cosyvoice_male_prompt_batch";
    }
}

// Accepts exactly one character after the prefix: "atom/military/3" gives "atom/concise/3", while
// "atom/military/7" and "atom/military/33" give an empty string, meaning no fallback.
juce::String SpeechAssetLibrary::fallbackAtomKey (const juce::String& atomKey)
{
    const juce::String prefix ("atom/military/");
    if (!atomKey.startsWith (prefix) || atomKey.length () != prefix.length () + 1)
        return {};
    const auto digit = atomKey.getLastCharacter ();
    if (digit == '3' || digit == '4' || digit == '5' || digit == '6' || digit == '8')
        return juce::String ("atom/concise/") + juce::String::charToString (digit);
    return {};
}

bool SpeechAssetLibrary::isSupportedSpeechRate (double rate)
{
    return std::isfinite (rate) && rate >= kMinSpeechRate && rate <= kMaxSpeechRate;
}

// The 17 decimals keep nearly equal rates apart. A supported rate needs at most 24 characters,
// well within the buffer.
std::string SpeechAssetLibrary::cacheKeyFor (const juce::String& atomKey, double targetRate)
{
    char rateText[64] = {};
    std::snprintf (rateText, sizeof (rateText), "%.17f", targetRate);
    return atomKey.toStdString () + "@" + rateText;
}

} // namespace quillbeat
