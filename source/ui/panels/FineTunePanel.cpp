// The fine-tune page as a component: its children, layout, the list of lanes, the refresh from the session,
// texts, theme and fonts.
#include "ui/panels/FineTunePanel.h"

#include "common/ShutdownBreadcrumbs.h"
#include "common/UiTexts.h"
#include "common/UserPrefs.h"
#include "ui/look/ComponentStyles.h"
#include "ui/look/PluginDialogWindow.h"
#include "ui/look/UiFonts.h"
#include "ui/panels/BarLaneRow.h"
#include "ui/panels/FineTuneGrid.h"

#include <algorithm>

namespace quillbeat
{
namespace
{
// Five digits cap the parsed bar number at 99999, so getIntValue cannot overflow.
constexpr int kGoToBarDigits = 5;
constexpr float kMinUiScale = 0.75f;
constexpr float kMinTextFieldWidth = 80.0f;
const juce::String kResetAllGlyph = juce::String::charToString ((juce::juce_wchar)0x21bb);

// Each length is rounded by itself, so a sum of rounded parts can differ from the rounded sum: at
// scale 0.75 a margin of 10 is 7.5 and becomes 8, two of them take 16 pixels, while 20 at that
// scale is 15. Code that must line up has to round the same pieces.
int r (float value)
{
    return roundHalfAway (value);
}

// Takes up to width pixels off the left of the area, never more than it has.
juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int width)
{
    // A negative width takes nothing, and with 20 pixels left a request for 34 gets those 20.
    // Controls placed after that get zero width instead of overlapping their neighbours.
    return area.removeFromLeft (std::clamp (width, 0, area.getWidth ()));
}

juce::Rectangle<int> takeRight (juce::Rectangle<int>& area, int width)
{
    return area.removeFromRight (std::clamp (width, 0, area.getWidth ()));
}
} // namespace

