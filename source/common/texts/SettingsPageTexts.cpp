/*
 * Supplies the settings page's labels, voice names and the version and sample-rate lines. Fixed
 * labels come straight from pickUiText, while the lines with a value join a picked prefix, the
 * value and an ending shared by both languages. Voice names go through textVoiceDisplayName, which
 * maps a number to one of four name getters.
 */
#include "common/texts/SettingsPageTexts.h"

#include "common/UiLanguage.h"
#include <cmath>

namespace quillbeat
{
juce::String textSystemHeading ()
{
    return pickUiText ("系统", "System");
}

juce::String textVoicePackHeading ()
{
    return pickUiText ("语音包", "Voice Pack");
}

juce::String textIntegerReading ()
{
    return pickUiText ("整数读法（二十/二一）", "Integer reading (ershi / eryi)");
}

juce::String textDebugLog ()
{
    return pickUiText ("调试日志", "Debug Log");
}

juce::String textVoiceNameColumn ()
{
    return pickUiText ("音色名称", "Voice Name");
}

juce::String textStatusColumn ()
{
    return pickUiText ("状态", "Status");
}

juce::String textInstalled ()
{
    return pickUiText ("已安装", "Installed");
}

juce::String textNotInstalled ()
{
    return pickUiText ("未安装", "Not Installed");
}

juce::String textCurrent ()
{
    return pickUiText ("当前", "Current");
}

juce::String textSelected ()
{
    return pickUiText ("已选择", "Selected");
}

juce::String textClickAStatusCellTo ()
{
    return pickUiText (
        "单击状态栏选中，双击切换已安装音色（切换后返回工作页生成）",
        "Click a status cell to select; double-click to switch installed voices (return to Work to generate).");
}

juce::String textBarUnit ()
{
    return pickUiText ("小节", "Bar");
}

juce::String textRecorded ()
{
    return pickUiText ("录制数据", "Recorded");
}

juce::String textCueText ()
{
    return pickUiText ("报号内容", "Cue Text");
}

juce::String textNoPreviewData ()
{
    return pickUiText ("暂无预览数据", "No preview data yet");
}

juce::String textSystemLanguage ()
{
    return pickUiText ("系统", "System");
}

juce::String textVoicePackColumn ()
{
    return pickUiText ("语音包", "Voice Pack");
}

juce::String textViewLicenseAgreement ()
{
    return pickUiText ("查看许可协议（EULA）", "View License Agreement (EULA)");
}

juce::String textAllRightsReserved ()
{
    return "All Rights Reserved.";
}

// The version is not checked: an empty one leaves the prefix directly followed by the build
// suffix.
juce::String textVersionLine (const juce::String& version)
{
    return pickUiText ("版本：", "Version: ") + version + textBuildSuffix ();
}

// Starts with a blank so that it can follow the version directly. The number has to match the one
// buildNumber returns.
juce::String textBuildSuffix ()
{
    return " (Build 56)";
}

juce::String textSampleRateLine (double rate)
{
    // Truncation toward zero; values outside the integer range are clamped rather than undefined.
    constexpr double kLimit = 9.0e18;
    // NaN and infinities are turned into 0 first, because clamping cannot make NaN convertible.
    // The limit lies below the largest 64-bit integer, about 9.22e18, so the cast stays in range.
    // A rate of 44100.9 shows as 44100 Hz.
    const auto wholeHertz =
        std::isfinite (rate) ? static_cast<juce::int64> (juce::jlimit (-kLimit, kLimit, std::trunc (rate))) : 0;
    return pickUiText ("采样率：", "Sample rate: ") + juce::String (wholeHertz) + " Hz";
}

// Unknown numbers, such as 0 or 7, fall back to the male voice instead of failing, so a new voice
// without its own case would appear under that name.
juce::String textVoiceDisplayName (int voice)
{
    switch (voice)
    {
    case 1:
        return textVoiceFemale ();
    case 2:
        return textVoiceMaleBeta ();
    case 3:
        return textVoiceFemaleBeta ();
    default:
        return textVoiceMale ();
    }
}

juce::String textVoiceMale ()
{
    return pickUiText ("男声-Veldmark", "Male — Veldmark");
}

juce::String textVoiceFemale ()
{
    return pickUiText ("女声-Female", "Female");
}

// The proper name differs between the two languages, so a displayed name cannot identify a voice;
// the number passed to textVoiceDisplayName does.
juce::String textVoiceMaleBeta ()
{
    return pickUiText ("男声-青石", "Male — Vantrel");
}

juce::String textVoiceFemaleBeta ()
{
    return pickUiText ("女声-沐禾", "Female — Toven");
}
} // namespace quillbeat
