#include "processor/services/TrustedDownloadUrl.h"

#include <gtest/gtest.h>

using namespace quillbeat;

namespace
{
constexpr const char* kMaker = "maker.tld";
}

TEST (TrustedDownloadUrl, HttpsToTheMakerDomainOrASubdomainIsTrusted)
{
    const char* trusted[] = {
        "https://maker.tld/qb",
        "https://dl.maker.tld/quillbeat-2.6.0-win-setup.exe",
        "HTTPS://DL.MAKER.TLD/Quillbeat.exe",
        "https://a.b.maker.tld:443/x",
        "https://dl.maker.tld:/x",
        "https:///dl.maker.tld/x",
        "https://dl.maker.tld?from=evil.example",
        "https://dl.maker.tld#@evil.example",
        "https://dl.maker.tld/path/with@sign/and%20space",
        "https://xn--bcher-kva.maker.tld/x",
    };
    for (const auto* url : trusted)
        EXPECT_TRUE (isTrustedDownloadUrl (url, kMaker)) << url;
}

TEST (TrustedDownloadUrl, LookalikesAndAuthoritiesABrowserReadsOtherwiseAreNot)
{
    const char* untrusted[] = {
        "http://dl.maker.tld/x",              // not https
        "ftp://dl.maker.tld/x",               // not https
        "dl.maker.tld/x",                     // no scheme
        "https:dl.maker.tld/x",               // no "://"
        "https://maker.tld.evil.example/x",   // the domain followed by another
        "https://evilmaker.tld/x",            // same letters without the dot
        "https://evil.example\\.maker.tld/x", // a browser goes to evil.example
        "https://evil.example\\@maker.tld/x", // backslash and userinfo
        "https://maker.tld@evil.example/x",   // userinfo: the host is evil.example
        "https://user:pw@dl.maker.tld/x",     // userinfo, even on the maker's host
        "https://evil.example%2emaker.tld/x", // percent-encoded dot
        "https://dl.maker%2Etld/x",           // percent-encoded host
        "https://dl.maker.tld:44x3/x",        // port that is not digits
        "https://dl .maker.tld/x",            // white space
        "https://dl.maker.tld\t/x",           // control character
        "https://dl..maker.tld/x",            // empty label
        "https://maker.tld./x",               // trailing dot
        "https://[::1]/x",                    // not a name
        "https://evil.example/maker.tld",     // the domain only in the path
        "https:///",                          // no host
        "",
    };
    for (const auto* url : untrusted)
        EXPECT_FALSE (isTrustedDownloadUrl (url, kMaker)) << url;

    // Non-ASCII lookalikes: a fullwidth full stop, and a Cyrillic "а" in the domain.
    EXPECT_FALSE (
        isTrustedDownloadUrl (juce::String::fromUTF8 ("https://evil.example\xef\xbc\x8emaker.tld/x"), kMaker));
    EXPECT_FALSE (isTrustedDownloadUrl (juce::String::fromUTF8 ("https://dl.m\xd0\xb0ker.tld/x"), kMaker));
    EXPECT_FALSE (isTrustedDownloadUrl ("https://dl.maker.tld/x", ""));
}
