/*
 * Sorts the host type that JUCE recognises into the plug-in's own HostKind. detectHostKind asks
 * JUCE for the running host and hands the type to hostKindFromHostType, so the mapping itself also
 * works for a type the caller supplies.
 */
#include "processor/HostDetection.h"

namespace quillbeat
{
namespace
{
bool isSteinbergHost (juce::PluginHostType::HostType type)
{
    using T = juce::PluginHostType;
    switch (type)
    {
    // Cubase, Nuendo, WaveLab and the Steinberg test host count as one family. A type missing from
    // this list takes the default branch and ends as hostKindGeneric.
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

} // namespace quillbeat
