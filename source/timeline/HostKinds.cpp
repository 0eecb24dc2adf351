/*
 * Turns a host kind into the fixed names and the boundary rule chosen for it, and a pending
 * transport request into MIDI bytes. The kind functions are plain lookups without state; only
 * sendTransportMidi touches something shared, the atomic request that another thread sets.
 */
#include "timeline/HostKinds.h"

namespace quillbeat
{
namespace
{
constexpr juce::uint8 kMidiStart = 0xfa;
constexpr juce::uint8 kMidiStop = 0xfc;
constexpr juce::uint8 kMmcPlay[] = {0xf0, 0x7f, 0x7f, 0x06, 0x02, 0xf7};
constexpr juce::uint8 kMmcStop[] = {0xf0, 0x7f, 0x7f, 0x06, 0x01, 0xf7};

} // namespace

const char* hostKindName (HostKind kind)
{
    switch (kind)
    {
    case hostKindLogic:
        return "logic";
    case hostKindCubase:
        return "cubase";
    case hostKindProTools:
        return "protools";
    case hostKindGeneric:
    default:
        return "generic";
    }
}

const char* recordEngineName (HostKind kind)
{
    switch (kind)
    {
    case hostKindLogic:
        return "logic-dense-repair-v5";
    case hostKindCubase:
    case hostKindGeneric:
        return "cubase-rec-deferred-v5";
    case hostKindProTools:
        return "protools-aax-v1";
    default:
        return "generic";
    }
}

bool usesDeferredBoundaries (HostKind kind)
{
    return kind == hostKindCubase || kind == hostKindProTools || kind == hostKindGeneric;
}

void sendTransportMidi (juce::MidiBuffer& midi, std::atomic<juce::int32>& transportRequest)
{
    // Taking and clearing the request in one atomic step sends it in one block only, and cannot
    // wipe out a request stored between a separate read and reset. Two requests before one call
    // leave just the later.
    const auto request = transportRequest.exchange (transportNone, std::memory_order_acq_rel);
    if (request == transportStart)
    {
        midi.addEvent (&kMidiStart, 1, 0);
        midi.addEvent (kMmcPlay, (int)sizeof (kMmcPlay), 0);
    }
    else if (request == transportStop)
    {
        midi.addEvent (&kMidiStop, 1, 0);
        midi.addEvent (kMmcStop, (int)sizeof (kMmcStop), 0);
    }
}
} // namespace quillbeat
