// The Work page's language and voice chips: their runs, what a closed menu reports, the voices of the real
// speech pack, and a menu still open when its chip goes.
#include "ui/panels/AnnouncementLanguageIndicator.h"
#include "ui/panels/IndicatorRuns.h"
#include "ui/panels/VoicePackIndicator.h"

#include "common/MessageLoop.h"
#include "common/ScopedUiLanguage.h"
#include "speech/SpeechAssetLibrary.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// Keeps only the texts of the runs, in order, so whole chips can be compared as string lists. The
// font size passed here plays no part in the result.
juce::StringArray runTexts (const juce::String& label, bool open, bool bracketed)
{
    juce::StringArray texts;
    for (const auto& run : indicatorRuns (label, open, bracketed, juce::Font (12.0f)))
        texts.add (run.text);
    return texts;
}

// The two marks are spelled as UTF-8 bytes, so they do not depend on the encoding the compiler
// assumes for the source.
const juce::String kOpen = juce::String::fromUTF8 ("\xe2\x96\xbc");
const juce::String kClosed = juce::String::fromUTF8 ("\xe2\x97\x80");
} // namespace

TEST (IndicatorChipsGui, TheLanguageChipRunByRun)
{
    struct Case
    {
        int uiLanguage, cueLanguage;
        bool open;
        std::vector<juce::String> runs;
    };
    // The label depends on both languages: cue language 0 reads CN in an English interface but has
    // a Chinese text in a Chinese one.
    const std::vector<Case> cases = {
        {kUiLanguageEnglish, 0, true, {"[", "CN", " ", kOpen, "]"}},
        {kUiLanguageEnglish, 1, false, {"[", "EN", " ", kClosed, "]"}},
        {kUiLanguageChinese, 0, false, {"[", juce::String::fromUTF8 ("\xe4\xb8\xad\xe6\x96\x87"), " ", kClosed, "]"}},
    };
    for (const auto& c : cases)
    {
        // Set before the chip exists and kept until its label is read, since the label follows the
        // interface language of that moment.
        ScopedUiLanguage language (c.uiLanguage);
        AnnouncementLanguageIndicator chip;
        chip.setValue (c.cueLanguage);
        chip.setMenuOpen (c.open);
        EXPECT_EQ (runTexts (chip.label (), chip.isMenuOpen (), true),
                   juce::StringArray (c.runs.data (), (int)c.runs.size ()));
    }
    // Without brackets three runs remain out of five, so the mark's index shifts from 3 to 2.
    EXPECT_EQ (runTexts ("Male", false, false),
               juce::StringArray (std::initializer_list<juce::String>{"Male", " ", kClosed}));
    const auto runs = indicatorRuns ("EN", true, true, juce::Font (20.0f));
    // Run 3 is the mark, after the bracket, the label and the space. It is drawn at 0.58 of the
    // chip's font height, 11.6 for a font of 20.
    EXPECT_FLOAT_EQ (runs[3].font.getHeight (), 0.58f * 20.0f);
}

// A menu result is the language's value plus one, as 0 means that the menu was dismissed. With
// value 0, result 2 reports 1, while result 1 names the value already set and reports nothing.
// Results outside the entries, such as -1 and 7, are dropped.
TEST (IndicatorChipsGui, AClosedLanguageMenuReportsOnlyAChange)
{
    struct Case
    {
        int value, result;
        std::vector<int> reported;
    };
    for (const auto& c : {Case{0, 0, {}}, Case{0, -1, {}}, Case{0, 1, {}}, Case{0, 2, {1}}, Case{1, 1, {0}},
                          Case{1, 2, {}}, Case{1, 7, {}}})
    {
        AnnouncementLanguageIndicator chip;
        std::vector<int> reported;
        chip.onPicked = [&] (int v) { reported.push_back (v); };
        chip.setValue (c.value);
        // Opened first, so the check below shows that each result closes the menu, a dismissal
        // included.
        chip.setMenuOpen (true);
        chip.handleMenuResult (c.result);
        EXPECT_FALSE (chip.isMenuOpen ());
        EXPECT_EQ (reported, c.reported) << c.value << " " << c.result;
    }
}