// Builds the page without fetching rows; those arrive with refreshFromProcessor. The session is
// held by reference and used again in the destructor, so it must outlive the panel.
FineTunePanel::FineTunePanel (EditorSession& sessionToShow)
    : session (sessionToShow), palette (makeThemePalette (kSkinAirport))
{
    // The stored preference goes through sanitizeGridMode first, because gridMode decides the cell
    // count of every lane.
    gridMode = sanitizeGridMode (UserPrefs::instance ().fineTuneGridMode.load ());
    autoOptimizeShown = session.takeEditorSnapshot ().fineTuneAutoOptimize;

    gridLabel.setJustificationType (juce::Justification::centredRight);
    goToBarLabel.setJustificationType (juce::Justification::centredRight);
    setComponentStyle (gridCombo, styles::qbFineTuneGridCombo);
    gridCombo.onChange = [this] { onGridComboChanged (); };
    setComponentStyle (autoButton, styles::qbAutoIconButton);
    // A click does not flip the button by itself. Its lit state is written from the session's
    // flag, here and in takeNewRows, so it shows the mode the current rows came with.
    autoButton.setClickingTogglesState (false);
    autoButton.setToggleState (autoOptimizeShown, juce::dontSendNotification);
    autoButton.onClick = [this] { restoreAutomaticLayout (); };

    // With letters and signs kept out, the parsed number is never negative. An empty field reads
    // as 0, and jumpToBar is called with that 0.
    goToBarEditor.setInputRestrictions (kGoToBarDigits, "0123456789");
    goToBarEditor.setJustification (juce::Justification::centred);
    goToBarEditor.onReturnKey = [this] { jumpToBar (goToBarEditor.getText ().getIntValue ()); };
    resetAllButton.onClick = [this] { confirmResetAll (); };

    // The panel is the list's model, so the list calls back into it until the destructor detaches
    // it. The row height set here is unscaled; setUiScale replaces it.
    rowList.setModel (this);
    rowList.setRowHeight (kRowHeight);
    rowList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    rowList.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    rowList.setOutlineThickness (0);
    // The list stays out of the focus order so that key presses go to the panel, which asks for
    // focus itself below.
    rowList.setWantsKeyboardFocus (false);
    rowList.getViewport ()->setScrollBarsShown (true, false);

    emptyLabel.setJustificationType (juce::Justification::centred);
    for (auto* label : {&inspectorTitle, &positionLabel, &positionValue, &durationLabel, &durationValue, &stretchLabel,
                        &stretchValue, &rateLabel, &muteLabel, &textLabel})
        label->setJustificationType (juce::Justification::centredLeft);
    hintLabel.setJustificationType (juce::Justification::topLeft);
    // A scale of 1 stops the label from squeezing long hints horizontally to make them fit.
    hintLabel.setMinimumHorizontalScale (1.0f);

    rateCombo.onChange = [this] { onRateComboChanged (); };
    setComponentStyle (muteToggle, styles::qbCheckboxToggle);
    muteToggle.setClickingTogglesState (false);
    muteToggle.onClick = [this] { onMuteToggleClicked (); };
    cueTextEditor.setMultiLine (false);
    // Return and focus loss share one commit, so pressing Return and then leaving the field runs
    // commitTextEdit twice for the same text.
    cueTextEditor.onReturnKey = [this] { commitTextEdit (); };
    cueTextEditor.onFocusLost = [this] { commitTextEdit (); };
    cueTextEditor.onEscapeKey = [this] { revertTextEdit (); };

    for (auto* child : std::initializer_list<juce::Component*>{
             &gridLabel,    &gridCombo,      &autoButton,    &goToBarLabel,  &goToBarEditor, &resetAllButton,
             &rowList,      &inspectorTitle, &positionLabel, &positionValue, &durationLabel, &durationValue,
             &stretchLabel, &stretchValue,   &rateLabel,     &rateCombo,     &muteToggle,    &muteLabel,
             &textLabel,    &cueTextEditor,  &hintLabel})
        addAndMakeVisible (child);
    // These two are added hidden: showRowsOrEmptyNote decides about the note, showBusyOverlay
    // about the overlay. The overlay comes last and so starts in front of its siblings.
    addChildComponent (emptyLabel);
    addChildComponent (busyOverlay);
    setWantsKeyboardFocus (true);

    setTheme (kSkinAirport);
    updateTexts ();
    fillGridCombo ();
    updateInspector ();
}

FineTunePanel::~FineTunePanel ()
{
    appendShutdownBreadcrumb ("finetune-dtor-begin");
    session.stopAudition ();
    endDialogsOpenedOver (*this);
    if (rowList.getModel () != nullptr)
    {
        // The model is this panel, so the list has to let go of it before teardown goes on;
        // afterwards it has no model left to ask for rows or lanes.
        rowList.setModel (nullptr);
        rowList.repaint ();
        rowList.updateContent ();
    }
    // The editor's look-and-feel may go first.
    for (auto* child : getChildren ())
        child->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
    appendShutdownBreadcrumb ("finetune-dtor-end");
}

// ---- The refresh ----

void FineTunePanel::refreshFromProcessor ()
{
    copyAuditionState (session.takeEditorSnapshot ().audition);
    // rowsRevision tells the session which rows the panel already holds. Rows are taken over only
    // when the answer says it includes them; otherwise the present copies, with any patched edits,
    // stay.
    auto status = session.getSettingsPanelStatus (rowsRevision, true);
    // This has to come before the rows are shown, because showRowsOrEmptyNote reads the flag it
    // sets.
    setAnalysisBusy (status.analysisInFlight);
    if (status.barPlanRowsIncluded)
        takeNewRows (std::move (status.barPlanRows), status.barPlanRevision, status.fineTuneAutoOptimize);
    // Needed even when no rows came: setAnalysisBusy hides the empty note when an analysis starts
    // but does not bring it back when the analysis ends.
    showRowsOrEmptyNote ();
}

