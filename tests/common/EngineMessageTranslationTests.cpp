/*
 * Checks, mostly by tables, that a message written in English or Chinese is recognised and rebuilt
 * in the language the interface currently uses, and that other text comes back unchanged. Each
 * lookup runs inside a ScopedUiLanguage, since the language is ambient state and not an argument
 * of translateEngineMessage. The later tests guard against false matches and then check the
 * matching, prefix and quoted-name helpers directly. Texts pass through fromUTF8 because the
 * tables hold Chinese as UTF-8 bytes.
 */
#include "common/EngineMessageTranslation.h"

#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillbeat;
using quillbeat::testing::kChinese;
using quillbeat::testing::kEnglish;
using quillbeat::testing::ScopedUiLanguage;

// The table covers three kinds of result. A fixed sentence replaces the whole message, so "Speech
// generation failed: out of memory" loses its detail. A template carries over one value, such as
// the 7 in "Speech pack version 7 is unsupported" or the name between quotes. A prefix rule swaps
// only the beginning and keeps the rest, so "Cannot read: /p" becomes "无法读取: /p".
TEST (EngineMessageTranslation, RebuildsKnownMessagesInTheCurrentLanguage)
{
    // Several rows pin edge cases. "Recording failed; Invalid timeline too" holds two known
    // phrases, and the timeline one wins. "Speech pack version unknown" has no number to carry
    // over and stays as it is. "Error. Speech manifest not found: x" also stays, because a prefix
    // rule needs its key at the very start, whereas "Error: speech pack version 9 is unsupported"
    // is still recognised in mid-sentence.
    const struct
    {
        const char* message;
        // The language to show the result in, not the one the message is written in. Where the two
        // agree, the wording may still change to the standard sentence, as with "Invalid
        // timeline".
        UiLanguage language;
        const char* expected;
    } cases[] = {
        {"", kChinese, ""},
        {"Something else went wrong", kChinese, "Something else went wrong"},
        {"别的错误", kEnglish, "别的错误"},
        // contains rules, either language in, current language out
        {"Invalid timeline", kChinese, "无效的时间轴长度或采样率"},
        {"Recording failed; Invalid timeline too", kEnglish, "Invalid timeline length or sample rate"},
        {"sample rate DIFFERS FROM RECORDING", kEnglish,
         "Sample rate differs from the timeline. Restore the original rate or import MIDI again."},
        {"录制失败，请重新播放", kEnglish, "Recording failed — please play again"},
        {"Recording failed — please play again", kChinese, "录制失败，请重新播放"},
        {"Speech generation failed: out of memory", kChinese, "语音生成失败"},
        {"Preview generation failed", kChinese, "语音生成失败"},
        {"语音生成", kEnglish, "Speech generation failed"},
        {"The speech manifest format is invalid here", kEnglish, "Speech manifest format is invalid"},
        {"Speech manifest is empty", kChinese, "语音清单为空"},
        {"语音清单未包含任何音频条目", kEnglish, "Speech manifest contains no audio entries"},
        {"Speech library is not ready", kChinese, "语音资源库尚未就绪"},
        {"speech library not loaded", kChinese, "语音资源库未加载"},
        {"Cannot create output file /x.wav", kChinese, "无法创建输出文件"},
        {"无法创建音频写入器", kEnglish, "Cannot create audio writer"},
        {"Cannot read speech pack.", kChinese, "无法读取语音资源包。"},
        {"Speech pack file is corrupt or version incompatible.", kChinese, "语音资源包文件损坏或版本不兼容。"},
        {"Speech pack version 7 is unsupported; rebuild speech.pak.", kChinese,
         "语音资源包版本 7 不兼容，需重新打包。"},
        {"语音资源包版本 3 不兼容，需重新打包。", kEnglish,
         "Speech pack version 3 is unsupported; rebuild speech.pak."},
        {"Speech pack version unknown", kChinese, "Speech pack version unknown"},
        {"Error: speech pack version 9 is unsupported", kChinese, "语音资源包版本 9 不兼容，需重新打包。"},
        // rule 16 needs a quoted name
        {"Release speech.pak does not include \"female\"; please rebuild speech.pak.", kChinese,
         "发行版 speech.pak 未包含「female」；请重新打包 speech.pak。"},
        {"发行版 speech.pak 未包含「male」；请重新打包 speech.pak。", kEnglish,
         "Release speech.pak does not include \"male\"; please rebuild speech.pak."},
        {"release speech.pak does not include any voice", kChinese, "release speech.pak does not include any voice"},
        // prefix rules keep their detail
        {"Speech manifest not found: voices/a.json", kChinese, "找不到语音资源: voices/a.json"},
        {"SPEECH MANIFEST NOT FOUND: x", kEnglish, "Speech manifest not found: x"},
        {"Error. Speech manifest not found: x", kChinese, "Error. Speech manifest not found: x"},
        {"缺少语音文件: a.opus", kEnglish, "Missing speech file: a.opus"},
        {"Missing speech asset: ", kChinese, "缺少语音资源: "},
        {"Cannot read: /p", kChinese, "无法读取: /p"},
        {"无法合成报号语音：第 3 小节", kEnglish, "Cannot synthesize cue speech: 第 3 小节"},
        {"Speech pack not found: /r/speech.pak", kChinese, "找不到语音资源包：/r/speech.pak"},
        {"语音包解码失败：crc", kEnglish, "Speech pack decode failed: crc"},
        {"Speech pack missing manifest or audio data: male", kChinese, "语音包缺少清单或音频数据：male"},
        // fixed limit texts are not engine messages
        {"resource_limit: cue count", kChinese, "resource_limit: cue count"},
    };
    for (const auto& c : cases)
    {
        // Lives for one case only, so each row sets its own language whatever the row before it
        // used.
        ScopedUiLanguage scope (c.language);
        EXPECT_EQ (translateEngineMessage (juce::String::fromUTF8 (c.message)), juce::String::fromUTF8 (c.expected))
            << c.message;
    }
}

