#pragma once

#include "processor/QuillbeatAudioProcessor.h"

// What the processor's tests look at behind its public face.
namespace quillbeat
{
struct ProcessorTestAccess
{
    static int scratchSamples (QuillbeatAudioProcessor& p) { return p.scratchBuffer.getNumSamples (); }
    static int scratchChannels (QuillbeatAudioProcessor& p) { return p.scratchBuffer.getNumChannels (); }
    static GenerationSettings& settings (QuillbeatAudioProcessor& p) { return p.settings; }
    static RecordedTimeline& timeline (QuillbeatAudioProcessor& p) { return p.recordedTimeline; }
    static ProcessorStatusSnapshot& status (QuillbeatAudioProcessor& p) { return p.status; }
    static HostTransportInfo& hostTransport (QuillbeatAudioProcessor& p) { return p.hostTransport; }
    static bool isPrepared (QuillbeatAudioProcessor& p) { return p.isPrepared; }
    static double engineSampleRate (QuillbeatAudioProcessor& p) { return p.engineSampleRate; }
    static RecordPassCapture& capture (QuillbeatAudioProcessor& p) { return p.recordCapture; }
    static AliveFlag aliveFlag (QuillbeatAudioProcessor& p) { return p.aliveToken.load (); }
    static uint32_t generationCounter (QuillbeatAudioProcessor& p) { return p.generationCounter->load (); }

    static void showStandalonePosition (QuillbeatAudioProcessor& p, int64_t position)
    {
        p.standalonePlaying = true;
        p.displayPosition = position;
        p.displayPositionValid = true;
    }
};
} // namespace quillbeat
