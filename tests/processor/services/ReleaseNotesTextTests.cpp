/*
 * Checks the steps that turn raw release notes into short plain text: taking out the client
 * section, stripping Markdown and limiting the length. The steps are tested separately here, each
 * with exact expected strings.
 */
#include "processor/services/ReleaseNotesText.h"

#include <gtest/gtest.h>

using namespace quillbeat;

namespace
{
const juce::String kBullet = juce::String::charToString (0x2022);
}

TEST (ReleaseNotesText, ClientSectionLiesBetweenTheMarkers)
{
    // A section needs an opening marker with a closing one after it, otherwise the result is
    // empty. With two sections the first one counts, and white space around its text is trimmed.
    const std::pair<const char*, const char*> cases[] = {
        {"intro <!-- client --> For users \n<!-- /client --> internals", "For users"},
        {"<!-- client -->a<!-- /client -->b<!-- client -->c<!-- /client -->", "a"},
        {"<!-- client --><!-- /client -->", ""},
        {"no markers at all", ""},
        {"<!-- client --> open only", ""},
        {"closing only <!-- /client -->", ""},
        {"<!-- /client --> before <!-- client --> after", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (extractClientSection (text), expected) << text;
}

TEST (ReleaseNotesText, MarkdownBecomesPlainLines)
{
    // A heading mark needs a space after it: "## Fixes" keeps its words, while "#Fixes" yields
    // nothing. Blank lines vanish and CR, LF and CRLF each end a line.
    const std::pair<juce::String, juce::String> cases[] = {
        {"## Fixes", "Fixes"},
        {"#Fixes", ""},
        {"### New in **2.6**", "New in 2.6"},
        {"- Faster `render`", kBullet + " Faster render"},
        {"*   spaced item", kBullet + " spaced item"},
        {"**bold** line", "bold line"},
        {"> quoted", "quoted"},
        {">  - quoted item", kBullet + " quoted item"},
        {"one\r\n\r\n  two  \rthree\n\n\n", "one\ntwo\nthree"},
        {"  \n \t\n", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (markdownToPlainText (text), expected) << text;
}

TEST (ReleaseNotesText, TruncationCountsCodePoints)
{
    // This letter takes two bytes in UTF-8, so a limit counted in bytes would cut the text.
    const auto exact = juce::String::repeatedString (juce::String::charToString (0x00e9), kReleaseNotesMaxCharacters);
    EXPECT_EQ (truncateReleaseNotes (exact), exact);
    EXPECT_EQ (truncateReleaseNotes ("  " + exact + "\n"), exact);

    const auto long700 = juce::String::repeatedString ("ab", 350);
    const auto cut = truncateReleaseNotes (long700);
    // 700 characters become the first 600 plus three dots, so the result is longer than the limit
    // itself.
    EXPECT_EQ (cut.length (), 603);
    EXPECT_EQ (cut, long700.substring (0, 600) + "...");
}