// Keys that name a stage or a thing rather than a failure match only their own failure sentences, so no
// message that reports success, progress or a plain fact is ever shown as a failure.
TEST (EngineMessageTranslation, NeutralKeysNeverTurnOtherMessagesIntoFailures)
{
    // Each text comes close to a known failure but lacks what makes it one. "语音生成" alone is
    // translated as a failure in the table above, yet "语音生成完成" must not be. "Version 3 is
    // supported" differs from the failure sentence only in "unsupported", and the text on the
    // release pack lacks the "未" that turns "includes" into "does not include".
    const char* const unchanged[] = {
        "语音生成完成",                       // speech generation finished
        "语音生成中…",                        // speech generation running
        "语音生成出错",                       // an error, but not one of the known forms
        "Speech pack version 3 loaded",       // a fact about the pack
        "语音资源包版本 3",                   // the same in Chinese
        "Speech pack version 3 is supported", // the failure words must follow the number
        "发行版 speech.pak 包含「男声」",     // the release pack includes the voice
        "Generation complete — press play",
    };
    for (const auto* text : unchanged)
    {
        // Both languages are tried because a wrong match can stay hidden when the message is
        // already in the language being shown.
        for (const auto language : {kEnglish, kChinese})
        {
            ScopedUiLanguage scope (language);
            const auto message = juce::String::fromUTF8 (text);
            EXPECT_EQ (translateEngineMessage (message), message) << text;
        }
    }
}

// Status texts and engine messages can pass through the same translation, so a status must not
// contain anything a failure rule picks up. A status written in one language also stays in that
// language when the other is active. Ten texts, two languages to write in and two to show in give
// 40 checks.
TEST (EngineMessageTranslation, TheSystemsOwnStatusTextsStayAsTheyAre)
{
    // Functions rather than strings, because each text depends on the language active when it is
    // called. The version text needs an argument, hence the lambda.
    const std::function<juce::String ()> statusTexts[] = {
        textGenerationCompletePressPlay,
        textGeneratingSpeech,
        textTimelineImportedFromMidi,
        textLoadedRecordingData,
        textSettingsUpdated,
        textClickGenerateCues,
        textRecording,
        textPlayAdvice,
        textExportMidiAdvice,
        [] { return textUpToDate ("2.5.0"); },
    };
    for (const auto writtenIn : {kEnglish, kChinese})
    {
        for (const auto& text : statusTexts)
        {
            // Declared outside the inner block so that the text outlives the language it was
            // written in. That scope has ended before the loop below opens its own.
            juce::String message;
            {
                ScopedUiLanguage scope (writtenIn);
                message = text ();
            }
            for (const auto shownIn : {kEnglish, kChinese})
            {
                ScopedUiLanguage scope (shownIn);
                EXPECT_EQ (translateEngineMessage (message), message);
            }
        }
    }
}

TEST (EngineMessageTranslation, MatchesAndStripsKeys)
{
    // The capitals are deliberate: the lower-case English keys below must match regardless of
    // case.
    const auto message = juce::String::fromUTF8 ("Missing Speech File: a");
    // The Chinese key is absent from the message, so the English key alone has to produce the
    // match. Either one is enough.
    EXPECT_TRUE (matchEngineText (message, "无", "missing speech"));
    EXPECT_FALSE (matchEngineText (message, "无", "absent"));
    EXPECT_TRUE (matchEngineText (message, "", "absent")) << "an empty key counts as contained";
    // Returns what follows the prefix, here "a", with the case of the message untouched.
    EXPECT_EQ (stripEnginePrefix (message, "缺少", "missing speech file: "), juce::String ("a"));
    // A message that is nothing but the prefix gives an empty string, which is a match. The next
    // check gives no value at all, because its key occurs in the message but not at the start.
    EXPECT_EQ (stripEnginePrefix (juce::String::fromUTF8 ("缺少语音文件: "), "缺少语音文件: ", "x"), juce::String ());
    EXPECT_FALSE (stripEnginePrefix (message, "缺少", "speech file: ").has_value ());
    EXPECT_FALSE (matchEngineText (juce::String::fromUTF8 ("录制失败"), "录制失", "z") == false);
}

TEST (EngineMessageTranslation, FindsQuotedNames)
{
    // The rows fix which quotes count. With both kinds present, the straight pair is taken: "a"
    // and not "b". A single straight quote is no pair, so the search goes on to the corner
    // brackets and finds "c". A closing bracket before the opening one does not make a name.
    const struct
    {
        const char* message;
        // Optional, so that an empty name between quotes stays distinct from no name at all.
        std::optional<const char*> name;
    } cases[] = {
        {"a \"male\" b", "male"},      {"a \"\" b", ""},
        {"only \" one", std::nullopt}, {"x「女声」y", "女声"},
        {"「unclosed", std::nullopt},  {"\"a\" and 「b」", "a"},
        {"lone \" then 「c」", "c"},   {"」 before 「", std::nullopt},
        {"plain", std::nullopt},
    };
    for (const auto& c : cases)
    {
        const auto found = quoteName (juce::String::fromUTF8 (c.message));
        // Stops the test on a mismatch, so the expected name is certain to exist when it is
        // dereferenced below.
        ASSERT_EQ (found.has_value (), c.name.has_value ()) << c.message;
        if (found)
        {
            EXPECT_EQ (*found, juce::String::fromUTF8 (*c.name)) << c.message;
        }
    }
}