void FineTunePanel::showRowsOrEmptyNote ()
{
    const bool hasRows = !rows.empty ();
    // With no rows there are two cases: idle shows the note, while a running analysis shows
    // neither note nor list, as the overlay already says what is going on.
    emptyLabel.setVisible (!hasRows && !analysisOverlayShown);
    rowList.setVisible (hasRows);
    resetAllButton.setEnabled (hasRows);
}

void FineTunePanel::copyAuditionState (const AuditionState& state)
{
    // The lanes are repainted only if one of these fields differs, which spares the work on
    // refreshes where nothing changed. A new field that the lanes draw must join this comparison,
    // or its changes will not show.
    const bool changed = state.auditionedBar != auditionState.auditionedBar ||
                         state.auditionLength != auditionState.auditionLength ||
                         state.auditionPending != auditionState.auditionPending ||
                         state.auditionPlaying != auditionState.auditionPlaying;
    auditionState = state;
    if (changed)
        repaintVisibleRows ();
}

// Replaces the panel's copies as a whole, including anything patched in after an edit. Pointers
// from findRow and findBlock into the old vector are invalid from here on.
void FineTunePanel::takeNewRows (std::vector<BarPlanRow> newRows, int revision, bool automatic)
{
    rowsRevision = revision;
    rows = std::move (newRows);
    // The index maps bars to positions in rows, so it must be rebuilt before pruneSelection, which
    // looks up blocks through it. A stale index would point into the old order or past the end.
    rowIndex.rebuild (rows);
    autoOptimizeShown = automatic;
    autoButton.setToggleState (autoOptimizeShown, juce::dontSendNotification);
    pruneSelection ();

    rowList.updateContent ();
    rowList.repaint ();
    showRowsOrEmptyNote ();
    updateInspector ();

    // Fresh rows are what a pending commit waits for, so their arrival takes its overlay down.
    if (commitOverlayPending)
        hideCommitOverlay ();
}

void FineTunePanel::pruneSelection ()
{
    // The erase call returns the next valid iterator; advancing an erased one would be undefined.
    for (auto it = selection.begin (); it != selection.end ();)
        it = findBlock (*it) == nullptr ? selection.erase (it) : std::next (it);
    // Keeps the rule that a primary key is also a selected key. If the primary's block in bar 5 is
    // gone and only a block in bar 3 is still selected, that one becomes primary; with nothing
    // left there is no primary.
    if (primaryKey && selection.count (*primaryKey) == 0)
        primaryKey = selection.empty () ? std::nullopt : std::optional<BlockKey> (*selection.begin ());
}

void FineTunePanel::setAnalysisBusy (bool busy)
{
    // Only a change of state acts. Without this, each refresh during an analysis would show the
    // overlay anew and put its spinner back to angle 0.
    if (busy == analysisOverlayShown)
        return;
    if (busy)
    {
        analysisOverlayShown = true;
        emptyLabel.setVisible (false);
        showBusyOverlay (textLoading ());
        return;
    }
    analysisOverlayShown = false;
    // Analysis and commit share one overlay, so the end of the analysis must not hide it while a
    // commit still needs it.
    if (!commitOverlayPending)
        hideBusyOverlay ();
}

void FineTunePanel::showBusyOverlay (const juce::String& message)
{
    busyOverlay.setPalette (palette);
    busyOverlay.setUiScale (std::max (uiScale, kMinUiScale));
    busyOverlay.setSpinnerSize ((float)kSpinnerSize);
    busyOverlay.setMessage (message);
    busyOverlay.setSpinnerAngle (0.0f);
    busyOverlay.setActive (true);
    busyOverlay.setVisible (true);
    // False leaves the keyboard focus where it is. Taking it from the cue text field would fire
    // that field's onFocusLost and commit a half-typed text.
    busyOverlay.toFront (false);
    // Painted now: what follows may hold the message thread.
    if (auto* peer = getPeer ())
        peer->performAnyPendingRepaintsNow ();
}

