/*
 * Runs the interface text getters in both languages, mostly from one table of ready-made calls.
 * One test compares the English and the Chinese result of each row; another repeats the rows with
 * the language following a fake system reader and counts how often that reader is asked. The
 * remaining tests check what arguments do to a text and that a returned string survives a later
 * language switch. The counter and the fake system flag are shared at file level, so the counting
 * test sets both right before each call it measures.
 */
#include "common/UiTexts.h"

#include "common/ScopedUiLanguage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace quillbeat;
using quillbeat::testing::ScopedUiLanguage;

namespace
{
// With the language following the system, every isEnglishUi call asks the system reader once,
// so counting its calls counts the language tests a getter makes.
std::atomic<int> systemReads{0};
// The reader takes no arguments, so this flag is how a test tells it which system language to
// report.
bool fakeSystemIsChinese = false;
juce::String countingSystemReader ()
{
    // Counts each call, whichever language is reported, so a getter that asks twice for one
    // sentence shows up as 2.
    ++systemReads;
    // The two answers must lead to the same texts as forced Chinese and forced English, which the
    // counting test compares.
    return fakeSystemIsChinese ? "zh-CN" : "en-US";
}

// Negative, so it can never equal a real count, which starts at 0. Rows marked with it still have
// their text compared; just the number of reads is left open.
constexpr int kAnyReads = -1;

// Selects the comparison made between the two results of a row: unequal for kDiffers, equal for
// kSameInBoth. Neither says what the words should be, so rewording a text needs no change in the
// table.
enum Languages
{
    kDiffers,   // each language has its own text
    kSameInBoth // a number, a code or a name that reads the same in both
};

// One getter call with its arguments fixed, and what is expected of it in both languages.
struct GetterCase
{
    // Printed on failure, since all rows run in one loop and the values alone would not tell which
    // row failed.
    const char* name;
    // Held as a function so that nothing is built when the table is. The language is looked up on
    // each call, which lets the same row run under one language after the other.
    std::function<juce::String ()> get;
    Languages languages;
    // Reads expected for a single call of get. 0 means the text is made without asking for the
    // language: grid value 6 expects 0, while grid value 12 has words that differ and expects 1. A
    // row marked kDiffers cannot expect 0, because a getter that never asks cannot tell the
    // languages apart.
    int languageReads;
};

// A slice of every text table, chosen where a getter does more than return a literal: sentences built from
// fragments, numbers put in, clamps, empty variants.
const GetterCase kCases[] = {
    {"work tab", [] { return textWorkTab (); }, kDiffers, 1},
    {"generate sign U+21BB", [] { return textGenerateCues (); }, kDiffers, 1},
    {"minus sign U+2212", [] { return textRateLadderTooltip (); }, kDiffers, 1},
    {"em dash", [] { return textAlreadyAtProjectStart (); }, kDiffers, 1},
    {"language tooltip", [] { return textUiLanguageTooltip (); }, kDiffers, 1},
    {"muted suffix", [] { return textMutedSuffix (); }, kDiffers, 1},
    {"empty English bar suffix", [] { return textBarSuffix (); }, kDiffers, 1},
    {"rung menu below range", [] { return textRateRungMenuItem (-3); }, kDiffers, 1},
    {"rung menu above range", [] { return textRateRungMenuItem (9); }, kDiffers, 1},
    {"rung menu middle", [] { return textRateRungMenuItem (3); }, kDiffers, 1},
    {"all kind captions", [] { return textCueKindCaptions (true, true, true); }, kDiffers, kAnyReads},
    {"tempo caption alone", [] { return textCueKindCaptions (false, false, true); }, kDiffers, kAnyReads},
    {"no caption", [] { return textCueKindCaptions (false, false, false); }, kSameInBoth, 0},
    {"advice paragraphs", [] { return textMidiImportAdvice (); }, kDiffers, 1},
    {"quoted marker", [] { return textNo11MarkerBar (); }, kDiffers, 1},
    {"smpte", [] { return textMIDIWithSMPTETimecodeFormat (); }, kDiffers, 1},
    {"try later", [] { return textSpeechGeneratingTryLater (); }, kDiffers, 1},
    {"bar does not fit", [] { return textBarCueDoesNotFit (12); }, kDiffers, 1},
    {"negative bar", [] { return textBarCueDoesNotFit (-4); }, kDiffers, 1},
    {"1 bars", [] { return textBarsNotGenerated (1); }, kDiffers, 1},
    {"upper stretch limit", [] { return textStretchUpperLimit (5, 2); }, kDiffers, kAnyReads},
    {"lower stretch limit, unknown kind", [] { return textStretchLowerLimit (-1, 7); }, kDiffers, kAnyReads},
    {"anchor", [] { return textAnchorOutOfBounds (3, 1); }, kDiffers, kAnyReads},
    {"previews not kept", [] { return textPreviewsOmitted (false, false, false); }, kDiffers, 1},
    {"both previews omitted", [] { return textPreviewsOmitted (true, true, true); }, kDiffers, 1},
    {"tempo preview omitted", [] { return textPreviewsOmitted (false, true, true); }, kDiffers, 1},
    {"nothing omitted", [] { return textPreviewsOmitted (false, false, true); }, kSameInBoth, 0},
    {"reverted without reason", [] { return textEditRevertedReason (""); }, kDiffers, 1},
    {"reverted with reason", [] { return textEditRevertedReason ("X"); }, kDiffers, kAnyReads},
    {"separator alias", [] { return textListSeparatorAlias (); }, kDiffers, 1},
    {"ellipsis", [] { return textGeneratingSpeech (); }, kDiffers, 1},
    {"quoted button", [] { return textSettingsUpdated (); }, kDiffers, 1},
    {"mail opened, empty path", [] { return textMailClientOpened (""); }, kDiffers, 1},
    {"mail failed, empty address", [] { return textCannotOpenMailClient (""); }, kDiffers, 1},
    {"build number", [] { return buildNumber (); }, kSameInBoth, 0},
    {"pack not found, empty path", [] { return textSpeechPackNotFound (""); }, kDiffers, 1},
    {"manifest not found", [] { return textManifestNotFound ("a/b.json"); }, kDiffers, 1},
    {"pack version", [] { return textSpeechPackVersionUnsupported (3); }, kDiffers, 1},
    {"release pack voice", [] { return textReleasePackMissingVoice ("female"); }, kDiffers, 1},
    {"announcement at bar", [] { return textInvalidAnnouncementAtBar (-2); }, kDiffers, 1},
    {"generation incomplete", [] { return textGenerationIncomplete (1); }, kDiffers, 1},
    {"kind name fallback", [] { return textCueKindName (7); }, kDiffers, 1},
    {"rung short below", [] { return textRateRungShort (-1); }, kDiffers, 1},
    {"rung short above", [] { return textRateRungShort (9); }, kDiffers, 1},
    {"source fallback", [] { return textRateSourceName (4); }, kDiffers, 1},
    {"source endpoint", [] { return textRateSourceName (2); }, kDiffers, 1},
    {"grid unknown", [] { return textGridValueName (64); }, kSameInBoth, 0},
    {"grid quarter triplet", [] { return textGridValueName (6); }, kSameInBoth, 0},
    {"grid eighth triplet", [] { return textGridValueName (12); }, kDiffers, 1},
    {"times sign", [] { return textTimesSign (1.0); }, kDiffers, 1},
    {"times sign rounding", [] { return textTimesSign (1.255); }, kDiffers, 1},
    {"negative beats", [] { return textBeatsSuffix (-0.5); }, kDiffers, 1},
    {"one cue selected", [] { return textCuesSelectedSummary (1, 2, true, 12); }, kDiffers, kAnyReads},
    {"no cue selected", [] { return textCuesSelectedSummary (0, 0, false, 3); }, kDiffers, kAnyReads},
    {"same kind selected", [] { return textCuesSelectedSummary (3, 0, true, 1); }, kDiffers, kAnyReads},
    {"mixed selected", [] { return textCuesSelectedSummary (4, 1, false, 1); }, kDiffers, 1},
    {"applied skipped", [] { return textAppliedSkippedSummary (5, 0); }, kDiffers, 1},
    {"two-line hint", [] { return textFineTuneSelectionHint (); }, kDiffers, 1},
    {"loading", [] { return textLoading (); }, kDiffers, 1},
    {"version line", [] { return textVersionLine ("2.5.0"); }, kDiffers, 1},
    {"version line, empty", [] { return textVersionLine (""); }, kDiffers, 1},
    {"build suffix", [] { return textBuildSuffix (); }, kSameInBoth, 0},
    {"sample rate", [] { return textSampleRateLine (48000.0); }, kDiffers, 1},
    {"sample rate truncated", [] { return textSampleRateLine (44100.9); }, kDiffers, 1},
    {"sample rate negative", [] { return textSampleRateLine (-1.5); }, kDiffers, 1},
    {"voice fallback", [] { return textVoiceDisplayName (5); }, kDiffers, 1},
    {"voice below range", [] { return textVoiceDisplayName (-1); }, kDiffers, 1},
    {"female voice", [] { return textVoiceDisplayName (1); }, kDiffers, 1},
    {"beta female voice", [] { return textVoiceFemaleBeta (); }, kDiffers, 1},
    {"up to date", [] { return textUpToDate ("2.5.0"); }, kDiffers, 1},
    {"update details without notes", [] { return textUpdateAvailableDetails ("2.5.0", "2.6.0", ""); }, kDiffers, 1},
    {"update details with notes", [] { return textUpdateAvailableDetails ("1", "2", "Fixes"); }, kDiffers, 1},
    {"placeholder", [] { return textIssuePlaceholder (); }, kDiffers, 1},
    {"auto per bar", [] { return textAutoPerBar (); }, kDiffers, 1},
    {"empty bar text", [] { return textBarNumber (""); }, kDiffers, 1},
    {"bar label", [] { return textBarLabel (-3); }, kDiffers, 1},
    {"project bar", [] { return textProjectBar (12); }, kDiffers, 1},
    {"badge english", [] { return textLanguageBadge (1); }, kSameInBoth, kAnyReads},
    {"badge other", [] { return textLanguageBadge (2); }, kDiffers, 1},
    {"english name", [] { return textEnglishName (); }, kSameInBoth, 0},
    {"chinese name", [] { return textChineseName (); }, kDiffers, 1},
    {"product name", [] { return productNameLatin (); }, kSameInBoth, 0},
    {"end bar suffix", [] { return textBarSuffixEnd (); }, kDiffers, 1},
};

// The fixture exists for its cleanup; the tests set up their own language scopes.
class UiTextGetters : public ::testing::Test
{
protected:
    // Runs even when a test has failed, so countingSystemReader cannot stay installed for later
    // tests in the same process.
    void TearDown () override { setSystemLanguageReader (nullptr); }
};
} // namespace

