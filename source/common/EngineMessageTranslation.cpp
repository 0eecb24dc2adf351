/*
 * Recognises known failure sentences by fixed Chinese or English fragments and answers with the
 * text of a matching getter. The search runs in stages: fragments that may stand inside a message,
 * the sentence about an unsupported pack version, the one about a name missing from the release
 * pack, and last the fixed openings. Where a sentence carries a detail, such as the version, the
 * quoted name or the text after an opening, that detail is cut out of the message and handed to
 * the getter. No state is kept between calls.
 */
#include "common/EngineMessageTranslation.h"

#include "common/UiTexts.h"

#include <functional>

namespace quillbeat
{
namespace
{
// Where a key may stand. A key that names a failure by itself may stand anywhere in a message; a key that
// names only a stage or a thing ("语音生成", speech generation) would also match the messages that report its
// success, so it must be the whole message.
enum class KeyScope
{
    anywhere,
    wholeMessage
};

// The getter takes no argument, so anything else the message said, such as a detail after the key,
// is dropped from the result.
struct ContainsRule
{
    const char* chineseKey;
    const char* englishKey;
    juce::String (*text) ();
    // Limits the Chinese key only: matchesRule looks for the English key anywhere in the message,
    // whatever this holds.
    KeyScope chineseScope = KeyScope::anywhere;
};

// The key includes its colon and any space after it, so that rest begins with the detail itself:
// "Cannot read: a.wav" hands over "a.wav".
struct PrefixRule
{
    const char* chineseKey;
    const char* englishKey;
    juce::String (*text) (const juce::String& rest);
};

// Tried in this order; the first that matches decides.
const ContainsRule kLeadingRules[] = {
    {"无效的时间轴", "Invalid timeline", textInvalidTimeline},
    {"与录制时不同", "differs from recording", textSampleRateDiffers},
    {"录制失败", "Recording failed", textRecordingFailed},
    {"语音生成失败", "Speech generation failed", textSpeechGenerationFailed},
    {"语音生成", "generation failed", textSpeechGenerationFailed, KeyScope::wholeMessage},
    {"清单格式无效", "manifest format is invalid", textSpeechManifestInvalid},
    {"清单为空", "manifest is empty", textManifestEmpty},
    {"未包含任何音频", "contains no audio entries", textManifestNoAudioEntries},
    {"资源库尚未就绪", "library is not ready", textSpeechLibraryNotReady},
    {"资源库未加载", "library not loaded", textSpeechLibraryNotLoaded},
    {"无法创建输出文件", "Cannot create output file", textCannotCreateOutputFile},
    {"无法创建音频写入", "Cannot create audio writer", textCannotCreateAudioWriter},
    {"无法读取语音资源包", "Cannot read speech pack", textCannotReadSpeechPack},
    {"文件损坏", "corrupt or version incompatible", textSpeechPackCorrupt},
};

// These keys only name the pack: each matches only with the words that say what is wrong after it.
constexpr const char* kVersionChineseKey = "语音资源包版本";
constexpr const char* kVersionEnglishKey = "Speech pack version";
// The leading space is part of the match: unsupportedVersion compares these words with what stands
// directly after the digits, untrimmed.
constexpr const char* kVersionChineseFailure = " 不兼容";
constexpr const char* kVersionEnglishFailure = " is unsupported";
constexpr const char* kReleasePackChineseKey = "发行版 speech.pak 未包含";
constexpr const char* kReleasePackEnglishKey = "Release speech.pak does not include";

// No key here is the beginning of another, so their order does not matter. A key that extends
// another one would have to stand before it.
const PrefixRule kPrefixRules[] = {
    {"找不到语音资源: ", "Speech manifest not found: ", textManifestNotFound},
    {"缺少语音文件: ", "Missing speech file: ", textMissingSpeechFile},
    {"缺少语音资源: ", "Missing speech asset: ", textMissingSpeechAsset},
    {"无法读取: ", "Cannot read: ", textCannotRead},
    {"无法合成报号语音：", "Cannot synthesize cue speech: ", textCannotSynthesizeCue},
    {"找不到语音资源包：", "Speech pack not found: ", textSpeechPackNotFound},
    {"语音包解码失败：", "Speech pack decode failed: ", textSpeechPackDecodeFailed},
    {"语音包缺少清单或音频数据：", "Speech pack missing manifest or audio data: ", textSpeechPackMissingData},
};

bool matchesKey (const juce::String& message, const juce::String& key, bool ignoreCase, KeyScope scope)
{
    // Only spaces around the message are forgiven: " 语音生成 " matches the key "语音生成", but the same
    // words with more text after them do not.
    if (scope == KeyScope::wholeMessage)
        return ignoreCase ? message.trim ().equalsIgnoreCase (key) : message.trim () == key;
    return ignoreCase ? message.containsIgnoreCase (key) : message.contains (key);
}

// A rule with an empty key matches every message and would hide all the rules after it, so both
// keys of a table entry must be filled in.
bool matchesRule (const juce::String& message, const ContainsRule& rule)
{
    const auto chinese = stringOrEmpty (rule.chineseKey);
    const auto english = stringOrEmpty (rule.englishKey);
    return chinese.isEmpty () || english.isEmpty () || matchesKey (message, chinese, false, rule.chineseScope) ||
           matchesKey (message, english, true, KeyScope::anywhere);
}

// The version number of an unsupported-version sentence: the key, a number, and the failure words, e.g.
// "Speech pack version 3 is unsupported". Any other mention of the pack's version gives nothing.
std::optional<int> unsupportedVersion (const juce::String& message)
{
    const auto chineseKey = stringOrEmpty (kVersionChineseKey);
    int index = message.indexOf (chineseKey);
    int keyLength = chineseKey.length ();
    auto failure = stringOrEmpty (kVersionChineseFailure);
    // The failure words change together with the key, so a sentence has to be in one language
    // throughout to be accepted.
    if (index < 0)
    {
        index = message.indexOfIgnoreCase (stringOrEmpty (kVersionEnglishKey));
        keyLength = juce::String (kVersionEnglishKey).length ();
        failure = stringOrEmpty (kVersionEnglishFailure);
    }
    if (index < 0)
        return std::nullopt;

    // For "Speech pack version 3 is unsupported" the key is 19 characters long, rest is "3 is
    // unsupported", digits is "3" and after is " is unsupported", which gives 3.
    const auto rest = message.substring (index + keyLength).trimStart ();
    const bool negative = rest.startsWithChar ('-');
    const auto digits = rest.substring (negative ? 1 : 0).initialSectionContainingOnly ("0123456789");
    // Nine digits at most keep the value within an int (999999999); a longer number is treated as
    // unreadable.
    if (digits.isEmpty () || digits.length () > 9)
        return std::nullopt;
    const auto after = rest.substring ((negative ? 1 : 0) + digits.length ());
    // Only the start is compared, so more text may follow the failure words.
    if (!after.startsWithIgnoreCase (failure))
        return std::nullopt;
    return negative ? -digits.getIntValue () : digits.getIntValue ();
}
} // namespace

bool matchEngineText (const juce::String& message, const char* chineseKey, const char* englishKey)
{
    const auto chinese = stringOrEmpty (chineseKey);
    const auto english = stringOrEmpty (englishKey);
    return chinese.isEmpty () || english.isEmpty () || message.contains (chinese) ||
           message.containsIgnoreCase (english);
}

// A message that is nothing but the key gives an empty string, which is a match; only nullopt
// means that neither key opens the message.
std::optional<juce::String> stripEnginePrefix (const juce::String& message, const char* chineseKey,
                                               const char* englishKey)
{
    const auto chinese = stringOrEmpty (chineseKey);
    if (message.startsWith (chinese))
        return message.substring (chinese.length ());

    const auto english = stringOrEmpty (englishKey);
    if (message.startsWithIgnoreCase (english))
        return message.substring (english.length ());

    return std::nullopt;
}

std::optional<juce::String> quoteName (const juce::String& message)
{
    const auto between = [&message] (const juce::String& open, const juce::String& close) -> std::optional<juce::String>
    {
        const int start = message.indexOf (open);
        if (start < 0)
            return std::nullopt;
        // The search starts behind the opening mark, so the same character can serve as both
        // marks, and "" yields an empty name rather than none.
        const int end = message.indexOf (start + open.length (), close);
        if (end < 0)
            return std::nullopt;
        return message.substring (start + open.length (), end);
    };

    if (auto name = between ("\"", "\""))
        return name;
    return between (stringOrEmpty ("「"), stringOrEmpty ("」"));
}

juce::String translateEngineMessage (const juce::String& message)
{
    if (message.isEmpty ())
        return message;

    // These keys are sought inside the whole message, so one that stands in the detail of a
    // prefixed message decides before kPrefixRules is reached.
    for (const auto& rule : kLeadingRules)
        if (matchesRule (message, rule))
            return rule.text ();

    if (matchEngineText (message, kVersionChineseKey, kVersionEnglishKey))
    {
        // Without a readable number and the failure words the sentence cannot be rebuilt truthfully.
        if (const auto version = unsupportedVersion (message))
            return textSpeechPackVersionUnsupported (*version);
        return message;
    }

    // Without a quoted name there is nothing to give the getter, so the message goes on to the
    // prefix rules instead of returning here.
    if (matchEngineText (message, kReleasePackChineseKey, kReleasePackEnglishKey))
        if (const auto name = quoteName (message))
            return textReleasePackMissingVoice (*name);

    for (const auto& rule : kPrefixRules)
        if (const auto rest = stripEnginePrefix (message, rule.chineseKey, rule.englishKey))
            return rule.text (*rest);

    return message;
}
} // namespace quillbeat
