#pragma once

#include "Synthesiser.h"

#include <array>
#include <cstdint>

namespace quillbeat::speechpack
{

// One built-in voice of the pack: the library's voice index and the synthesiser voice of each language.
struct PackVoice
{
    int32_t voice = 0;
    SynthVoice english;
    SynthVoice chinese;
};

// The male (0) and the female (1) voice, as the pack is built.
const std::array<PackVoice, 2>& packVoices ();

} // namespace quillbeat::speechpack
