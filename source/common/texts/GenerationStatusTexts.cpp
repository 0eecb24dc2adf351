/*
 * Supplies status lines for recording and generation, the mail feedback messages and the build
 * number. Most getters pick one of two fixed literals; the two mail messages append the caller's
 * value to the picked sentence, and the build number ignores the language.
 */
#include "common/texts/GenerationStatusTexts.h"

#include "common/UiLanguage.h"

namespace quillbeat
{
juce::String textGeneratingSpeech ()
{
    return pickUiText ("正在生成语音…", "Generating speech…");
}

juce::String textGenerationCompletePressPlay ()
{
    return pickUiText ("生成完成，请播放", "Generation complete — press play");
}

juce::String textPlayAdvice ()
{
    return pickUiText ("请从头到尾播放，或仅播放有修改的段落",
                       "Play from start to finish, or play only the changed sections");
}

// Quotes the caption of textGenerateCues without its arrow sign. Renaming the button means
// changing this text and textSettingsUpdated as well.
juce::String textClickGenerateCues ()
{
    return pickUiText ("请点击「生成报号」", "Click \"Generate Cues\"");
}

juce::String textSettingsUpdated ()
{
    return pickUiText ("设置已更新，请点击「生成报号」重新生成",
                       "Settings updated — click \"Generate Cues\" to regenerate");
}

juce::String textRecordingFailed ()
{
    return pickUiText ("录制失败，请重新播放", "Recording failed — please play again");
}

juce::String textSpeechGenerationFailed ()
{
    return pickUiText ("语音生成失败", "Speech generation failed");
}

juce::String textLoadedRecordingData ()
{
    return pickUiText ("已从工程加载录制数据", "Loaded recording data from project");
}

juce::String textIssueFeedbackTitle ()
{
    return pickUiText ("问题反馈", "Issue Feedback");
}

juce::String textCannotWriteLog ()
{
    return pickUiText ("无法写入日志文件。", "Cannot write log file.");
}

juce::String textMailClientOpened (const juce::String& localCopyPath)
{
    return pickUiText ("已打开邮件客户端，完整日志已填入邮件正文。本地副本：\n",
                       "Mail client opened with the full log in the message body. Local copy:\n") +
           localCopyPath;
}

// The sentence tells the user that the log is already on the clipboard, so the copy has to be made
// before this text is shown.
juce::String textCannotOpenMailClient (const juce::String& supportAddress)
{
    return pickUiText ("无法打开邮件客户端。日志已复制到剪贴板，请手动发送至 ",
                       "Cannot open mail client. Log copied to clipboard — please send manually to ") +
           supportAddress;
}

// The same number is written out inside textBuildSuffix, so a new build number has to be entered
// in both places.
juce::String buildNumber ()
{
    return "56";
}
} // namespace quillbeat
