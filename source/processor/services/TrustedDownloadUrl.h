#pragma once

#include <juce_core/juce_core.h>

// The test a download link must pass before the product offers it: https to the maker's domain,
// judged on the host a browser would actually go to.
namespace quillbeat
{
// True for an https URL whose host is makerDomain or a subdomain of it. The authority is parsed
// strictly: a backslash, "@", "%", white space or a control character in it, a label that is not
// ASCII letters, digits and hyphens, or a port that is not digits rejects the URL, because
// browsers read such authorities differently from a plain split at "/" and ":".
bool isTrustedDownloadUrl (const juce::String& url, const juce::String& makerDomain);
} // namespace quillbeat