void FineTunePanel::hideBusyOverlay ()
{
    busyOverlay.setActive (false);
    busyOverlay.setVisible (false);
    busyOverlay.setMessage ({});
}

// ---- What the lanes read ----

int FineTunePanel::rowIndexForBar (int bar) const
{
    return rowIndex.indexOf (bar);
}

// Returns null for a bar without a lane, which the index reports as a negative position. The
// pointer leads into rows and holds only until takeNewRows swaps the vector.
const BarPlanRow* FineTunePanel::findRow (int bar) const
{
    const auto index = rowIndexForBar (bar);
    return index < 0 ? nullptr : &rows[(size_t)index];
}

BarPlanRow* FineTunePanel::findRowCopy (int bar)
{
    // The cast is sound because rows itself is not const; it lets reading and patching share one
    // lookup. Writing through the pointer changes the panel's copy, not the session.
    return const_cast<BarPlanRow*> (findRow (bar));
}

const CueBlockPlan* FineTunePanel::findBlock (const BlockKey& key) const
{
    // A key is a bar and a kind, so a bar is expected to hold one block of each kind; if there
    // were two, the first would be found.
    if (const auto* row = findRow (key.bar))
        for (const auto& block : row->blocks)
            if (block.kind == key.kind)
                return &block;
    return nullptr;
}

CueBlockPlan* FineTunePanel::findBlockCopy (const BlockKey& key)
{
    return const_cast<CueBlockPlan*> (findBlock (key));
}

int FineTunePanel::gridCellsForBar (const BarPlanRow& row) const
{
    return gridCellsForRow (row, gridMode);
}

bool FineTunePanel::isBlockSelected (int bar, int kind) const
{
    return selection.count ({bar, kind}) != 0;
}

bool FineTunePanel::isPrimaryBlock (int bar, int kind) const
{
    // An empty primaryKey compares unequal to any key, so no separate check is needed.
    return primaryKey == BlockKey{bar, kind};
}

bool FineTunePanel::canEdit ()
{
    if (!isEnabled ())
        return false;
    // The snapshot is taken anew on each call, so a task that has started since the last refresh
    // already blocks the edit.
    return !session.takeEditorSnapshot ().taskPending;
}

void FineTunePanel::repaintVisibleRows ()
{
    // This only paints the lanes again. Rows that were replaced or patched also need
    // rowList.updateContent, which leads to a new bind.
    if (auto* viewport = rowList.getViewport ())
        if (auto* content = viewport->getViewedComponent ())
            content->repaint ();
}

const juce::MouseCursor& FineTunePanel::getBlockDragCursor ()
{
    // Drawn on first use and then kept, so the returned reference stays good for the panel's
    // lifetime.
    if (!blockDragCursor.has_value ())
    {
        // A closed hand, 16 px: four knuckles over the palm and the thumb, white with a black outline.
        constexpr int kSize = 16;
        juce::Image hand (juce::Image::ARGB, kSize, kSize, true);
        juce::Graphics g (hand);
        juce::Path shape;
        shape.addRoundedRectangle (3.5f, 6.5f, 10.0f, 7.5f, 2.5f);
        // The four fingers start at x 3.5, 6, 8.5 and 11; the last ends at 13.5, flush with the
        // palm's right edge.
        for (int finger = 0; finger < 4; ++finger)
            shape.addRoundedRectangle (3.5f + 2.5f * (float)finger, 4.5f, 2.5f, 4.0f, 1.2f);
        shape.addRoundedRectangle (1.5f, 7.5f, 3.0f, 4.0f, 1.4f);
        // The order matters: the 2 px stroke is centred on each edge, and the white fill then
        // covers its inner half and the lines between the overlapping parts. What stays is about 1
        // px of black around the whole hand.
        g.setColour (juce::Colours::black);
        g.strokePath (shape, juce::PathStrokeType (2.0f));
        g.setColour (juce::Colours::white);
        g.fillPath (shape);
        blockDragCursor.emplace (hand, kSize / 2, kSize / 2);
    }
    return *blockDragCursor;
}