// The scope must stay alive while get runs. The returned string is built before the scope is
// destroyed, so it has the requested language even though the scope has ended when the caller sees
// it.
juce::String inLanguage (const GetterCase& c, UiLanguage language)
{
    ScopedUiLanguage scope (language);
    return c.get ();
}

// Chinese characters and full-width signs.
bool hasChinese (const juce::String& text)
{
    // The loop yields whole code points, not bytes, so the ranges can be compared directly. U+4E2D
    // falls in the first range and the full-width colon U+FF1A in the second, while the em dash
    // U+2014 and the arrow U+21BB lie below 0x3000 and are allowed in English texts.
    for (const auto c : text)
        if ((c >= 0x3000 && c <= 0x9fff) || (c >= 0xff00 && c <= 0xffef))
            return true;
    // An empty text also ends here and counts as having no Chinese.
    return false;
}

TEST_F (UiTextGetters, GiveTheTextOfTheChosenLanguage)
{
    // The checks in the loop do not stop the test, so one run reports all the rows that fail.
    for (const auto& c : kCases)
    {
        // Each call opens and closes its own scope, so the two languages never overlap.
        const auto english = inLanguage (c, quillbeat::testing::kEnglish);
        const auto chinese = inLanguage (c, quillbeat::testing::kChinese);
        if (c.languages == kDiffers)
        {
            // One of the two texts may be empty, as long as the other is not.
            EXPECT_NE (english, chinese) << c.name;
        }
        else
        {
            EXPECT_EQ (english, chinese) << c.name;
        }
        // English texts name the Chinese language in its own script, and nothing else Chinese.
        EXPECT_FALSE (hasChinese (english.replace (juce::String::fromUTF8 ("中文"), ""))) << c.name;
    }
}

