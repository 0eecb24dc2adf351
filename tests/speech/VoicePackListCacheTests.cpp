// The voice list read from the speech pack only when the pack file changes, with names in the UI
// language of each call.
#include "speech/VoicePackListCache.h"

#include "common/ScopedUiLanguage.h"
#include "speech/SpeechPackPath.h"

#include <gtest/gtest.h>

#include <utime.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// An unused name is picked on each call, so files left by an earlier run can't affect the test.
juce::File freshFolder ()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("voices", "");
    folder.createDirectory ();
    return folder;
}

// Sets access and modification time to a given second, so a step changes the time by a known
// amount and does not depend on how fast the test runs. A failed assertion here leaves only this
// helper, not the calling test.
void setModificationTime (const juce::File& file, time_t seconds)
{
    const utimbuf times{seconds, seconds};
    ASSERT_EQ (::utime (file.getFullPathName ().toRawUTF8 (), &times), 0);
}

juce::StringArray installedNames (const std::vector<VoicePackInfo>& rows)
{
    juce::StringArray names;
    for (const auto& row : rows)
        if (row.installed)
            names.add (row.displayName);
    return names;
}

// The steps share one cache and one file and must run in this order. The reads are a running
// total, so an unchanged number means the cache answered without opening the pack.
TEST (VoicePackListCache, ReadsThePackAgainOnlyWhenItsFileChanges)
{
    ScopedUiLanguage english (kEnglish);
    const auto real = speechPackPath ();
    ASSERT_TRUE (real.existsAsFile ());
    const auto pack = freshFolder ().getChildFile ("speech.pak");
    // The steps touch, overwrite and delete the pack, so they work on a copy.
    ASSERT_TRUE (real.copyFileTo (pack));
    setModificationTime (pack, 1700000000);

    VoicePackListCache cache;
    struct Step
    {
        const char* name;
        std::function<void ()> change;
        int reads;
        juce::StringArray installed;
    };
    const juce::StringArray both{juce::String::fromUTF8 ("Male — Veldmark"), "Female"};
    const Step steps[] = {
        {"first call", [] {}, 1, both},
        {"unchanged", [] {}, 1, both},
        {"touched", [&] { setModificationTime (pack, 1700000100); }, 2, both},
        {"same time again", [] {}, 2, both},
        {"replaced by a broken pack of another size",
         [&]
         {
             // Writing changes the time, so it is set back to that of the earlier step. Only the
             // size then differs, and a cache that compared times alone would miss it.
             pack.replaceWithText ("QMSP");
             setModificationTime (pack, 1700000100);
         },
         3,
         {}},
        {"removed", [&] { pack.deleteFile (); }, 4, {}},
        {"still missing", [] {}, 4, {}},
        {"back again", [&] { real.copyFileTo (pack); }, 5, both},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.change ();
        const auto rows = cache.list (pack);
        EXPECT_EQ (cache.getPackReadCount (), step.reads);
        // Both voices stay listed when the pack is broken or missing; only their installed flag
        // changes.
        ASSERT_EQ (rows.size (), 2u);
        EXPECT_EQ (installedNames (rows), step.installed);
    }
}

// The list is read in English first and then asked for in Chinese from the same cache. A single
// read with both sets of names right shows that the names are made for each call and not stored
// with the pack data.
TEST (VoicePackListCache, NamesFollowTheLanguageWithoutAnotherRead)
{
    VoicePackListCache cache;
    const auto pack = speechPackPath ();
    juce::StringArray english, chinese;
    {
        ScopedUiLanguage language (kEnglish);
        for (const auto& row : cache.list (pack))
            english.add (row.displayName);
    }
    {
        ScopedUiLanguage language (kChinese);
        for (const auto& row : cache.list (pack))
            chinese.add (row.displayName);
    }
    EXPECT_EQ (english, (juce::StringArray{juce::String::fromUTF8 ("Male — Veldmark"), "Female"}));
    EXPECT_EQ (chinese,
               (juce::StringArray{juce::String::fromUTF8 ("男声-Veldmark"), juce::String::fromUTF8 ("女声-Female")}));
    EXPECT_EQ (cache.getPackReadCount (), 1);
}
} // namespace