// ---- List model ----

int FineTunePanel::getNumRows ()
{
    return (int)rows.size ();
}

// Nothing to draw here, since each row is a BarLaneRow component, but the list's model has to
// define the method.
void FineTunePanel::paintListBoxItem (int, juce::Graphics&, int, int, bool) {}

// The list hands over ownership of existing: it must be either returned or deleted here, or it
// leaks. The list may also ask for positions past the last row, and null is the answer for those.
juce::Component* FineTunePanel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (row < 0 || row >= (int)rows.size ())
    {
        delete existing;
        return nullptr;
    }
    auto* lane = dynamic_cast<BarLaneRow*> (existing);
    if (lane == nullptr)
    {
        delete existing;
        lane = new BarLaneRow (*this);
    }
    // Lanes are reused as the list scrolls, so a lane that already exists is bound as well; it may
    // have shown another bar before.
    lane->bind (rows[(size_t)row]);
    return lane;
}

// ---- Layout and painting ----

void FineTunePanel::resized ()
{
    const float s = uiScale;
    const int width = getWidth ();
    headerArea = {0, 0, width, std::min (getHeight (), r (34 * s))};

    const int inset = r (4 * s);
    auto header = juce::Rectangle<int> (r (10 * s), inset, std::max (0, width - 2 * r (10 * s)),
                                        std::max (0, headerArea.getHeight () - 2 * inset));
    gridLabel.setBounds (takeLeft (header, r (34 * s)));
    takeLeft (header, r (6 * s));
    gridCombo.setBounds (takeLeft (header, r (96 * s)));
    takeLeft (header, r (8 * s));
    autoButton.setBounds (takeLeft (header, r (34 * s)));
    takeLeft (header, r (8 * s));
    // The right-hand controls are cut from what the left ones leave. At scale 1 everything needs
    // 20 for margins, 186 on the left and 160 on the right, 366 in all; in a narrower panel the
    // go-to-bar label, cut last, shrinks first.
    resetAllButton.setBounds (takeRight (header, r (34 * s)));
    takeRight (header, r (12 * s));
    goToBarEditor.setBounds (takeRight (header, r (48 * s)));
    takeRight (header, r (6 * s));
    goToBarLabel.setBounds (takeRight (header, r (60 * s)));

    const int gap = r (8 * s) / 2;
    const int below = std::max (0, getHeight () - headerArea.getBottom ());
    // The inspector is served before the list. At scale 1 and height 400 the header takes 34, the
    // inspector 108 from y 292, and the list runs from 38 for 250 pixels. At height 100 the
    // inspector gets the remaining 66 and the list height is held at 0.
    const int inspectorHeight = std::min (below, r (108 * s));
    inspectorArea = {0, getHeight () - inspectorHeight, width, inspectorHeight};
    const int listTop = headerArea.getBottom () + gap;
    listArea = {0, listTop, width, std::max (0, inspectorArea.getY () - gap - listTop)};
    rowList.setBounds (listArea);
    emptyLabel.setBounds (listArea.reduced (r (20 * s)));

    // The first term is the margin at which paint draws the card, the second the space inside it.
    // They are rounded apart so the first matches paint exactly.
    const int padX = r (10 * s) + r (8 * s);
    const int padY = r (6 * s);
    auto content = juce::Rectangle<int> (inspectorArea.getX () + padX, inspectorArea.getY () + padY,
                                         std::max (0, inspectorArea.getWidth () - 2 * padX),
                                         std::max (0, inspectorArea.getHeight () - 2 * padY));
    // A primary key whose block is not among the rows is laid out like no selection at all.
    const bool withPrimary = primaryKey && findBlock (*primaryKey) != nullptr;
    layoutInspector (content, withPrimary);

    busyOverlay.setBounds (getLocalBounds ());
    // The spinner sits a little above the middle: in a 600 by 400 panel at scale 1 its corner is
    // at 264, 148.
    const int spinner = r (72 * s);
    busyOverlay.setSpinnerBounds ({(width - spinner) / 2, (getHeight () - spinner) / 2 - r (16 * s), spinner, spinner});
    if (busyOverlay.isVisible ())
        busyOverlay.toFront (false);
}

