#pragma once

#include "processor/QuillbeatAudioProcessor.h"
#include "processor/RecordingDesktop.h"
#include "processor/services/LocalHttpServer.h"

#include <memory>

// The real processor as the window's session, its desktop replaced by a recorder of every link and
// clipboard text, its release service at a local address (by default one where nothing listens).
namespace quillbeat::testing
{
inline ServiceSettings servicesAt (const juce::String& hostAndPort)
{
    ServiceSettings settings;
    settings.scheme = "http";
    settings.makerDomain = "maker.tld";
    settings.releaseServiceHost = hostAndPort;
    settings.webSiteHost = hostAndPort;
    settings.licenceAgreementUrl = "https://maker.tld/qb/eula/";
    settings.webSiteUrl = "https://maker.tld/";
    settings.supportMailboxAddress = "help@maker.tld";
    return settings;
}

inline ServiceSettings servicesNowhere ()
{
    return servicesAt ("127.0.0.1:" + juce::String (closedLocalPort ()));
}

struct ProcessorSession
{
    explicit ProcessorSession (ServiceSettings services = servicesNowhere ())
        : processor (std::make_unique<QuillbeatAudioProcessor> (services, desktop.handOff ()))
    {
    }

    RecordingDesktop desktop;
    std::unique_ptr<QuillbeatAudioProcessor> processor;

    QuillbeatAudioProcessor& operator* () { return *processor; }
    QuillbeatAudioProcessor* operator->() { return processor.get (); }
};
} // namespace quillbeat::testing
