// Where the Settings page puts its controls: the scrolling column, top to bottom, and the fixed footer.
#include "ui/panels/SettingsPanel.h"

#include "common/UiTexts.h"
#include "ui/look/EngravedText.h"

#include <algorithm>

namespace quillbeat
{
namespace
{
// The column's area is as tall as any content can be: a cue preview of 20,000 bars is far taller than
// a screen and must still be reachable by scrolling the page.
constexpr int kColumnHeightLimit = 1 << 28;

// Every height taken from the column is first cut to what is left of it.
struct ColumnCursor
{
    int y;
    int left;

    int take (int height)
    {
        height = std::min (height, left);
        left -= height;
        return height;
    }

    // The component at the cursor, as tall as the column allows; the cursor moves below it.
    void place (juce::Component& component, int x, int width, int height)
    {
        component.setBounds (x, y, width, take (height));
        y += component.getHeight ();
    }

    void gap (int height) { y += take (height); }
};
} // namespace

void SettingsPanel::setVoicePackColumnWidths (int width)
{
    auto& header = voicePackTable.getHeader ();
    const int nameWidth = width * 7 / 10;
    header.setColumnWidth (kVoiceNameColumnId, nameWidth);
    header.setColumnWidth (kVoiceStatusColumnId, width - nameWidth);
}

void SettingsPanel::setCuePreviewColumnWidths (int width)
{
    auto& header = cuePreviewTable.getHeader ();
    header.setColumnWidth (kCuePreviewBarColumn, width / 3);
    header.setColumnWidth (kCuePreviewRecordedColumn, width / 3);
    header.setColumnWidth (kCuePreviewCueTextColumn, width - 2 * (width / 3));
}

int SettingsPanel::layoutContent (juce::Rectangle<int> area)
{
    const int pad = R (16);
    const int W = std::max (area.getWidth () - 2 * pad, 0);
    const int x = area.getX () + pad;
    ColumnCursor column{area.getY (), std::max (area.getHeight (), 0)};

    const int box = R (22), g = R (8);
    // A tick box and its label, centred in a row R(28) high.
    const auto optionRow = [&] (juce::ToggleButton& toggle, juce::Label& label, int labelWidth)
    {
        const int rowHeight = column.take (R (28));
        const int cy = column.y + rowHeight / 2;
        toggle.setBounds (x, cy - box / 2, box, box);
        label.setBounds (x + g + box, cy - R (7), labelWidth, R (14));
        column.y += rowHeight;
    };

    column.place (voicePackTitle, x, W, R (16));
    column.gap (R (8));

    const int tw = std::min (R (340), W);
    const int tx = x + (W - tw) / 2;
    column.place (voicePackTable, tx, tw, R (108));
    if (tw > 0)
        setVoicePackColumnWidths (tw);
    column.gap (R (8));
    column.place (voicePackHint, tx, tw, R (28));
    column.gap (R (12));

    optionRow (integerReadingToggle, integerReadingLabel, W - g - box);
    column.gap (R (12));

    // The System block: only the block's own height is cut; its parts keep their sizes.
    {
        const int yS = column.y;
        const int blockHeight = column.take (R (94));
        const int cw = std::min (R (84), W);
        const int iw = W - cw;
        systemTitle.setBounds (x, yS, iw, R (16));
        sampleRateLine.setBounds (x, yS + R (16) + R (8), iw, R (18));
        versionLine.setBounds (x, sampleRateLine.getY () + R (18) + R (8), iw, R (18));
        const int m = (2 * yS + R (16) + 3 * R (8) + 3 * R (18)) / 2;
        softwareUpdateButton.setBounds (x + iw + std::max ((cw - R (76)) / 2, 0), m - R (28) / 2 + R (5), R (76),
                                        R (28));
        column.y = yS + blockHeight;
    }
    column.gap (R (12));

    optionRow (reportIssueToggle, reportIssueTitle, W - g - box);
    column.gap (R (12));
    updateReportIssueVisibility ();
    if (reportIssueExpanded)
    {
        column.gap (R (8));
        column.place (reportIssueHint, x, W, R (28));
        column.gap (R (8));
        column.place (issueEditor, x, W, R (56));
        column.gap (R (8));
        column.place (reportIssueButton, x, std::min (R (72), W), R (36));
        column.gap (R (12));
    }

    optionRow (debugLogToggle, debugLogLabel, R (120));
    column.gap (R (8));
    const int yD = column.y;
    updateDebugViewVisibility ();
    if (!debugLogVisible)
        return yD;

    const int previewX = x + (W - tw) / 2;
    if (!previewRows.empty ())
    {
        column.place (cuePreviewTable, previewX, tw,
                      (int)previewRows.size () * R (22) + cuePreviewTable.getHeaderHeight ());
        if (tw > 0)
            setCuePreviewColumnWidths (tw);
        return column.y;
    }
    column.place (noPreviewLabel, previewX, tw, R (24));
    return column.y;
}

void SettingsPanel::resized ()
{
    const int W = getWidth (), H = getHeight ();
    const auto rights = measureTextBlock (textAllRightsReserved (), uiScale);
    const auto link = measureTextBlock (textViewLicenseAgreement (), uiScale);
    const int cw = rights.getWidth (), ch = rights.getHeight ();
    const int lw = link.getWidth (), lh = link.getHeight ();

    rightsLineArea = {W / 2 - cw / 2, H - R (10) - ch, cw, ch};
    licenseLinkArea = {W / 2 - lw / 2, rightsLineArea.getY () - lh - R (4), lw, lh};
    markArea = {W - R (10) - R (48), H - R (10) - R (48), R (48), R (48)};

    viewport.setBounds (0, 0, W, std::max (H - lh - R (4) - R (68), 0));
    const int viewWidth = viewport.getWidth ();
    const int used = layoutContent ({0, 0, viewWidth, kColumnHeightLimit});
    content.setSize (viewWidth, std::max (used, viewport.getHeight ()));
}
} // namespace quillbeat