// The voices of the project's speech pack, one of them marked uninstalled as a pack without it would list it.
TEST (IndicatorChipsGui, TheVoiceMenuOffersOnlyInstalledVoices)
{
    auto voices = SpeechAssetLibrary::listVoicePacks ();
    ASSERT_GE (voices.size (), 2u);
    // Only this local copy of the list changes. It gives the menu a disabled entry whatever the
    // pack holds, while entry 0 stays the current voice.
    voices[1].installed = false;
    const int current = voices[0].pack;

    int enabled = 0, ticked = -1, index = 0;
    const auto menu = VoicePackIndicator::buildMenu (voices, current);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next (); ++index)
    {
        // Item ids start at 1, because a popup menu returns 0 when it is dismissed.
        EXPECT_EQ (it.getItem ().itemID, index + 1);
        EXPECT_EQ (it.getItem ().isEnabled, voices[(size_t)index].installed);
        enabled += it.getItem ().isEnabled ? 1 : 0;
        if (it.getItem ().isTicked)
            ticked = index;
    }
    EXPECT_EQ (index, (int)voices.size ());
    EXPECT_EQ (ticked, 0);

    struct Case
    {
        int result;
        bool reports;
    };
    // None of these may report: 0 is a dismissal, 1 the current voice, 2 the voice marked
    // uninstalled above, and the last lies one past the end of the list, 4 for three voices.
    for (const auto& c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{(int)voices.size () + 1, false}})
    {
        VoicePackIndicator chip;
        std::vector<int> reported;
        chip.onPicked = [&] (int v) { reported.push_back (v); };
        chip.setValue (current);
        chip.handleMenuResult (c.result, voices);
        EXPECT_EQ (reported.empty (), !c.reports) << c.result;
    }
    // A real change needs a third, installed voice, which the pack may not have. Result 3 then
    // stands for index 2, and the chip reports that entry's pack number, not the menu id.
    if (voices.size () > 2 && voices[2].installed)
    {
        VoicePackIndicator chip;
        std::vector<int> reported;
        chip.onPicked = [&] (int v) { reported.push_back (v); };
        chip.setValue (current);
        chip.handleMenuResult (3, voices);
        EXPECT_EQ (reported, std::vector<int> ({voices[2].pack}));
    }
}

// The editor may delete a chip whose menu is open; the menu's later dismissal reaches nothing.
TEST (IndicatorChipsGui, AChipDeletedWithItsMenuOpenIsClean)
{
    // Declared outside the block because the callbacks hold a reference to it, and it is read
    // after both chips are gone.
    std::vector<int> reported;
    {
        AnnouncementLanguageIndicator language;
        VoicePackIndicator voice;
        for (juce::Component* chip : {(juce::Component*)&language, (juce::Component*)&voice})
        {
            chip->setSize (60, 16);
            chip->addToDesktop (0);
            chip->setVisible (true);
        }
        language.onPicked = [&] (int v) { reported.push_back (v); };
        voice.onPicked = [&] (int v) { reported.push_back (v); };
        voice.setVoiceListSource ([] { return SpeechAssetLibrary::listVoicePacks (); });
        language.showMenu ();
        EXPECT_TRUE (language.isMenuOpen ());
        voice.showMenu ();
        EXPECT_TRUE (voice.isMenuOpen ());
        drainPostedMessages ();
    }
    // Both chips are destroyed by now, with their menus still open. The dismissal is delivered
    // through the message queue, so the queue must be drained before the list is checked.
    juce::PopupMenu::dismissAllActiveMenus ();
    drainPostedMessages ();
    EXPECT_TRUE (reported.empty ());
}
