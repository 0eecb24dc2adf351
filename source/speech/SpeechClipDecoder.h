#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillbeat
{

// One decoded speech clip: a mono buffer of at least one sample and its sample rate.
struct DecodedClip
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
};

using OpusPacketList = std::vector<std::vector<std::uint8_t>>;

constexpr std::size_t kMaxClipBytes = 1024 * 1024;
constexpr int kOpusDecodeRate = 48000;
constexpr int kMaxClipSeconds = 30;
constexpr std::size_t kMaxOpusPacketBytes = 65535;
constexpr std::size_t kMaxOpusAudioPackets = 1500;
constexpr std::size_t kMaxOggPackets = 1502; // the audio packets plus the two headers
constexpr int kOpusScratchSamples = 5760;    // 120 ms at 48 kHz, the longest Opus packet
constexpr std::uint32_t kRawOpusMaxSamples = 1440000;

// True for the clip forms that take the Opus road: "OggS" streams and raw "QBOP" containers.
bool isCompressedClip (const std::vector<std::uint8_t>& bytes);

// Ogg Opus or raw "QBOP" clip to mono at 48 kHz.
std::optional<DecodedClip> decodeSpeechClip (const std::vector<std::uint8_t>& bytes);
std::optional<juce::AudioBuffer<float>> decodeOggOpusClip (const std::vector<std::uint8_t>& bytes);
std::optional<juce::AudioBuffer<float>> decodeRawOpusClip (const std::vector<std::uint8_t>& bytes);

// The packets of an Ogg stream in order; empty on any fault.
OpusPacketList splitOggPackets (const std::vector<std::uint8_t>& bytes);

// Decodes packets at rate; drops preSkip samples; when wantedSamples > 0 the result has exactly that length.
std::optional<juce::AudioBuffer<float>> decodeOpusPackets (const OpusPacketList& packets, int rate, int preSkip,
                                                           int wantedSamples);

// A WAV clip (integer PCM of 8 to 32 bits or 32/64-bit float, mono or stereo, also in the extensible
// header) averaged to mono. Read by a bounded walk of its RIFF chunks; no other container is accepted.
std::optional<DecodedClip> decodeWavClip (const std::vector<std::uint8_t>& bytes);

// Lagrange resampling; an unchanged copy when the rates differ by less than 0.5 Hz.
juce::AudioBuffer<float> resampleClip (const juce::AudioBuffer<float>& buffer, double fromRate, double toRate);

} // namespace quillbeat
