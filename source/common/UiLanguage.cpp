/*
 * Decides which of the two languages texts appear in and tells one registered handler when the
 * setting changes. The setting lives in UserPrefs; when it names neither language, the system tag,
 * from an installed reader or else the environment, decides. A change is stored and saved before
 * it is announced, and pickUiText asks again on each call, so a handler that fetches its texts
 * anew gets the new language.
 */
#include "common/UiLanguage.h"

#include "common/UserPrefs.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdlib>

namespace quillbeat
{
namespace
{
juce::String environmentLanguageTag ()
{
    // The order gettext uses: LANGUAGE is a colon-separated list whose first entry wins.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv (name);
        if (value == nullptr || *value == 0)
            continue;

        // LANGUAGE="zh_CN:en" gives "zh_CN". A list that starts with a colon leaves an empty tag,
        // so the next variable is tried.
        auto tag = juce::String::fromUTF8 (value).upToFirstOccurrenceOf (":", false, false).trim ();
        if (tag.isNotEmpty ())
            return tag;
    }
    return {};
}

std::atomic<SystemLanguageReader> systemLanguageReader{nullptr};

std::function<void ()>& uiLanguageChangedHandler ()
{
    static std::function<void ()> handler;
    return handler;
}
} // namespace

UiLanguage currentUiLanguage ()
{
    return UserPrefs::instance ().uiLanguage.load ();
}

juce::String uiLanguageName (UiLanguage language)
{
    if (language == kUiLanguageChinese)
        return "zh";
    if (language == kUiLanguageEnglish)
        return "en";
    return "system";
}

UiLanguage parseUiLanguage (const juce::var& value)
{
    if (!value.isString ())
        return kUiLanguageSystem;

    const auto text = value.toString ().trim ().toLowerCase ();
    if (text == "zh" || text == "chinese")
        return kUiLanguageChinese;
    if (text == "en" || text == "english")
        return kUiLanguageEnglish;
    return kUiLanguageSystem;
}

juce::String systemLanguageTag ()
{
    if (auto reader = systemLanguageReader.load ())
        return reader ();
    return environmentLanguageTag ();
}

void setSystemLanguageReader (SystemLanguageReader reader)
{
    systemLanguageReader.store (reader);
}

bool systemLanguageIsNotChinese ()
{
    // An empty tag, as when no variable is set, counts as not Chinese and so selects English.
    return !systemLanguageTag ().startsWithIgnoreCase ("zh");
}

bool isEnglishUi ()
{
    const auto language = currentUiLanguage ();
    if (language == kUiLanguageEnglish)
        return true;
    if (language == kUiLanguageChinese)
        return false;
    return systemLanguageIsNotChinese ();
}

void setUiLanguage (UiLanguage language)
{
    if (language == currentUiLanguage ())
        return;

    UserPrefs::instance ().setUiLanguage (language);

    // The handler is passed by value, so the running copy survives if it installs another one.
    if (auto& handler = uiLanguageChangedHandler ())
        notifyUiLanguageChanged (handler);
}

void toggleUiLanguage ()
{
    // Starts from the language shown, not the stored value, so toggling away from the system
    // setting changes the texts at once; it never returns to following the system.
    setUiLanguage (isEnglishUi () ? kUiLanguageChinese : kUiLanguageEnglish);
}

void setUiLanguageChangedHandler (std::function<void ()> handler)
{
    uiLanguageChangedHandler () = std::move (handler);
}

void notifyUiLanguageChanged (std::function<void ()> handler)
{
    if (!handler)
        return;

    // Creating a manager here would make the calling thread the message thread, so a missing one
    // is only detected.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating ();
    if (messageManager != nullptr && messageManager->isThisTheMessageThread ())
    {
        handler ();
        return;
    }

    juce::MessageManager::callAsync (std::move (handler));
}

juce::String pickUiText (const char* chinese, const char* english)
{
    return stringOrEmpty (isEnglishUi () ? english : chinese);
}

juce::String pickUiText (const juce::String& chinese, const juce::String& english)
{
    return isEnglishUi () ? english : chinese;
}

juce::String stringOrEmpty (const char* utf8)
{
    if (utf8 == nullptr)
        return {};
    return juce::String::fromUTF8 (utf8);
}
} // namespace quillbeat
