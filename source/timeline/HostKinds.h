#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// The four families of hosts whose play heads report time differently; every host-dependent
// rule of recording and playback is chosen by the kind detected once at start-up.
namespace quillbeat
{
enum HostKind : juce::int32
{
    hostKindLogic = 0,
    hostKindCubase = 1,
    hostKindProTools = 2,
    hostKindGeneric = 3
};

// Pending transport request, written by the message thread and consumed by the audio thread.
enum TransportRequest : juce::int32
{
    transportNone = 0,
    transportStart = 1,
    transportStop = 2
};

const char* hostKindName (HostKind kind);
const char* recordEngineName (HostKind kind);

// Kinds whose record pass collects bar boundaries and repairs them afterwards.
bool usesDeferredBoundaries (HostKind kind);

// Consumes the pending request and adds its MIDI Start/Stop and MMC message at sample 0.
// Runs on the audio thread: the buffer should have room reserved for a few bytes of events.
void sendTransportMidi (juce::MidiBuffer& midi, std::atomic<juce::int32>& transportRequest);
} // namespace quillbeat
