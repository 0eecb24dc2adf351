/*
 * Checks how a parsed JSON value becomes a release with a version, a download link and notes. The
 * helper parse feeds JSON text through JUCE's parser into parseRelease, with settings whose maker
 * domain is maker.tld. Link and notes tests put extra members next to a fixed version, so a
 * release exists in each case and the member under test decides the outcome. Two helpers, the
 * installer link test and the trimmed property reader, are also called directly.
 */
#include "processor/services/ReleaseRecord.h"

#include <gtest/gtest.h>

using namespace quillbeat;

namespace
{
ServiceSettings makerSettings ()
{
    ServiceSettings settings;
    settings.makerDomain = "maker.tld";
    return settings;
}

// Text that is not valid JSON gives a void value, which parseRelease answers with an empty
// optional just as it does for a value that is no release.
std::optional<UpdateInfo> parse (const juce::String& json)
{
    return parseRelease (juce::JSON::parse (json), makerSettings ());
}
} // namespace

TEST (ReleaseRecord, OnlyAnObjectWithAVersionIsARelease)
{
    // A null expectation means no release. The version may be a string or a number, so 2.6 without
    // quotes reads as "2.6", but an object or null does not count. A string is normalised first,
    // which leaves nothing of " v " and so no release.
    const std::pair<const char*, const char*> cases[] = {
        {"[{\"version\": \"2.6.0\"}]", nullptr},
        {"", nullptr},
        {"\"2.6.0\"", nullptr},
        {"{}", nullptr},
        {"{\"version\": \"\"}", nullptr},
        {"{\"version\": \" v \"}", nullptr},
        {"{\"version\": {\"major\": 2}}", nullptr},
        {"{\"version\": null}", nullptr},
        {"{\"version\": 2.6}", "2.6"},
        {"{\"version\": 3}", "3"},
        {"{\"version\": \" v2.6.1 \"}", "2.6.1"},
    };
    for (const auto& [json, version] : cases)
    {
        const auto release = parse (json);
        // This must be an ASSERT, because the code below dereferences the optional, which is
        // undefined when it is empty.
        ASSERT_EQ (release.has_value (), version != nullptr) << json;
        if (version != nullptr)
        {
            EXPECT_EQ (release->version, version) << json;
        }
    }
}

