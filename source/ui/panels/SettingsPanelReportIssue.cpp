// The Report Issue form of the Settings page: the description is checked, the report's contents are
// shown for confirmation, and only a confirmed, trimmed description goes on to the window.
#include "ui/panels/SettingsPanel.h"

#include "common/UiTexts.h"
#include "ui/look/StandardDialogs.h"

namespace quillbeat
{
void SettingsPanel::submitFeedbackFromPanel ()
{
    const auto description = issueEditor.getText ().trim ();
    auto* anchor = getParentComponent ();
    if (description.isEmpty ())
    {
        showMessageDialog (anchor, palette, uiScale, textIssueFeedbackTitle (), textPleaseBrieflyDescribeTheIssue (),
                           textDismiss ());
        return;
    }

    const auto preview = session.describeFeedbackContents (description);
    juce::Component::SafePointer<SettingsPanel> page (this);
    showConfirmDialog (anchor, palette, uiScale, textIssueFeedbackTitle (), preview, textSend (), textCancelFeedback (),
                       [page, description] (bool confirmed)
                       {
                           if (page != nullptr)
                               page->onFeedbackConfirmed (confirmed, description);
                       });
}

void SettingsPanel::onFeedbackConfirmed (bool confirmed, const juce::String& description)
{
    if (confirmed && onSubmitFeedback)
        onSubmitFeedback (description);
}
} // namespace quillbeat
