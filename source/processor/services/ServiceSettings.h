#pragma once

#include <juce_core/juce_core.h>

// Where the product's online services live: the one place for these addresses. The defaults are the
// product's; tests point a copy at a local server.
namespace quillbeat
{
struct ServiceSettings
{
    // Scheme of the release endpoints; only a test ever sets anything but https.
    juce::String scheme = "https";
    // The maker's registered domain, lower case; the only domain a download link may point to.
    juce::String makerDomain = "veldmark.com";
    // Host (optionally with ":port") of the release service, a subdomain of makerDomain.
    juce::String releaseServiceHost = "releases.veldmark.com";
    // Host (optionally with ":port") of the maker's web site, a subdomain of makerDomain.
    juce::String webSiteHost = "www.veldmark.com";
    // The licence agreement, linked from the Settings page; QUILLBEAT_EULA_URL may replace it.
    juce::String licenceAgreementUrl = "https://www.veldmark.com/qb/eula/";
    // The maker's web site, opened from the mark on the Settings page.
    juce::String webSiteUrl = "https://www.veldmark.com/";
    // Mailbox that feedback reports are addressed to.
    juce::String supportMailboxAddress = "support@veldmark.com";
};
} // namespace quillbeat