void FineTunePanel::layoutInspector (juce::Rectangle<int> content, bool withPrimary)
{
    const float s = uiScale;
    if (!withPrimary)
    {
        // With nothing selected the hint gets the whole inspector, and the fields keep the bounds
        // they had.
        hintLabel.setBounds (content);
        return;
    }
    const auto takeRow = [&content] (int height)
    { return content.removeFromTop (std::min (content.getHeight (), height)); };
    inspectorTitle.setBounds (takeRow (r (16 * s)));
    takeRow (r (3 * s));
    auto fields = takeRow (r (26 * s));
    takeRow (r (3 * s));

    const auto nameWidth = [s] (juce::Label& label)
    {
        // Names are measured so that longer translations are not cut. At scale 1 a text 30.2 wide
        // gives 6 + 31 = 37, and one 10 wide gives the minimum of 22. The labels must already have
        // their scaled font and current text.
        const auto textWidth = label.getFont ().getStringWidthFloat (label.getText ());
        return std::max (r (22 * s), r (6 * s) + (int)std::ceil (textWidth));
    };
    const auto place = [&fields, &nameWidth] (juce::Label& name, juce::Component& value, int width, int gap)
    {
        name.setBounds (takeLeft (fields, nameWidth (name)));
        value.setBounds (takeLeft (fields, width));
        takeLeft (fields, gap);
    };
    place (positionLabel, positionValue, r (38 * s), r (5 * s));
    place (durationLabel, durationValue, r (58 * s), r (5 * s));
    place (stretchLabel, stretchValue, r (76 * s), r (5 * s));
    place (rateLabel, rateCombo, r (96 * s), r (5 * s));

    // The window keeps its shape at every size, and there the four fields above fill the row: mute and the
    // text field go to a second row rather than past the inspector's edge.
    const int box = r (16 * s);
    const int muteAndTextNames = nameWidth (muteLabel) + box + r (8 * s) + nameWidth (textLabel) + r (4 * s);
    // At scale 1 with two names of 22, the names, box and gaps need 72 and the text field at least
    // 80, so 151 pixels left in the first row cause a wrap and 152 do not.
    if (fields.getWidth () < muteAndTextNames + r (kMinTextFieldWidth * s))
    {
        fields = takeRow (r (26 * s));
        takeRow (r (3 * s));
    }
    // Set only after the possible second row, since that row is cut from the same content and the
    // hint gets what is left.
    hintLabel.setBounds (content);

    muteLabel.setBounds (takeLeft (fields, nameWidth (muteLabel)));
    auto boxSlot = takeLeft (fields, box);
    muteToggle.setBounds (boxSlot.withSizeKeepingCentre (boxSlot.getWidth (), std::min (box, fields.getHeight ())));
    takeLeft (fields, r (8 * s));
    textLabel.setBounds (takeLeft (fields, nameWidth (textLabel)));
    takeLeft (fields, r (4 * s));
    cueTextEditor.setBounds (fields);
}

void FineTunePanel::paint (juce::Graphics& g)
{
    const float s = uiScale;
    if (!inspectorArea.isEmpty ())
    {
        const auto card = juce::Rectangle<float> (
            (float)(inspectorArea.getX () + r (10 * s)), (float)inspectorArea.getY (),
            (float)(inspectorArea.getWidth () - 2 * r (10 * s)), (float)inspectorArea.getHeight ());
        g.setColour (withAlphaByte (palette.surface, 0xe6));
        g.fillRoundedRectangle (card, 6.0f * s);
        g.setColour (withAlphaByte (palette.outline, 0x8c));
        // The half-pixel inset keeps the 1 px line inside the card's edge instead of spreading it
        // over two pixels.
        g.drawRoundedRectangle (card.reduced (0.5f), 6.0f * s, 1.0f);
    }
    if (!listArea.isEmpty ())
    {
        const int left = listArea.getX () + r (10 * s);
        const int right = listArea.getRight () - r (10 * s);
        if (right > left)
        {
            g.setColour (withAlphaByte (palette.outline, 0x59));
            // The line lies one pixel above the list, in the gap resized leaves there; children
            // paint after their parent, so inside the list the lanes could cover it.
            g.fillRect (left, listArea.getY () - 1, right - left, 1);
        }
    }
}

