#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The transport readout: what the host's play-head last said (kept by the audio callback) and the
// position of the cue track, with the tempo and time-signature labels the editor shows.
namespace quillbeat
{
struct HostTransportInfo
{
    bool playing = false;
    int displayedBar = 0;
    int rawBar = 0;
    bool customNumbering = false;
    double tempo = 120.0;
    bool tempoValid = false;
    int numerator = 0;
    int denominator = 0;
    bool timeSignatureValid = false;
    double ppqPosition = 0.0;
    bool ppqValid = false;
    bool pastEnd = false;
    bool barValid = false;
};

struct TransportDisplayInfo : HostTransportInfo
{
    int64_t position = 0;
    int64_t length = 0;
    bool positionValid = false;
    bool standalonePlaying = false;
};

// "--" without a tempo; a whole number when the tempo lies within 0.01 above it, else one decimal.
juce::String formatTempoLabel (const TransportDisplayInfo& info);

// "--/--" without a time signature, else "numerator/denominator".
juce::String formatTimeSignatureLabel (const TransportDisplayInfo& info);
} // namespace quillbeat
