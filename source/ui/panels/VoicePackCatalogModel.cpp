/*
 * Supplies the voice table with its rows, colours and cell components, and turns clicks in the
 * status column into callbacks. The current voice, the highlighted voice and the row list are
 * replaced together by a reload, and painting, texts and clicks all read that state. Neither a
 * reload nor a new palette touches the table, so cells already shown keep their old content until
 * the table asks for them again.
 */
#include "ui/panels/VoicePackCatalogModel.h"

#include "common/UiTexts.h"
#include "ui/panels/VoicePackNameCell.h"
#include "ui/panels/VoicePackStatusCell.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
CatalogStatus describeVoicePackStatus (const VoicePackInfo& row, int currentPack, std::optional<int> highlightedPack,
                                       const ThemePalette& palette)
{
    // The cases are tried in order and the first match wins: with pack 3 both current and
    // highlighted, an installed row 3 reads as current. An empty highlightedPack equals no pack.
    const auto accent = skinAccent (palette);
    if (!row.installed)
        return {textNotInstalled (), palette.textMuted, accent};
    if (row.pack == currentPack)
        return {textInstalled () + textListSeparator () + textCurrent (), accent, accent};
    if (highlightedPack == row.pack)
        return {textInstalled () + textListSeparator () + textSelected (), palette.textSecondary, accent};
    return {textInstalled (), palette.text, accent};
}

VoicePackCatalogModel::VoicePackCatalogModel () : palette (makeThemePalette (kSkinAirport)) {}

void VoicePackCatalogModel::reloadCatalog (int current, std::optional<int> highlighted,
                                           std::vector<VoicePackInfo> newRows)
{
    currentPack = current;
    highlightedPack = highlighted;
    rows = std::move (newRows);
}

void VoicePackCatalogModel::setPalette (const ThemePalette& newPalette, float scale)
{
    palette = newPalette;
    // std::max would return a NaN scale unchanged, because comparisons with NaN are false, so it
    // is caught first. A scale of 0.5 becomes 0.75, and 1.25 stays.
    uiScale = std::isnan (scale) ? 0.75f : std::max (scale, 0.75f);
}

CatalogStatus VoicePackCatalogModel::describeStatus (int row) const
{
    if (!isRow (row))
        return {};
    return describeVoicePackStatus (rows[(size_t)row], currentPack, highlightedPack, palette);
}

juce::Colour VoicePackCatalogModel::nameColour (const VoicePackInfo& row) const
{
    // Current comes before highlighted, as in the status text, but the installed flag plays no
    // part in the name's colour.
    if (row.pack == currentPack)
        return skinAccent (palette);
    if (highlightedPack == row.pack)
        return palette.textSecondary;
    return palette.text;
}

int VoicePackCatalogModel::getNumRows ()
{
    return (int)rows.size ();
}

// The table's own selection flag is ignored; the fill follows the current and highlighted voices,
// and other rows alternate, with row 0 in the surface colour and row 1 in the button colour.
void VoicePackCatalogModel::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool)
{
    if (!isRow (row))
        return;
    const auto& info = rows[(size_t)row];
    if (info.pack == currentPack)
        g.setColour (palette.highlight);
    else if (highlightedPack == info.pack)
        g.setColour (palette.well);
    else
        g.setColour (row % 2 == 1 ? palette.button : palette.surface);
    g.fillRect (0, 0, width, height);
    if (width > 0)
    {
        g.setColour (palette.outline);
        g.fillRect (0, height - 1, width, 1);
    }
}

void VoicePackCatalogModel::paintCell (juce::Graphics&, int, int, int, int, bool)
{
    // The cells are components.
}

juce::Component* VoicePackCatalogModel::refreshComponentForCell (int row, int column, bool, juce::Component* existing)
{
    if (!isRow (row) || (column != kVoiceNameColumnId && column != kVoiceStatusColumnId))
    {
        // The table hands over ownership of existing: it must be returned for reuse or deleted
        // here, or it would leak. Deleting null is harmless.
        delete existing;
        return nullptr;
    }

    const auto& info = rows[(size_t)row];
    if (column == kVoiceNameColumnId)
    {
        // The cast yields null both for no component and for one of another type, so either case
        // gets a new cell.
        auto* cell = dynamic_cast<VoicePackNameCell*> (existing);
        if (cell == nullptr)
        {
            delete existing;
            cell = new VoicePackNameCell ();
        }
        cell->setContent (info.displayName, nameColour (info), uiScale);
        return cell;
    }

    auto* cell = dynamic_cast<VoicePackStatusCell*> (existing);
    if (cell == nullptr)
    {
        delete existing;
        cell = new VoicePackStatusCell ();
    }
    const auto status = describeStatus (row);
    // The row is passed on every refresh because the table may reuse a cell for another row. The
    // callbacks look up the voice by row at click time.
    cell->setContent (
        status.text, status.textColour, status.hoverColour, uiScale, row,
        [this] (int r, const juce::MouseEvent& e) { cellClicked (r, kVoiceStatusColumnId, e); },
        [this] (int r, const juce::MouseEvent& e) { cellDoubleClicked (r, kVoiceStatusColumnId, e); });
    return cell;
}

void VoicePackCatalogModel::cellClicked (int row, int column, const juce::MouseEvent&)
{
    if (column != kVoiceStatusColumnId || !isRow (row) || !rows[(size_t)row].installed)
        return;
    const int voice = rows[(size_t)row].pack;
    // Clicking the voice already in use reports nothing, whereas a double-click below reports it
    // too.
    if (voice != currentPack && onVoicePackSelect)
        onVoicePackSelect (voice);
}

void VoicePackCatalogModel::cellDoubleClicked (int row, int column, const juce::MouseEvent&)
{
    if (column != kVoiceStatusColumnId || !isRow (row) || !rows[(size_t)row].installed)
        return;
    if (onVoicePackSwitch)
        onVoicePackSwitch (rows[(size_t)row].pack);
}
} // namespace quillbeat