void FineTunePanel::mouseDown (const juce::MouseEvent&)
{
    // Only the keys need it: a click on the background selects nothing.
    grabKeyboardFocus ();
}

// ---- Texts, theme, scale ----

void FineTunePanel::updateTexts ()
{
    gridLabel.setText (textGrid (), juce::dontSendNotification);
    autoButton.setButtonText ({});
    autoButton.setTooltip (textRestoreAutomaticPlacementAndRate ());
    goToBarLabel.setText (textGoToBar (), juce::dontSendNotification);
    resetAllButton.setButtonText (kResetAllGlyph);
    resetAllButton.setTooltip (textResetAllButton ());
    emptyLabel.setText (textNoCuesYetGenerateOnce (), juce::dontSendNotification);
    if (analysisOverlayShown)
        busyOverlay.setMessage (textLoading ());

    positionLabel.setText (textPosition (), juce::dontSendNotification);
    durationLabel.setText (textDuration (), juce::dontSendNotification);
    stretchLabel.setText (textStretch (), juce::dontSendNotification);
    rateLabel.setText (textRateLabel (), juce::dontSendNotification);
    muteLabel.setText (textMuteLabel (), juce::dontSendNotification);
    textLabel.setText (textText (), juce::dontSendNotification);
    cueTextEditor.setTextToShowWhenEmpty (textEmptyRestoresDefault (), palette.textMuted);

    // The combos store their item texts, so a change of language means filling them again.
    fillGridCombo ();
    fillRateCombo ();
    updateInspector ();
    // Name widths are measured from the label texts, so the layout has to follow the new texts.
    resized ();
    repaintVisibleRows ();
}

void FineTunePanel::fillRateCombo ()
{
    // Marks the refill as the panel's own change and not the user's. The setter puts back the
    // earlier value on exit, so it also nests inside code that has already set the flag.
    const juce::ScopedValueSetter<bool> refilling (updatingInspector, true);
    const auto remembered = rateCombo.getSelectedId ();
    rateCombo.clear (juce::dontSendNotification);
    // Ids start at 1 because the combo uses 0 for no selection. Rung 0 gets id 2 and rung 5 gets
    // id 7; the loop's offset and any code reading the id must agree.
    rateCombo.addItem (textFollowBar (), 1);
    for (int rung = 0; rung < 6; ++rung)
        rateCombo.addItem (textRateRungMenuItem (rung), rung + 2);
    // The choice survives the refill by id, not by text; with nothing chosen before, it falls back
    // to following the bar.
    rateCombo.setSelectedId (remembered > 0 ? remembered : 1, juce::dontSendNotification);
}

