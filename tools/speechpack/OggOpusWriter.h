#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillbeat::speechpack
{

// Encodes a 48 kHz mono clip as an Ogg Opus stream (RFC 7845) with the given page serial number.
// The same input always gives the same bytes.
std::optional<std::vector<std::uint8_t>> encodeOggOpus (const juce::AudioBuffer<float>& clip, std::uint32_t serial,
                                                        juce::String& error);

} // namespace quillbeat::speechpack
