// Which addresses the Settings page's licence link may open.
#include "ui/panels/SettingsLinks.h"

#include <gtest/gtest.h>

using namespace quillbeat;

// Each row is resolved against default settings. A taken override comes back trimmed but otherwise
// as written, so the upper-case scheme and the port in the second row survive. A refused one, the
// empty string included, yields the settings' own address rather than an error or an empty result.
TEST (SettingsLinks, TheLicenceOverrideMustBeAPlainHttpsAddress)
{
    const ServiceSettings settings;
    const struct
    {
        const char* override;
        bool taken;
    } cases[] = {
        {"https://maker.example/eula", true},
        {"HTTPS://Maker.Example:8443/eula?lang=zh#top", true},
        {"https://maker.example", true},
        {"  https://maker.example/eula\n", true}, // trimmed
        {"", false},
        {"http://maker.example/eula", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"steam://run/1", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"https://user@maker.example/", false},
        {"https://maker.example:/", false},
        {"https://maker.example:80a/", false},
        {"https://maker..example/", false},
        {"https://maker.example/a b", false},
        {"https://maker.example\\@evil.example/", false},
        {"https://%6d.example/", false},
        {"-https://maker.example/", false},
        {"https://maker.example/\x01", false},
    };
    for (const auto& c : cases)
    {
        // Names the failing row by its override, since the rows carry no other label.
        SCOPED_TRACE (c.override);
        const auto address = licenceAgreementAddress (settings, c.override);
        // The expectation trims as well, because surrounding white space is removed before the
        // address is judged, while a space inside it refuses it.
        EXPECT_EQ (address, c.taken ? juce::String (c.override).trim () : settings.licenceAgreementUrl);
    }
    EXPECT_EQ (settings.licenceAgreementUrl, "https://www.veldmark.com/qb/eula/");
}
