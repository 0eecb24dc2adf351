#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillbeat
{

// The 32-byte XOR key that scrambles every sub-pack of a speech pack. The reader and the pack builder
// both take it from here so they cannot drift apart. It only hides the gzip streams from casual
// inspection; integrity comes from the gzip trailer and the container checks.
constexpr std::size_t kSpeechPackKeySize = 32;

inline std::array<std::uint8_t, kSpeechPackKeySize> speechPackKey ()
{
    // Derived from a seed so the bytes never appear as one literal.
    std::array<std::uint8_t, kSpeechPackKeySize> key{};
    std::uint32_t state = 0x51b7ea75u;
    for (auto& byte : key)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t> (state >> 24);
    }
    return key;
}

// XORs data in place with the key, counting from the first byte of one sub-pack's data.
inline void applySpeechPackKey (std::uint8_t* data, std::size_t size)
{
    const auto key = speechPackKey ();
    for (std::size_t i = 0; i < size; ++i)
        data[i] ^= key[i % kSpeechPackKeySize];
}

} // namespace quillbeat
