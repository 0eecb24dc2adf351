#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The UI language setting (which of the two text tables is shown), its switching, and the one
// process-wide hook through which the editor re-texts itself after a change.
namespace quillbeat
{
// 0 follows the system, 1 Chinese, 2 English; other values read as "follow the system".
using UiLanguage = int;
inline constexpr UiLanguage kUiLanguageSystem = 0;
inline constexpr UiLanguage kUiLanguageChinese = 1;
inline constexpr UiLanguage kUiLanguageEnglish = 2;

UiLanguage currentUiLanguage ();

// "zh", "en", or "system" for every other value.
juce::String uiLanguageName (UiLanguage language);

// A string "zh"/"chinese" gives 1, "en"/"english" gives 2 (trimmed, any case); anything else 0.
UiLanguage parseUiLanguage (const juce::var& value);

// The user's language tag as the environment gives it (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
// JUCE's display-language query calls setlocale, which is process-wide, so it is not used.
juce::String systemLanguageTag ();

// Tests replace where the system language tag comes from; nullptr restores the environment.
using SystemLanguageReader = juce::String (*) ();
void setSystemLanguageReader (SystemLanguageReader reader);

// True unless the system language tag begins with "zh" (any case); asked again on every call.
bool systemLanguageIsNotChinese ();

// True when texts are to be English. Any thread, no lock.
bool isEnglishUi ();

// Message thread only: store, save and notify when the value changes.
void setUiLanguage (UiLanguage language);
void toggleUiLanguage ();

// Message thread only. An empty function clears the handler.
void setUiLanguageChangedHandler (std::function<void ()> handler);

// Runs the handler at once on the message thread, or posts it there from any other thread.
void notifyUiLanguageChanged (std::function<void ()> handler);

// The English text when isEnglishUi, else the Chinese one, read as UTF-8; null gives "".
juce::String pickUiText (const char* chinese, const char* english);
juce::String pickUiText (const juce::String& chinese, const juce::String& english);

// The UTF-8 text, or "" for a null pointer.
juce::String stringOrEmpty (const char* utf8);
} // namespace quillbeat
