/*
 * Turns the JSON record of a release endpoint into an UpdateInfo. parseRelease drives the rest: it
 * insists on a version, then gathers the notes, then picks a link and checks it against the
 * maker's domain. The helpers read members as text only, so a missing member or an object in its
 * place reads as empty and leads to a fallback or an empty field.
 */
#include "processor/services/ReleaseRecord.h"

#include "processor/services/ReleaseNotesText.h"
#include "processor/services/ReleaseVersion.h"
#include "processor/services/TrustedDownloadUrl.h"

namespace quillbeat
{
namespace
{
// An object's text of a member ("Object 0x..." from juce::var would pass as a version).
juce::String textOf (const juce::var& record, const char* name)
{
    const auto value = record.getProperty (name, {});
    if (value.isString () || value.isInt () || value.isInt64 () || value.isDouble () || value.isBool ())
        return value.toString ();
    return {};
}
} // namespace

juce::String productPageUrl (const ServiceSettings& settings)
{
    return "https://" + settings.makerDomain + "/qb";
}

juce::String readTrimmedProperty (const juce::var& record, const char* name, const char* fallbackName)
{
    const auto text = textOf (record, name).trim ();
    if (text.isEmpty () && fallbackName != nullptr)
        return textOf (record, fallbackName).trim ();
    return text;
}

bool isWindowsInstallerUrl (const juce::String& url, const ServiceSettings& settings)
{
    const auto s = url.trim ().toLowerCase ();
    if (s.isEmpty () || s == productPageUrl (settings).toLowerCase ())
        return false;
    if (s.contains ("-mac.pkg") || s.endsWith (".pkg"))
        return false;
    // On the download route the end of the link decides alone: ".../v1/release/download/2.6/win"
    // passes, while ".../2.6/mac" and ".../2.6/win?x=1" do not.
    if (s.contains ("/v1/release/download/"))
        return s.endsWith ("/win");
    if (s.contains ("-win-setup.exe") || s.contains ("-win-beta-setup.exe") || s.contains ("-win.zip"))
        return true;
    // The name may stand anywhere in the link, host included, but ".exe" must end it.
    return s.contains ("quillbeat") && s.endsWith (".exe");
}

juce::String pickWindowsDownloadUrl (const juce::var& record, const ServiceSettings& settings)
{
    for (const auto& [name, fallback] :
         {std::pair{"download_url_win", "downloadUrlWin"}, std::pair{"download_url", "downloadUrl"}})
    {
        // The second spelling is read only when the first is empty: a "download_url_win" that is
        // filled but no installer leads on to "download_url", not to "downloadUrlWin".
        const auto url = readTrimmedProperty (record, name, fallback);
        if (isWindowsInstallerUrl (url, settings))
            return url;
    }
    return {};
}

juce::String extractReleaseNotes (const juce::var& record)
{
    const auto userNotes = readTrimmedProperty (record, "user_release_notes");
    // Marks are removed before the cut, so the length limit counts characters the user sees.
    if (userNotes.isNotEmpty ())
        return truncateReleaseNotes (markdownToPlainText (userNotes));

    auto source = textOf (record, "body");
    if (source.isEmpty ())
        source = textOf (record, "release_notes");
    // Without both markers the section is empty and the release has no notes; text outside them
    // stays out of the dialog.
    const auto section = extractClientSection (source);
    if (section.isEmpty ())
        return {};
    return truncateReleaseNotes (markdownToPlainText (section));
}

std::optional<UpdateInfo> parseRelease (const juce::var& value, const ServiceSettings& settings)
{
    // juce::var counts arrays as objects too.
    if (value.getDynamicObject () == nullptr)
        return std::nullopt;

    UpdateInfo info;
    info.version = normaliseVersion (textOf (value, "version"));
    if (info.version.isEmpty ())
        return std::nullopt;

    info.notes = extractReleaseNotes (value);
    info.downloadUrl = pickWindowsDownloadUrl (value, settings);
    // A link that fails the check is swapped for the product page, so the update can still be
    // offered. An empty link stays empty, which checkLatestRelease takes as nothing to offer.
    if (info.downloadUrl.isNotEmpty () && !isTrustedDownloadUrl (info.downloadUrl, settings.makerDomain))
        info.downloadUrl = productPageUrl (settings);
    return info;
}
} // namespace quillbeat
