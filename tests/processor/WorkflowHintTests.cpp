/*
 * Checks which hint is shown for a session state in English and Chinese. Some states have a fixed
 * hint, Recorded chooses one by searching the current text for keywords or from the rate mismatch
 * flag, and Error translates a text it knows and returns others unchanged. The texts follow the
 * current UI language, so each test holds a ScopedUiLanguage while it compares them.
 */
#include "processor/WorkflowHint.h"

#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// The literals hold UTF-8 bytes, while constructing a juce::String directly from a char pointer
// expects ASCII, so they are decoded explicitly.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

TEST (WorkflowHint, EachStateHasItsHint)
{
    const ScopedUiLanguage english (kEnglish);
    struct Case
    {
        SessionState state;
        const char* hint;
    };
    const Case cases[] = {
        {SessionState::Idle, "Export the required MIDI file from your DAW's export menu"},
        {SessionState::RecordingArmed, "Play from start to finish, or play only the changed sections"},
        {SessionState::RecordingActive, "Recording"},
        {SessionState::Generating, "Generating speech\xe2\x80\xa6"},
        {SessionState::Ready, "Generation complete \xe2\x80\x94 press play"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (workflowHintFor (c.state, false, "anything"), utf8 (c.hint)) << sessionStateName (c.state);

    // A state value with no hint of its own gets the current text back.
    EXPECT_EQ (workflowHintFor (static_cast<SessionState> (9), false, "kept as it is"), "kept as it is");
}

TEST (WorkflowHint, RecordedTextIsRecognisedByCaseSensitiveKeywords)
{
    const ScopedUiLanguage english (kEnglish);
    const auto settingsUpdated = utf8 ("Settings updated \xe2\x80\x94 click \"Generate Cues\" to regenerate");
    const auto imported = utf8 ("Timeline imported from MIDI");
    const auto loaded = utf8 ("Loaded recording data from project");
    const auto click = utf8 ("Click \"Generate Cues\"");
    struct Case
    {
        const char* current;
        juce::String hint;
    };
    // The UI is English throughout, yet Chinese keywords count too, since the text may have been
    // written before a language change. The result is always the full English hint, not the text
    // passed in.
    const Case cases[] = {
        {"press Generate Speech again", settingsUpdated},
        {"Settings updated", settingsUpdated},
        {"\xe8\xae\xbe\xe7\xbd\xae\xe5\xb7\xb2\xe6\x9b\xb4\xe6\x96\xb0", settingsUpdated}, // 设置已更新
        {"\xe7\x94\x9f\xe6\x88\x90\xe8\xaf\xad\xe9\x9f\xb3", settingsUpdated},             // 生成语音
        {"MIDI timeline", imported},
        {"\xe5\xb7\xb2\xe5\xaf\xbc\xe5\x85\xa5", imported}, // 已导入
        {"Loaded from the project", loaded},
        {"\xe5\x8a\xa0\xe8\xbd\xbd", loaded}, // 加载
        // Settings keywords win over the others.
        {"Settings updated after the MIDI was Loaded", settingsUpdated},
        // Other letter case does not count.
        {"settings updated", click},
        {"midi", click},
        {"loaded", click},
        {"generate cues", click},
        {"", click},
    };
    for (const auto& c : cases)
        EXPECT_EQ (workflowHintFor (SessionState::Recorded, false, utf8 (c.current)), c.hint) << c.current;
}

TEST (WorkflowHint, RecordedWithMismatchedRateSaysSo)
{
    const ScopedUiLanguage english (kEnglish);
    // The text contains "MIDI", which would otherwise select the import hint, so the mismatch flag
    // must be looked at before the keywords.
    EXPECT_EQ (workflowHintFor (SessionState::Recorded, true, "Timeline imported from MIDI"),
               "Sample rate differs from the timeline. Restore the original rate or import MIDI again.");
}

TEST (WorkflowHint, ChineseSettingsHintBecomesEnglishOnALanguageChange)
{
    // Declared outside the inner scope so that the Chinese text outlives the Chinese setting and
    // can be passed in under English.
    juce::String shown;
    {
        const ScopedUiLanguage chinese (kChinese);
        shown = textSettingsUpdated ();
        EXPECT_EQ (shown, utf8 ("\xe8\xae\xbe\xe7\xbd\xae\xe5\xb7\xb2\xe6\x9b\xb4\xe6\x96\xb0\xef\xbc\x8c\xe8\xaf\xb7"
                                "\xe7\x82\xb9\xe5\x87\xbb\xe3\x80\x8c\xe7\x94\x9f\xe6\x88\x90\xe6\x8a\xa5\xe5\x8f\xb7"
                                "\xe3\x80\x8d\xe9\x87\x8d\xe6\x96\xb0\xe7\x94\x9f\xe6\x88\x90"));
    }
    const ScopedUiLanguage english (kEnglish);
    EXPECT_EQ (workflowHintFor (SessionState::Recorded, false, shown),
               utf8 ("Settings updated \xe2\x80\x94 click \"Generate Cues\" to regenerate"));
}

TEST (WorkflowHint, ErrorTextIsTranslated)
{
    juce::String shown;
    {
        const ScopedUiLanguage english (kEnglish);
        shown = textSpeechGenerationFailed ();
        // A text that is not a known message comes back as it is.
        EXPECT_EQ (workflowHintFor (SessionState::Error, false, "disk on fire"), "disk on fire");
    }
    const ScopedUiLanguage chinese (kChinese);
    EXPECT_EQ (workflowHintFor (SessionState::Error, false, shown), textSpeechGenerationFailed ());
    // Without this check the line above could pass if both languages had the same text and nothing
    // was translated.
    EXPECT_NE (textSpeechGenerationFailed (), shown);
}