TEST (ReleaseRecord, DownloadLinkFallbacksAndTrust)
{
    struct Case
    {
        const char* name;
        const char* members;
        const char* expected;
    };
    // The Windows members come before the general ones, and a camel-case name is read only when
    // its snake-case twin is empty after trimming. So x.pkg in download_url_win hides
    // downloadUrlWin although it is no Windows installer. A link that looks like an installer but
    // fails the trust test is replaced by the product page, while a link that is no Windows
    // installer counts as absent and may end in an empty result.
    const Case cases[] = {
        {"windows link on a subdomain taken, trimmed",
         R"("download_url_win": "  https://dl.maker.tld/quillbeat-2.6.0-win-setup.exe ")",
         "https://dl.maker.tld/quillbeat-2.6.0-win-setup.exe"},
        {"camel-case fallback when the first is empty",
         R"("download_url_win": " ", "downloadUrlWin": "https://dl.maker.tld/a-win.zip")",
         "https://dl.maker.tld/a-win.zip"},
        {"rejected first name does not consult its fallback",
         R"("download_url_win": "https://dl.maker.tld/x.pkg", "downloadUrlWin": "https://dl.maker.tld/a-win.zip")", ""},
        {"mac package then general windows zip",
         R"("download_url_win": "https://dl.maker.tld/quillbeat-mac.pkg", "download_url": "https://dl.maker.tld/quillbeat-win.zip")",
         "https://dl.maker.tld/quillbeat-win.zip"},
        {"general camel-case fallback", R"("downloadUrl": "https://maker.tld/v1/release/download/WIN")",
         "https://maker.tld/v1/release/download/WIN"},
        {"installer on another domain becomes the product page",
         R"("download_url_win": "https://evil.example/quillbeat-win-setup.exe")", "https://maker.tld/qb"},
        {"installer over plain http becomes the product page",
         R"("download_url_win": "http://dl.maker.tld/quillbeat-win-setup.exe")", "https://maker.tld/qb"},
        {"lookalike with a backslash becomes the product page",
         R"("download_url_win": "https://evil.example\\.maker.tld/quillbeat-win-setup.exe")", "https://maker.tld/qb"},
        {"userinfo lookalike becomes the product page",
         R"("download_url_win": "https://maker.tld@evil.example/quillbeat-win-setup.exe")", "https://maker.tld/qb"},
        {"no windows download at all", R"("download_url": "https://dl.maker.tld/notes.html")", ""},
        {"nothing", "", ""},
    };
    for (const auto& c : cases)
    {
        // The comma is added only when the case has members, since a trailing comma before the
        // closing brace is not valid JSON.
        const auto release =
            parse (juce::String ("{\"version\": \"2.6.0\"") + (*c.members ? ", " : "") + c.members + "}");
        ASSERT_TRUE (release.has_value ()) << c.name;
        EXPECT_EQ (release->downloadUrl, c.expected) << c.name;
    }
}

TEST (ReleaseRecord, WindowsInstallerLinks)
{
    const auto settings = makerSettings ();
    // Letter case does not matter. Below /v1/release/download/ the last path segment must be win,
    // so quillbeat-win-setup.exe is refused there although the same kind of name passes elsewhere.
    // A .pkg in the name rules a link out even when .exe follows it. These rows cover the form of
    // a link; the fallback test above covers links to foreign hosts.
    const std::pair<const char*, bool> cases[] = {
        {"https://dl.maker.tld/Quillbeat-2.6.0-Win-Setup.exe", true},
        {"https://dl.maker.tld/x-win-beta-setup.exe", true},
        {"https://dl.maker.tld/x-win.zip", true},
        {"https://dl.maker.tld/quillbeat.exe", true},
        {"https://dl.maker.tld/other.exe", false},
        {"https://maker.tld/v1/release/download/2.6.0/win", true},
        {"https://maker.tld/v1/release/download/2.6.0/WIN", true},
        {"https://maker.tld/v1/release/download/quillbeat-win-setup.exe", false},
        {"https://maker.tld/v1/release/download/mac", false},
        {"https://dl.maker.tld/quillbeat-mac.pkg.exe", false},
        {"https://dl.maker.tld/quillbeat-win-setup.PKG", false},
        {"HTTPS://MAKER.TLD/QB", false},
        {"   ", false},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ (isWindowsInstallerUrl (url, settings), expected) << url;
    EXPECT_EQ (productPageUrl (settings), "https://maker.tld/qb");
}

TEST (ReleaseRecord, NotesPreferUserNotesElseTheClientSection)
{
    const auto bullet = juce::String::charToString (0x2022);
    struct Case
    {
        const char* name;
        const char* members;
        juce::String expected;
    };
    // User notes are taken whole and need no markers, whereas body and release_notes count only
    // for their client section. The source is chosen before the section is looked for: a body that
    // holds text but no markers gives empty notes, and release_notes is left unread.
    const Case cases[] = {
        {"user notes win",
         R"("user_release_notes": "## Fixes\n- faster", "body": "<!-- client -->other<!-- /client -->")",
         "Fixes\n" + bullet + " faster"},
        {"blank user notes fall back to the body",
         R"("user_release_notes": "  ", "body": "dev <!-- client -->**New**<!-- /client --> dev")", "New"},
        {"release_notes when the body is empty",
         R"("body": "", "release_notes": "<!-- client -->> quoted<!-- /client -->")", "quoted"},
        {"body without markers gives nothing and release_notes is not read",
         R"("body": "no markers", "release_notes": "<!-- client -->x<!-- /client -->")", ""},
        {"no notes at all", "", ""},
    };
    for (const auto& c : cases)
    {
        const auto release =
            parse (juce::String ("{\"version\": \"2.6.0\"") + (*c.members ? ", " : "") + c.members + "}");
        ASSERT_TRUE (release.has_value ()) << c.name;
        EXPECT_EQ (release->notes, c.expected) << c.name;
    }

    // The length limit applies inside parseRelease too: 700 letters come out as 600 and three
    // dots.
    const auto long700 =
        parse ("{\"version\": \"2.6\", \"user_release_notes\": \"" + juce::String::repeatedString ("n", 700) + "\"}");
    ASSERT_TRUE (long700.has_value ());
    EXPECT_EQ (long700->notes, juce::String::repeatedString ("n", 600) + "...");
}

TEST (ReleaseRecord, ReadTrimmedPropertyUsesTheFallbackOnlyWhenEmpty)
{
    // An empty value is one that is missing, blank after trimming or not readable as text. The
    // number 2.5 becomes "2.5", the list gives an empty string, and a void record can be asked
    // without harm to the caller.
    const auto record = juce::JSON::parse (R"({"a": "  x ", "b": " ", "c": "y", "n": 2.5, "flag": true, "list": [1]})");
    EXPECT_EQ (readTrimmedProperty (record, "a", "c"), "x");
    EXPECT_EQ (readTrimmedProperty (record, "b", "c"), "y");
    EXPECT_EQ (readTrimmedProperty (record, "missing", "c"), "y");
    EXPECT_EQ (readTrimmedProperty (record, "b"), "");
    EXPECT_EQ (readTrimmedProperty (record, "n"), "2.5");
    EXPECT_EQ (readTrimmedProperty (record, "list"), "");
    EXPECT_EQ (readTrimmedProperty (juce::var (), "a"), "");
}
