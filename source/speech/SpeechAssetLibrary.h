#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillbeat
{

class SpeechPackReader;

// One row of the voice list shown by the settings page and the voice indicator.
struct VoicePackInfo
{
    int32_t pack = 0; // a SpeechVoicePack index
    juce::String displayName;
    juce::String subPackName;
    bool installed = false;
};

// One atom of a voice's manifest: the clip's entry name inside the sub-pack and the words it says.
struct SpeechAssetEntry
{
    juce::String fileName;
    juce::String text;
};

// The speech of one voice, loaded from the speech pack for one operation: answers atom ids with mono clips
// at any rate, decoding each clip once. One thread uses it; another thread takes a copy of its own.
class SpeechAssetLibrary
{
public:
    // Compared by address only: a new token after every reset tells holders of derived clips to drop them.
    struct ContentIdentity
    {
    };

    SpeechAssetLibrary ();
    ~SpeechAssetLibrary ();

    void reset ();
    bool loadVoicePackFrom (int32_t voice, const juce::File& packFile);

    // The same loaded voice for another thread: it shares the read-only pack, the content identity and the
    // decoded clips (under their own lock) with this library and its other copies.
    std::unique_ptr<SpeechAssetLibrary> copyForAnotherThread () const;
    bool loadVoicePack (int32_t voice);

    // The clip of one atom at targetRate, a copy the caller owns; nothing on failure (see getLastError).
    // The speaking-rate word is always empty; the library never changes speed itself.
    std::optional<juce::AudioBuffer<float>> getAtomAudio (const juce::String& atomKey, double targetRate,
                                                          const juce::String& speakingRateWord = {});
    void cacheDecodedClip (const std::string& cacheKey, const juce::AudioBuffer<float>& clip);

    static std::vector<VoicePackInfo> listVoicePacks ();
    static std::vector<VoicePackInfo> listVoicePacksFrom (const juce::File& packFile);
    static juce::String subPackNameFor (int32_t voice);
    static juce::String fallbackAtomKey (const juce::String& atomKey);
    static bool isSupportedSpeechRate (double rate);
    static std::string cacheKeyFor (const juce::String& atomKey, double targetRate);

    const juce::String& getLastError () const noexcept { return lastError; }
    bool isLoaded () const noexcept { return loaded; }
    double getSampleRate () const noexcept { return sampleRate; }
    const juce::String& getSubPackName () const noexcept { return subPackName; }
    std::shared_ptr<const ContentIdentity> getContentIdentity () const noexcept { return contentIdentity; }
    const std::unordered_map<std::string, SpeechAssetEntry>& getEntries () const noexcept { return entries; }
    std::size_t getDecodedCacheBytes () const;
    std::size_t getDecodedClipCount () const;

private:
    bool fail (const juce::String& message);
    bool readManifestEntries (const juce::var& list, std::unordered_map<std::string, SpeechAssetEntry>& into);
    std::optional<juce::AudioBuffer<float>> decodeEntry (const SpeechAssetEntry& entry, double targetRate);

    std::shared_ptr<const ContentIdentity> contentIdentity;
    bool loaded = false;
    double sampleRate = 48000.0;
    juce::String subPackName;
    juce::String lastError;
    std::shared_ptr<SpeechPackReader> reader;
    std::unordered_map<std::string, SpeechAssetEntry> entries;
    // Clips decoded at a rate; shared with the copies made for other threads, so one lock guards them.
    struct DecodedClips
    {
        std::mutex lock;
        std::unordered_map<std::string, juce::AudioBuffer<float>> clips;
        std::size_t bytes = 0;
    };
    std::shared_ptr<DecodedClips> decodedClips;
};

constexpr double kDefaultSpeechRate = 48000.0;
constexpr double kMinSpeechRate = 8000.0;
constexpr double kMaxSpeechRate = 192000.0;
constexpr int kMaxManifestTextChars = 512;
constexpr int kMaxManifestEntries = 4096;
constexpr std::size_t kMaxCachedClipSamples = 16777216;
constexpr std::size_t kDecodedCacheBudgetBytes = 64 * 1024 * 1024;
constexpr double kMaxAtomSeconds = 30.0;

} // namespace quillbeat
