#pragma once

// Small real clips for the speech tests: tone bursts encoded with libopus in each clip form.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace quillbeat::testing
{
using Bytes = std::vector<std::uint8_t>;
using PacketList = std::vector<Bytes>;

// A sine burst at 48 kHz.
juce::AudioBuffer<float> toneBurst (int samples, double frequency = 440.0, float level = 0.5f);

// The tone encoded as 20 ms Opus packets (48 kHz mono); lookahead gets the encoder's pre-skip.
PacketList encodeOpusPackets (const juce::AudioBuffer<float>& clip, int& lookahead);

// Laces packets into Ogg pages of at most segmentsPerPage segments (the checksum field is left zero).
Bytes oggStream (const PacketList& packets, std::uint32_t serial, int segmentsPerPage = 255);

// "OpusHead" with the given channels and pre-skip, and an empty "OpusTags".
Bytes opusHead (int channels, int preSkip);
Bytes opusTags ();

// An Ogg Opus clip of a tone: headers plus audio packets.
Bytes oggOpusTone (int samples, std::uint32_t serial = 1);

// A raw "QBOP" container around packets; fields can be set to wrong values by the caller.
struct RawOpusFields
{
    std::uint16_t version = 1;
    std::uint32_t rate = 48000;
    std::uint8_t channels = 1;
    std::uint16_t frameSize = 960;
    std::uint32_t sampleCount = 0;
    std::uint32_t packetCount = 0; // 0: the number of packets
};
Bytes rawOpusClip (const PacketList& packets, RawOpusFields fields);

// A 16-bit PCM WAV file of the given channels (each channel a copy of the clip, scaled per channel).
Bytes wavClip (const juce::AudioBuffer<float>& clip, double rate, int channels = 1, int bits = 16);

void appendLe (Bytes& out, std::uint64_t value, int bytes);
void appendText (Bytes& out, const std::string& text);
} // namespace quillbeat::testing
