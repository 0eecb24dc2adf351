/*
 * Tests how the UI language is parsed, named, chosen, saved and announced. The stored setting is 0
 * to follow the system, 1 for Chinese or 2 for English, and unknown numbers act like 0. The
 * fixture replaces the system language reader with one that returns a variable, so a test sets the
 * system's language by assigning it. Preferences, reader and change handler are global, which is
 * why the fixture resets them around each test. Notification tests rely on running on the message
 * thread.
 */
#include "common/UiLanguage.h"
#include "common/UserPrefs.h"

#include "common/MessageLoop.h"
#include "common/ScopedUiLanguage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace quillbeat;
using quillbeat::testing::ScopedUiLanguage;

namespace
{
// Shared by the reader below and the tests. A test assigns it before the call that asks for the
// system language, because the reader returns whatever it holds at that moment.
juce::String fakeSystemTag;
juce::String readFakeSystemTag ()
{
    return fakeSystemTag;
}

// Starts every test without a preferences file and with the language following a fake system.
class UiLanguageTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        // The file goes before the reset, so no saved language is left on disk by the time the
        // preferences start over.
        userPrefsPath ().deleteFile ();
        UserPrefs::reset ();
        setSystemLanguageReader (readFakeSystemTag);
        fakeSystemTag = "en-US";
    }

    void TearDown () override
    {
        // Handlers in these tests capture local variables by reference, so one left installed
        // would touch dead variables when a later test changes the language.
        setUiLanguageChangedHandler ({});
        setSystemLanguageReader (nullptr);
        userPrefsPath ().deleteFile ();
        UserPrefs::reset ();
    }
};
} // namespace

TEST (UiLanguageParsing, ReadsTheTextFormsAndNothingElse)
{
    const struct
    {
        // A juce::var so that rows can hold more than text. The numbers 1 and 2 give 0 although
        // they are the stored values for Chinese and English: only text names a language. Case and
        // outer spaces are ignored, but the whole word must match, so "zh-CN" gives 0.
        juce::var value;
        UiLanguage expected;
    } cases[] = {
        {"zh", 1},     {"  CHINESE  ", 1},    {"Chinese", 1},    {"en", 2}, {"EN", 2},    {" english\t", 2},
        {"System", 0}, {"system", 0},         {"fr", 0},         {"", 0},   {"zh-CN", 0}, {juce::var (1), 0},
        {2, 0},        {juce::var (true), 0}, {juce::var (), 0}, {2.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseUiLanguage (c.value), c.expected) << c.value.toString ();
}

TEST (UiLanguageParsing, NamesEveryValue)
{
    const struct
    {
        // Numbers outside the known range, here 7 and -1, are named "system" like 0, so a name
        // exists for them too.
        UiLanguage language;
        const char* name;
    } cases[] = {{0, "system"}, {1, "zh"}, {2, "en"}, {7, "system"}, {-1, "system"}};
    for (const auto& c : cases)
        EXPECT_EQ (uiLanguageName (c.language), c.name) << c.language;
}

TEST_F (UiLanguageTest, EnglishUnlessChineseIsChosenOrTheSystemSpeaksIt)
{
    const struct
    {
        // Settings 1 and 2 win over the system tag. With 0, or an unknown number such as 7, the
        // tag decides: "zh-HK" gives Chinese, and "de-DE" or an empty tag gives English.
        UiLanguage setting;
        const char* systemTag;
        bool english;
    } cases[] = {
        {0, "zh-TW", false}, {0, "ZH-Hans-CN", false}, {0, "zh_CN.UTF-8", false},
        {0, "en-US", true},  {0, "ja-JP", true},       {0, "", true},
        {0, "C", true},      {1, "en-US", false},      {2, "zh-CN", true},
        {7, "zh-HK", false}, {7, "de-DE", true},
    };
    for (const auto& c : cases)
    {
        fakeSystemTag = c.systemTag;
        // Stored directly in the preferences; setUiLanguage would also save the file and notify.
        UserPrefs::instance ().uiLanguage = c.setting;
        EXPECT_EQ (isEnglishUi (), c.english) << c.setting << " " << c.systemTag;
    }
}

TEST (SystemLanguage, ReadsTheEnvironmentInGettextOrder)
{
    // Listed from highest to lowest priority, and in the same order as the values in each row. The
    // first variable that is set and not empty decides. In a LANGUAGE list the first entry counts,
    // so "en_GB:zh_CN" is not Chinese even with a Chinese LANG.
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    const struct
    {
        // A null pointer means the variable is unset and "" means set but empty. The row starting
        // with "" shows that an empty LANGUAGE is passed over in favour of LC_ALL.
        const char* values[4];
        bool chinese;
    } cases[] = {
        {{nullptr, nullptr, nullptr, "zh_CN.UTF-8"}, true},
        {{nullptr, nullptr, nullptr, "en_US.UTF-8"}, false},
        {{"en_GB:zh_CN", nullptr, nullptr, "zh_CN.UTF-8"}, false},
        {{"zh_TW:en", nullptr, nullptr, "en_US.UTF-8"}, true},
        {{"", "zh_HK.UTF-8", "en_US.UTF-8", "en_US.UTF-8"}, true},
        {{nullptr, nullptr, "ZH_cn", "en_US.UTF-8"}, true},
        {{nullptr, nullptr, nullptr, nullptr}, false},
    };

    // Without a replacement reader, the tag comes from the environment variables set below.
    setSystemLanguageReader (nullptr);
    for (const auto& c : cases)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (c.values[i] == nullptr)
                unsetenv (names[i]);
            else
                setenv (names[i], c.values[i], 1);
        }
        EXPECT_EQ (systemLanguageIsNotChinese (), !c.chinese) << systemLanguageTag ();
    }
    for (const auto* name : names)
        unsetenv (name);
}

