#include "common/ProductInfo.h"

#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"

#include <gtest/gtest.h>

// The version is what the update check compares and the settings page shows: three whole numbers.
TEST (ProductInfo, TheVersionIsThreeNumbersThatTheVersionLineShows)
{
    const juce::String version (quillbeat::kVersionString);
    juce::StringArray parts;
    parts.addTokens (version, ".", "");
    ASSERT_EQ (parts.size (), 3) << version;
    for (const auto& part : parts)
        EXPECT_TRUE (part.isNotEmpty () && part.containsOnly ("0123456789")) << version;

    for (const auto language : {quillbeat::testing::kEnglish, quillbeat::testing::kChinese})
    {
        quillbeat::testing::ScopedUiLanguage scope (language);
        EXPECT_TRUE (quillbeat::textVersionLine (version).contains (version));
    }
}
