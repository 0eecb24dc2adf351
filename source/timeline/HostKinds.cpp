#include "timeline/HostKinds.h"

namespace quillbeat
{
namespace
{
constexpr juce::uint8 kMidiStart = 0xfa;
constexpr juce::uint8 kMidiStop = 0xfc;
constexpr juce::uint8 kMmcPlay[] = {0xf0, 0x7f, 0x7f, 0x06, 0x02, 0xf7};
constexpr juce::uint8 kMmcStop[] = {0xf0, 0x7f, 0x7f, 0x06, 0x01, 0xf7};

bool isSteinbergHost (juce::PluginHostType::HostType type)
{
    using T = juce::PluginHostType;
    switch (type)
    {
    case T::SteinbergCubase4:
    case T::SteinbergCubase5:
    case T::SteinbergCubase5Bridged:
    case T::SteinbergCubase6:
    case T::SteinbergCubase7:
    case T::SteinbergCubase8:
    case T::SteinbergCubase8_5:
    case T::SteinbergCubase9:
    case T::SteinbergCubase9_5:
    case T::SteinbergCubase10:
    case T::SteinbergCubase10_5:
    case T::SteinbergCubaseGeneric:
    case T::SteinbergNuendo3:
    case T::SteinbergNuendo4:
    case T::SteinbergNuendo5:
    case T::SteinbergNuendoGeneric:
    case T::SteinbergWavelab5:
    case T::SteinbergWavelab6:
    case T::SteinbergWavelab7:
    case T::SteinbergWavelab8:
    case T::SteinbergWavelabGeneric:
    case T::SteinbergTestHost:
        return true;
    default:
        return false;
    }
}
} // namespace

HostKind hostKindFromHostType (juce::PluginHostType::HostType type)
{
    if (type == juce::PluginHostType::AppleLogic)
        return hostKindLogic;
    if (isSteinbergHost (type))
        return hostKindCubase;
    if (type == juce::PluginHostType::AvidProTools)
        return hostKindProTools;
    return hostKindGeneric;
}

HostKind detectHostKind ()
{
    return hostKindFromHostType (juce::PluginHostType ().type);
}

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
