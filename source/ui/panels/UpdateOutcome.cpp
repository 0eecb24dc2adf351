/*
 * Carries a manual release check from the request to what the user sees and chooses. The request
 * packs its context into captures, the session's callback posts the result to the message thread,
 * and the outcome is shown there as a dialog or a message. An answer in the update dialog comes
 * back through a copied set of holdings, which either opens the download page, stores the skipped
 * version or does nothing more. Components are held by safe pointers across these gaps, so each
 * later step can tell whether its anchor still exists.
 */
#include "ui/panels/UpdateOutcome.h"

#include "common/ProductInfo.h"
#include "common/UiTexts.h"
#include "processor/services/ReleaseRecord.h"
#include "processor/services/TrustedDownloadUrl.h"
#include "ui/look/DialogUnits.h"
#include "ui/look/PluginDialogWindow.h"
#include "ui/look/StandardDialogs.h"
#include "ui/panels/UpdateAvailableContent.h"

namespace quillbeat
{
namespace
{
// In dialog units; scaled with the same factor the content receives, so the window and its layout
// grow together.
constexpr float kUpdateDialogHeightUnits = 400.0f;

// What the dialog's answer needs, copied: the window ends before anything else happens.
struct UpdateDialogHoldings
{
    juce::Component::SafePointer<PluginDialogWindow> window;
    EditorSession* session = nullptr;
    UpdateInfo info;
    juce::String version;
    juce::Component::SafePointer<juce::Component> anchor;
    ThemePalette palette;
    float scale = 1.0f;
};

void handleUpdateDialogResult (int choice, const UpdateDialogHoldings& holdings)
{
    // Closed first, so that a failure message opened below does not compete with a dialog that is
    // still modal. The 0 only ends the modal state; the answer is in choice, and this is not
    // kUpdateChoiceSkipVersion, which is also 0.
    if (holdings.window != nullptr)
        holdings.window->exitModalState (0);
    // The session lives as long as the window the dialog was opened over.
    if (holdings.anchor == nullptr || holdings.session == nullptr)
        return;
    // kUpdateChoiceLater matches neither branch, so nothing is stored for it.
    if (choice == kUpdateChoiceDownloadNow)
        openDownloadPage (holdings.info, holdings.anchor.getComponent (), *holdings.session, holdings.palette,
                          holdings.scale);
    else if (choice == kUpdateChoiceSkipVersion)
        holdings.session->skipVersion (holdings.version);
}
} // namespace

void checkForUpdatesInteractive (juce::Component* anchor, EditorSession& session, const ThemePalette& palette,
                                 float scale, std::function<void (const UpdateInfo&)> onUpdateAvailable,
                                 std::function<void ()> onFinished)
{
    // Filled by position: the order must follow the members of UpdateCheckCaptures.
    UpdateCheckCaptures captures{
        anchor, &session, palette, scale, std::move (onUpdateAvailable), std::move (onFinished)};
    session.checkForUpdates (postUpdateCheckOutcome (std::move (captures)), true);
}

UpdateCallback postUpdateCheckOutcome (UpdateCheckCaptures captures)
{
    return [captures = std::move (captures)] (UpdateCheckResult result)
    {
        // The captures are copied rather than moved, because the enclosing lambda is not mutable
        // and its captures are const; the result is its own parameter and can be moved on.
        juce::MessageManager::callAsync ([captures, result = std::move (result)]
                                         { showUpdateCheckOutcome (captures, result); });
    };
}

void showUpdateCheckOutcome (const UpdateCheckCaptures& captures, const UpdateCheckResult& result)
{
    auto* anchor = captures.anchor.getComponent ();
    // This return also skips onFinished, so callers cannot count on that callback once the anchor
    // is gone.
    if (anchor == nullptr || captures.session == nullptr)
        return;

    // Tested before reachable, so an available update is shown whatever that flag says.
    if (result.updateAvailable)
    {
        if (captures.onUpdateAvailable)
            captures.onUpdateAvailable (result.info);
        else
            showUpdateAvailableDialog (anchor, captures.palette, captures.scale, *captures.session, result.info);
    }
    else if (result.reachable)
        showMessageDialog (anchor, captures.palette, captures.scale, textSoftwareUpdate (),
                           textUpToDate (kVersionString), textDismiss ());
    else
        showMessageDialog (anchor, captures.palette, captures.scale, textUpdateCheckFailed (),
                           textUpdateServerUnreachable (), textDismiss ());

    // With the update dialog this runs while the dialog is still open, since opening it does not
    // wait for an answer.
    if (captures.onFinished)
        captures.onFinished ();
}

void showUpdateAvailableDialog (juce::Component* anchor, const ThemePalette& palette, float scale,
                                EditorSession& session, const UpdateInfo& info)
{
    const auto message = textUpdateAvailableDetails (kVersionString, info.version, info.notes);
    auto* window = new PluginDialogWindow (palette.surface);
    // The window is created before the content because the callback needs a pointer to it. The
    // release info is copied, as the caller's reference may be gone by the time a button is
    // pressed.
    UpdateDialogHoldings holdings{window, &session, info, info.version, anchor, palette, scale};
    auto* content = new UpdateAvailableContent (
        palette, scale, message, [holdings] (int choice) { handleUpdateDialogResult (choice, holdings); });
    showInDialogWindow (window, anchor, content, scaledPx (kDialogWidthUnits, scale),
                        scaledPx (kUpdateDialogHeightUnits, scale), scale);
}

juce::String downloadUrlOrProductPage (const UpdateInfo& info, const ServiceSettings& settings)
{
    const auto url = info.downloadUrl.trim ();
    // The trimmed string is both tested and returned, so the address opened is exactly the one
    // that passed.
    if (url.isNotEmpty () && isTrustedDownloadUrl (url, settings.makerDomain))
        return url;
    return productPageUrl (settings);
}

void openDownloadPage (const UpdateInfo& info, juce::Component* anchor, EditorSession& session,
                       const ThemePalette& palette, float scale)
{
    const auto address = downloadUrlOrProductPage (info, session.getServiceSettings ());
    // An empty address is not handed to the session; it leads to the same message as a failed
    // opening.
    if (address.isNotEmpty () && session.openAddress (address))
        return;
    showMessageDialog (anchor, palette, scale, textDownloadFailed (), textCannotOpenBrowser (), textDismiss ());
}
} // namespace quillbeat
