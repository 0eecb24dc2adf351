/*
 * Supplies the failure messages for loading speech packs and manifests, synthesizing cues and
 * writing the output. Messages without a value are plain language picks. Where a detail comes
 * last, it is added to a picked prefix; where a value stands inside the sentence, the getter
 * branches on isEnglishUi and builds the whole sentence per language. Callers pass paths, keys and
 * counts that appear as given, with no checks or shortening.
 */
#include "common/texts/SpeechEngineTexts.h"

#include "common/UiLanguage.h"
#include "common/texts/TextLiterals.h"

namespace quillbeat
{
juce::String textCannotReadSpeechPack ()
{
    return pickUiText ("无法读取语音资源包。", "Cannot read speech pack.");
}

juce::String textSpeechPackCorrupt ()
{
    return pickUiText ("语音资源包文件损坏或版本不兼容。", "Speech pack file is corrupt or version incompatible.");
}

juce::String textManifestEmpty ()
{
    return pickUiText ("语音清单为空", "Speech manifest is empty");
}

juce::String textManifestNoAudioEntries ()
{
    return pickUiText ("语音清单未包含任何音频条目", "Speech manifest contains no audio entries");
}

juce::String textSpeechManifestInvalid ()
{
    return pickUiText ("语音清单格式无效", "Speech manifest format is invalid");
}

juce::String textSpeechLibraryNotLoaded ()
{
    return pickUiText ("语音资源库未加载", "Speech library not loaded");
}

juce::String textSpeechLibraryNotReady ()
{
    return pickUiText ("语音资源库尚未就绪", "Speech library is not ready");
}

juce::String textInvalidTimeline ()
{
    return pickUiText ("无效的时间轴长度或采样率", "Invalid timeline length or sample rate");
}

juce::String textCannotCreateOutputFile ()
{
    return pickUiText ("无法创建输出文件", "Cannot create output file");
}

juce::String textCannotCreateAudioWriter ()
{
    return pickUiText ("无法创建音频写入器", "Cannot create audio writer");
}

juce::String textOutputFileIncomplete ()
{
    return pickUiText ("输出音频文件不完整或已损坏", "Output audio file is incomplete or corrupt");
}

// The separator belongs to the prefix: a colon and blank in English, a full-width colon in
// Chinese. An empty path leaves the message ending right after it.
juce::String textSpeechPackNotFound (const juce::String& path)
{
    return pickUiText ("找不到语音资源包：", "Speech pack not found: ") + path;
}

juce::String textSpeechPackDecodeFailed (const juce::String& detail)
{
    return pickUiText ("语音包解码失败：", "Speech pack decode failed: ") + detail;
}

juce::String textSpeechPackMissingData (const juce::String& detail)
{
    return pickUiText ("语音包缺少清单或音频数据：", "Speech pack missing manifest or audio data: ") + detail;
}

juce::String textManifestNotFound (const juce::String& path)
{
    return pickUiText ("找不到语音资源: ", "Speech manifest not found: ") + path;
}

juce::String textMissingSpeechFile (const juce::String& path)
{
    return pickUiText ("缺少语音文件: ", "Missing speech file: ") + path;
}

juce::String textCannotRead (const juce::String& path)
{
    return pickUiText ("无法读取: ", "Cannot read: ") + path;
}

juce::String textMissingSpeechAsset (const juce::String& key)
{
    return pickUiText ("缺少语音资源: ", "Missing speech asset: ") + key;
}

juce::String textCannotSynthesizeCue (const juce::String& detail)
{
    return pickUiText ("无法合成报号语音：", "Cannot synthesize cue speech: ") + detail;
}

// Version 7 gives "Speech pack version 7 is unsupported; rebuild speech.pak." The text shows the
// version that was found, not the one that would be accepted.
juce::String textSpeechPackVersionUnsupported (int version)
{
    using textliterals::utf8;
    const juce::String number (version);
    if (isEnglishUi ())
        return utf8 ("Speech pack version ") + number + " is unsupported; rebuild speech.pak.";
    return utf8 ("语音资源包版本 ") + number + " 不兼容，需重新打包。";
}

// The name is placed in quotation marks of the chosen language, so the caller should pass it
// without any.
juce::String textReleasePackMissingVoice (const juce::String& subPackName)
{
    using textliterals::utf8;
    if (isEnglishUi ())
        return utf8 ("Release speech.pak does not include \"") + subPackName + "\"; please rebuild speech.pak.";
    return utf8 ("发行版 speech.pak 未包含「") + subPackName + "」；请重新打包 speech.pak。";
}

// One message covers three causes, an invalid, a repeated and a misplaced announcement; the bar
// number is the sole detail that helps to tell where to look.
juce::String textInvalidAnnouncementAtBar (int bar)
{
    using textliterals::utf8;
    const juce::String number (bar);
    if (isEnglishUi ())
        return utf8 ("Invalid, duplicate or out-of-order announcement at bar ") + number;
    return utf8 ("第 ") + number + " 小节的报号无效、重复或顺序错误";
}

// The count is of bars left out, not bars written. "bar(s)" serves one and many alike, and 0 would
// still print as "0 bar(s)", so the caller has to skip the message when nothing was dropped.
juce::String textGenerationIncomplete (int count)
{
    using textliterals::utf8;
    const juce::String number (count);
    if (isEnglishUi ())
        return utf8 ("Generation incomplete: ") + number + " bar(s) could not fit and were not written";
    return utf8 ("生成未完整：") + number + " 个小节放不下，未写入";
}
} // namespace quillbeat
