#pragma once

#include "common/UiLanguage.h"
#include "common/UserPrefs.h"

namespace quillbeat::testing
{
// Holds the UI language (and the system language tag) for one test, without writing the
// preferences file, and restores what was there before.
class ScopedUiLanguage
{
public:
    explicit ScopedUiLanguage (UiLanguage language, SystemLanguageReader systemReader = nullptr)
        : previous (UserPrefs::instance ().uiLanguage.exchange (language))
    {
        setSystemLanguageReader (systemReader);
    }

    ~ScopedUiLanguage ()
    {
        UserPrefs::instance ().uiLanguage = previous;
        setSystemLanguageReader (nullptr);
    }

    ScopedUiLanguage (const ScopedUiLanguage&) = delete;
    ScopedUiLanguage& operator= (const ScopedUiLanguage&) = delete;

private:
    UiLanguage previous;
};

inline constexpr UiLanguage kEnglish = kUiLanguageEnglish;
inline constexpr UiLanguage kChinese = kUiLanguageChinese;
} // namespace quillbeat::testing