TEST_F (UiTextGetters, FollowTheSystemAndTestTheLanguageOncePerSentence)
{
    for (const auto& c : kCases)
    {
        for (const bool chinese : {false, true})
        {
            // Taken from a forced language before the following scope opens, so that the helper's
            // own scope does not end inside the one being measured.
            const auto expected = inLanguage (c, chinese ? quillbeat::testing::kChinese : quillbeat::testing::kEnglish);
            ScopedUiLanguage following (kUiLanguageSystem, countingSystemReader);
            fakeSystemIsChinese = chinese;
            // Reset as the last step before the call. Reads made while the expected text was built
            // or the scope was set up would otherwise be added to the count.
            systemReads = 0;
            // This must stay the one call of get between the reset and the count check; a second
            // call would double the number.
            EXPECT_EQ (c.get (), expected) << c.name;
            if (c.languageReads != kAnyReads)
            {
                EXPECT_EQ (systemReads.load (), c.languageReads) << c.name;
            }
        }
    }
}

// What the getters with arguments do with them, in both languages.
TEST_F (UiTextGetters, PutTheirArgumentsInAndClampThem)
{
    // Each row is checked in one of two ways: against the result of another call, for clamps and
    // fallbacks, or for a piece of text that must appear, for inserted arguments.
    const struct
    {
        const char* name;
        std::function<juce::String ()> get;
        std::function<juce::String ()> sameAs; // empty: the text must contain `contains`
        // Looked at just when sameAs is empty.
        const char* contains;
    } cases[] = {
        {"bar number", [] { return textBarCueDoesNotFit (12); }, {}, "12"},
        {"negative bar", [] { return textBarLabel (-3); }, {}, "-3"},
        {"count", [] { return textGenerationIncomplete (7); }, {}, "7"},
        {"version", [] { return textVersionLine ("2.5.0"); }, {}, "2.5.0"},
        {"latest version", [] { return textUpToDate ("9.1.2"); }, {}, "9.1.2"},
        {"voice name", [] { return textReleasePackMissingVoice ("female"); }, {}, "female"},
        {"manifest detail", [] { return textManifestNotFound ("a/b.json"); }, {}, "a/b.json"},
        {"sample rate truncated", [] { return textSampleRateLine (44100.9); }, {}, "44100 Hz"},
        {"ratio with two decimals", [] { return textStretchUpperLimit (5, 2); }, {}, "3.00"},
        {"rung below range", [] { return textRateRungMenuItem (-3); }, [] { return textRateRungMenuItem (0); }, ""},
        {"rung above range", [] { return textRateRungMenuItem (9); }, [] { return textRateRungMenuItem (5); }, ""},
        {"unknown voice", [] { return textVoiceDisplayName (5); }, [] { return textVoiceDisplayName (0); }, ""},
        {"unknown cue kind", [] { return textCueKindName (7); }, [] { return textCueKindName (0); }, ""},
    };
    for (const auto language : {quillbeat::testing::kEnglish, quillbeat::testing::kChinese})
    {
        // Covers all rows of this pass, so a getter and the call it is compared with run in the
        // same language.
        ScopedUiLanguage scope (language);
        for (const auto& c : cases)
        {
            if (c.sameAs)
            {
                // Comparing with a call inside the range proves the clamp without repeating any
                // wording: rung -3 must read like rung 0, rung 9 like rung 5, and voice 5 like
                // voice 0.
                EXPECT_EQ (c.get (), c.sameAs ()) << c.name;
            }
            else
            {
                // A loose check: "12" would also be found inside "-12" or "112", which is why some
                // cases get a stricter check after the loop.
                EXPECT_TRUE (c.get ().contains (c.contains)) << c.name << ": " << c.get ();
            }
        }
        // The rate is cut, not rounded: 44100.9 must give 44100, where rounding would give 44101.
        EXPECT_FALSE (textSampleRateLine (44100.9).contains ("44101"));
        // Rules out a dash placed directly before the number, which would read as a negative bar
        // and still pass the check for "12".
        EXPECT_FALSE (textBarCueDoesNotFit (12).contains ("-12"));
    }
}

TEST_F (UiTextGetters, ATextAlreadyReturnedKeepsItsLanguage)
{
    ScopedUiLanguage english (quillbeat::testing::kEnglish);
    // Kept as a string from before the switch, to be compared after it.
    const auto before = textSpeechLibraryNotReady ();
    // Assigns the field itself, because setUiLanguage would also save the preferences file.
    UserPrefs::instance ().uiLanguage = kUiLanguageChinese;
    EXPECT_EQ (before, "Speech library is not ready");
    // The next call already follows the new preference, although the English scope is still open.
    EXPECT_EQ (textSpeechLibraryNotReady (), juce::String::fromUTF8 ("语音资源库尚未就绪"));
}