void FineTunePanel::setTheme (int theme)
{
    palette = makeThemePalette (theme);
    for (auto* label :
         {&gridLabel, &goToBarLabel, &positionLabel, &durationLabel, &stretchLabel, &rateLabel, &muteLabel, &textLabel})
        label->setColour (juce::Label::textColourId, palette.textSecondary);
    for (auto* label : {&inspectorTitle, &positionValue, &durationValue, &stretchValue})
        label->setColour (juce::Label::textColourId, palette.text);
    for (auto* label : {&hintLabel, &emptyLabel})
        label->setColour (juce::Label::textColourId, palette.textMuted);
    busyOverlay.setPalette (palette);
    busyOverlay.repaint ();
    for (auto* editor : {&goToBarEditor, &cueTextEditor})
    {
        editor->setColour (juce::TextEditor::backgroundColourId, palette.surface);
        editor->setColour (juce::TextEditor::textColourId, palette.text);
        editor->setColour (juce::TextEditor::outlineColourId, palette.outline);
        editor->setColour (juce::TextEditor::focusedOutlineColourId, palette.accent);
    }
    cueTextEditor.setTextToShowWhenEmpty (textEmptyRestoresDefault (), palette.textMuted);
    // The loop above has just given both editors the normal outline, so an error still on display
    // has to be marked again.
    if (textErrorShown)
        setTextEditorOutline (palette.error);
    // Likewise, the hint was just set to the muted colour, and a status message being shown needs
    // its own back.
    if (statusMessage.isNotEmpty ())
        hintLabel.setColour (juce::Label::textColourId, statusIsError ? palette.error : palette.textSecondary);
    applyScaledFonts ();
    repaintVisibleRows ();
    repaint ();
}

void FineTunePanel::setUiScale (float scale)
{
    // NaN needs its own test: std::max (NaN, 0.75) compares false and would return the NaN, which
    // would then spread into every size.
    uiScale = std::isnan (scale) ? kMinUiScale : std::max (scale, kMinUiScale);
    rowList.setRowHeight (std::max (r (kRowHeight * uiScale), 1));
    rowList.updateContent ();
    // Fonts come before resized, because layoutInspector measures the names with them.
    applyScaledFonts ();
    busyOverlay.setUiScale (uiScale);
    resized ();
    repaintVisibleRows ();
}

void FineTunePanel::setLabelFont (juce::Label& label, const juce::Font& font)
{
    if (label.getFont () != font)
        label.setFont (font);
}

void FineTunePanel::applyScaledFonts ()
{
    const float s = uiScale;
    setLabelFont (gridLabel, makeUiFont (11 * s, kUiFontRegular));
    setLabelFont (goToBarLabel, makeUiFont (11 * s, kUiFontRegular));
    setLabelFont (emptyLabel, makeUiFont (12 * s, kUiFontRegular));
    setLabelFont (inspectorTitle, makeUiFont (12 * s, kUiFontSemiBold));
    setLabelFont (positionValue, makeUiFont (12 * s, kUiFontMedium));
    setLabelFont (durationValue, makeUiFont (11 * s, kUiFontMedium));
    setLabelFont (stretchValue, makeUiFont (11 * s, kUiFontMedium));
    for (auto* label : {&positionLabel, &durationLabel, &stretchLabel, &rateLabel, &muteLabel, &textLabel})
        setLabelFont (*label, makeUiFont (10.5f * s, kUiFontRegular));
    setLabelFont (hintLabel, makeUiFont (9.5f * s, kUiFontRegular));
    // Two calls, because applyFontToAllText restyles the text already there and setFont sets the
    // font for text entered later.
    goToBarEditor.applyFontToAllText (makeUiFont (11 * s, kUiFontRegular));
    goToBarEditor.setFont (makeUiFont (11 * s, kUiFontRegular));
    cueTextEditor.applyFontToAllText (makeUiFont (12 * s, kUiFontRegular));
    cueTextEditor.setFont (makeUiFont (12 * s, kUiFontRegular));
}

void FineTunePanel::applyLookAndFeelToChildren (juce::LookAndFeel* newLookAndFeel)
{
    // Null returns the panel and its children to the inherited look. Deeper components without a
    // look of their own, such as the lanes, find it through their parents.
    setLookAndFeel (newLookAndFeel);
    for (auto* child : getChildren ())
        child->setLookAndFeel (newLookAndFeel);
}

void FineTunePanel::setHint (const juce::String& text, juce::Colour colour)
{
    hintLabel.setColour (juce::Label::textColourId, colour);
    hintLabel.setText (text, juce::dontSendNotification);
    hintLabel.repaint ();
}
} // namespace quillbeat
