#pragma once

#include "speech/SpeechAssetLibrary.h"
#include "ui/look/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

// The voice table's model: one row per voice of the speech pack, a name and a status cell. A click on
// the status of an installed voice that is not the current one selects it; a double-click on an
// installed voice asks for a switch. It never changes the session itself.
namespace quillbeat
{
inline constexpr int kVoiceNameColumnId = 11;
inline constexpr int kVoiceStatusColumnId = 12;

// What a status cell shows.
struct CatalogStatus
{
    juce::String text;
    juce::Colour textColour;
    juce::Colour hoverColour;
};

// The status of one voice: not installed, installed and current, installed and selected, or installed.
// The current voice wins over the highlighted one.
CatalogStatus describeVoicePackStatus (const VoicePackInfo& row, int currentPack, std::optional<int> highlightedPack,
                                       const ThemePalette& palette);

class VoicePackCatalogModel final : public juce::TableListBoxModel
{
public:
    using VoiceAction = std::function<void (int voice)>;

    VoicePackCatalogModel ();

    // Stores both and takes the rows; the owner then lets the table update its content.
    void reloadCatalog (int current, std::optional<int> highlighted, std::vector<VoicePackInfo> newRows);
    void setPalette (const ThemePalette& newPalette, float scale);
    void setOnVoicePackSelect (VoiceAction action) { onVoicePackSelect = std::move (action); }
    void setOnVoicePackSwitch (VoiceAction action) { onVoicePackSwitch = std::move (action); }

    CatalogStatus describeStatus (int row) const;
    const std::vector<VoicePackInfo>& getRows () const { return rows; }
    int getCurrentPack () const { return currentPack; }
    std::optional<int> getHighlightedPack () const { return highlightedPack; }
    float getUiScale () const { return uiScale; }

    int getNumRows () override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int column, bool selected, juce::Component* existing) override;
    void cellClicked (int row, int column, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int column, const juce::MouseEvent&) override;

private:
    bool isRow (int row) const { return row >= 0 && row < (int)rows.size (); }
    juce::Colour nameColour (const VoicePackInfo& row) const;

    std::vector<VoicePackInfo> rows;
    int currentPack = 0;
    std::optional<int> highlightedPack;
    ThemePalette palette;
    float uiScale = 1.0f;
    VoiceAction onVoicePackSwitch, onVoicePackSelect;
};
} // namespace quillbeat