TEST_F (UiLanguageTest, SettingTheStoredValueNeitherSavesNorNotifies)
{
    int notified = 0;
    setUiLanguageChangedHandler ([&notified] { ++notified; });

    setUiLanguage (kUiLanguageEnglish);
    EXPECT_EQ (notified, 1) << "a change on the message thread notifies before returning";
    ASSERT_TRUE (userPrefsPath ().existsAsFile ());

    // With the file gone, a second save would show up as the file existing again.
    userPrefsPath ().deleteFile ();
    setUiLanguage (kUiLanguageEnglish);
    EXPECT_EQ (notified, 1);
    EXPECT_FALSE (userPrefsPath ().existsAsFile ());

    setUiLanguage (kUiLanguageChinese);
    EXPECT_EQ (notified, 2);
    EXPECT_EQ (currentUiLanguage (), kUiLanguageChinese);
    EXPECT_TRUE (userPrefsPath ().loadFileAsString ().contains ("\"uiLanguage\": \"zh\""));
}

TEST_F (UiLanguageTest, ToggleAlwaysStoresAnExplicitLanguage)
{
    const struct
    {
        // The toggle moves away from the language shown, not from the stored number. Stored 0 with
        // a "zh-CN" system shows Chinese, so it becomes 2; the unknown 9 goes the same way. The
        // result is 1 or 2 in each row, so the system stops deciding after a toggle.
        UiLanguage stored;
        const char* systemTag;
        UiLanguage expected;
    } cases[] = {{0, "zh-CN", 2}, {0, "en-US", 1}, {1, "en-US", 2}, {2, "zh-CN", 1}, {9, "zh-CN", 2}};
    for (const auto& c : cases)
    {
        fakeSystemTag = c.systemTag;
        UserPrefs::instance ().uiLanguage = c.stored;
        toggleUiLanguage ();
        EXPECT_EQ (currentUiLanguage (), c.expected) << c.stored << " " << c.systemTag;
    }
}

TEST_F (UiLanguageTest, ChangeOnAWorkerThreadNotifiesLaterOnTheMessageThread)
{
    // Atomic because the handler is installed here while the change comes from another thread.
    std::atomic<int> notified{0};
    std::atomic<bool> ranOnMessageThread{false};
    setUiLanguageChangedHandler (
        [&]
        {
            ranOnMessageThread = juce::MessageManager::getInstance ()->isThisTheMessageThread ();
            ++notified;
        });

    std::thread worker ([] { setUiLanguage (kUiLanguageEnglish); });
    // After the join the worker's call is complete, and this thread has not dispatched any
    // messages yet. A count above 0 could only come from the worker running the handler itself.
    worker.join ();
    EXPECT_EQ (notified.load (), 0) << "posted, not run on the worker";

    // The posted message owns its copy: clearing the handler now does not cancel it.
    setUiLanguageChangedHandler ({});
    // The message has to be delivered before this test returns, because the posted copy still
    // refers to the local counters.
    EXPECT_TRUE (quillbeat::testing::dispatchMessagesUntil ([&] { return notified.load () == 1; }));
    EXPECT_TRUE (ranOnMessageThread.load ());
}

TEST_F (UiLanguageTest, NotifyWithoutAHandlerDoesNothing)
{
    // An empty function is passed directly first; the next call then changes the language with no
    // handler installed, and the value must still be stored.
    notifyUiLanguageChanged ({});
    setUiLanguage (kUiLanguageChinese);
    EXPECT_EQ (currentUiLanguage (), kUiLanguageChinese);
}

TEST (UiTextPicking, ChoosesByLanguageAndReadsUtf8)
{
    {
        ScopedUiLanguage chinese (quillbeat::testing::kChinese);
        EXPECT_EQ (pickUiText ("中文", "English"), juce::String::fromUTF8 ("中文"));
        // A null text in the chosen language gives an empty string and does not fall back to the
        // other language.
        EXPECT_EQ (pickUiText (nullptr, "English"), juce::String ());
        EXPECT_EQ (pickUiText (juce::String ("a"), juce::String ("b")), "a");
    }
    {
        ScopedUiLanguage english (quillbeat::testing::kEnglish);
        EXPECT_EQ (pickUiText ("中文", "Bar — 1"), juce::String::fromUTF8 ("Bar — 1"));
        EXPECT_EQ (pickUiText ("中文", nullptr), juce::String ());
    }
    EXPECT_EQ (stringOrEmpty (nullptr), juce::String ());
    // The minus sign U+2212 takes three bytes in UTF-8, starting with 0xE2. Getting 0x2212 as the
    // first character shows that the bytes were decoded together and not one by one.
    EXPECT_EQ (stringOrEmpty ("−").toUTF32 ()[0], (juce::juce_wchar)0x2212);
}
