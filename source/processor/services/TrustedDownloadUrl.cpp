/*
 * Decides whether a link leads to the maker's domain over https. The link is cut down step by
 * step, from query and fragment to scheme, authority and host, and each helper answers with an
 * empty string for input it does not accept, which ends in a refusal.
 */
#include "processor/services/TrustedDownloadUrl.h"

namespace quillbeat
{
namespace
{
bool isSchemeCharacter (juce::juce_wchar c)
{
    // The ASCII bound is needed because isLetterOrDigit also accepts letters of other scripts.
    return (c < 128 && juce::CharacterFunctions::isLetterOrDigit (c)) || c == '+' || c == '-' || c == '.';
}

juce::String schemeOf (const juce::String& url)
{
    const int end = url.indexOf ("://");
    if (end <= 0)
        return {};
    const auto scheme = url.substring (0, end);
    for (auto c : scheme)
        if (!isSchemeCharacter (c))
            return {};
    return scheme;
}

bool isLabelCharacter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Lower-cased host of the authority, or empty when the authority is anything but host[:digits].
juce::String strictHost (const juce::String& authority)
{
    for (auto c : authority)
        if (c == '\\' || c == '@' || c == '%' || c <= ' ' || c == 0x7f || juce::CharacterFunctions::isWhitespace (c))
            return {};

    const auto host = authority.upToFirstOccurrenceOf (":", false, false).toLowerCase ();
    const auto port = authority.fromFirstOccurrenceOf (":", false, false);
    // Splitting at the first ":" leaves "443:1" of "host:443:1", which is refused; an empty port,
    // as in "host:", passes.
    if (!port.containsOnly ("0123456789"))
        return {};

    juce::StringArray labels;
    labels.addTokens (host, ".", "");
    if (labels.isEmpty ())
        return {};
    for (const auto& label : labels)
    {
        // Two dots in a row, or one at either end of the host, give an empty label.
        if (label.isEmpty ())
            return {};
        for (auto c : label)
            if (!isLabelCharacter (c))
                return {};
    }
    return host;
}
} // namespace

bool isTrustedDownloadUrl (const juce::String& url, const juce::String& makerDomain)
{
    // Cutting first keeps a "://" or a host name inside the query or fragment out of the decision.
    const auto cut = url.upToFirstOccurrenceOf ("#", false, false).upToFirstOccurrenceOf ("?", false, false);
    if (!schemeOf (cut).equalsIgnoreCase ("https") || makerDomain.isEmpty ())
        return false;

    auto rest = cut.fromFirstOccurrenceOf ("://", false, false);
    while (rest.startsWithChar ('/'))
        rest = rest.substring (1);

    const auto host = strictHost (rest.upToFirstOccurrenceOf ("/", false, false));
    const auto domain = makerDomain.toLowerCase ();
    // The added dot keeps "notveldmark.com" from matching "veldmark.com".
    return host.isNotEmpty () && (host == domain || host.endsWith ("." + domain));
}
} // namespace quillbeat
