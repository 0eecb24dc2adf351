/*
 * Decides which address the licence link opens. The override is trimmed and checked by
 * isAbsoluteHttpsUrl, which cuts out the authority and passes it to isPlainAuthority; when a check
 * fails, the address from the settings is used.
 */
#include "ui/panels/SettingsLinks.h"

namespace quillbeat
{
namespace
{
bool isHostCharacter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool isPlainAuthority (const juce::String& authority)
{
    const auto host = authority.upToFirstOccurrenceOf (":", false, false);
    if (authority.containsChar (':'))
    {
        // Everything after the first colon counts as the port, so "a:" and "a:1:2" are both
        // refused.
        const auto port = authority.fromFirstOccurrenceOf (":", false, false);
        if (port.isEmpty () || !port.containsOnly ("0123456789"))
            return false;
    }
    juce::StringArray labels;
    labels.addTokens (host, ".", "");
    if (host.isEmpty () || labels.isEmpty ())
        return false;
    for (const auto& label : labels)
    {
        // An empty label means a leading, trailing or doubled dot, as in "a..b".
        if (label.isEmpty ())
            return false;
        for (auto c : label)
            if (!isHostCharacter (c))
                return false;
    }
    return true;
}
} // namespace

bool isAbsoluteHttpsUrl (const juce::String& text)
{
    for (auto c : text)
        if (c <= ' ' || c == 0x7f || c == '\\' || juce::CharacterFunctions::isWhitespace (c))
            return false;

    const juce::String scheme ("https://");
    if (!text.substring (0, scheme.length ()).equalsIgnoreCase (scheme))
        return false;
    const auto rest = text.substring (scheme.length ());
    // The authority ends at the first of these characters, or at the end of the text:
    // "host:443/x?y" yields "host:443". An "@" in it fails the host or port test.
    const int end = rest.indexOfAnyOf ("/?#");
    return isPlainAuthority (end < 0 ? rest : rest.substring (0, end));
}

juce::String licenceAgreementAddress (const ServiceSettings& settings, const juce::String& override)
{
    const auto trimmed = override.trim ();
    return isAbsoluteHttpsUrl (trimmed) ? trimmed : settings.licenceAgreementUrl;
}

juce::String licenceAgreementAddress (const ServiceSettings& settings)
{
    return licenceAgreementAddress (settings,
                                    juce::SystemStats::getEnvironmentVariable (kLicenceAgreementUrlVariable, {}));
}
} // namespace quillbeat
