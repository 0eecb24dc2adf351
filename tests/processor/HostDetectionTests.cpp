/*
 * Checks the mapping from JUCE's host types to the plugin's host kinds with two tables, one for
 * types sharing the Cubase kind and one for types with other kinds. It then runs the detection
 * itself in the test process, where no plugin host is present.
 */
#include "processor/HostDetection.h"

#include <gtest/gtest.h>

using namespace quillbeat;

namespace
{
using Host = juce::PluginHostType;
} // namespace

TEST (HostKinds, HostTypesMapToTheirKind)
{
    // Nuendo, Wavelab and the Steinberg test host are expected to give the Cubase kind too, not
    // the generic one.
    const Host::HostType steinberg[] = {
        Host::SteinbergCubase4,       Host::SteinbergCubase5,    Host::SteinbergCubase5Bridged,
        Host::SteinbergCubase6,       Host::SteinbergCubase7,    Host::SteinbergCubase8,
        Host::SteinbergCubase8_5,     Host::SteinbergCubase9,    Host::SteinbergCubase9_5,
        Host::SteinbergCubase10,      Host::SteinbergCubase10_5, Host::SteinbergCubaseGeneric,
        Host::SteinbergNuendo3,       Host::SteinbergNuendo4,    Host::SteinbergNuendo5,
        Host::SteinbergNuendoGeneric, Host::SteinbergWavelab5,   Host::SteinbergWavelab6,
        Host::SteinbergWavelab7,      Host::SteinbergWavelab8,   Host::SteinbergWavelabGeneric,
        Host::SteinbergTestHost,
    };
    // Pins the table's length, so an entry dropped by accident fails here instead of silently
    // shrinking the coverage.
    EXPECT_EQ (std::size (steinberg), 22u);
    for (auto type : steinberg)
        EXPECT_EQ (hostKindFromHostType (type), hostKindCubase) << (int)type;

    struct Case
    {
        Host::HostType type;
        HostKind kind;
    };
    // Logic and Pro Tools have kinds of their own; known hosts such as Reaper fall back to generic
    // just as UnknownHost does.
    const Case others[] = {
        {Host::AppleLogic, hostKindLogic},      {Host::AvidProTools, hostKindProTools},
        {Host::UnknownHost, hostKindGeneric},   {Host::Reaper, hostKindGeneric},
        {Host::AbletonLive10, hostKindGeneric}, {Host::AppleGarageBand, hostKindGeneric},
        {Host::Renoise, hostKindGeneric},       {Host::JUCEPluginHost, hostKindGeneric},
    };
    for (const auto& c : others)
        EXPECT_EQ (hostKindFromHostType (c.type), c.kind) << (int)c.type;

    // No host runs these tests: the standalone-like case.
    EXPECT_EQ (detectHostKind (), hostKindGeneric);
}
