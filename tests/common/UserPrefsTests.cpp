/*
 * Checks the stored user preferences through the file at userPrefsPath: the defaults, the exact
 * line each setter writes, and what is read from good, odd and broken content. To load something,
 * a test first puts it on disk and then calls UserPrefs::reset, which reads the file again. Saves
 * are checked by comparing the bytes on disk. All tests share one path and one UserPrefs instance,
 * so they must not run at the same time on the same application data folder.
 */
#include "common/UserPrefs.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillbeat;

namespace
{
// Has the key order and spacing that the save tests expect, with all four fields at their
// defaults.
constexpr const char* kDefaultsLine = "{\"suppressMidiTimelineImportWarning\": false, \"uiLanguage\": \"system\", "
                                      "\"fineTuneGridMode\": 0, \"previewMetronome\": false}";

// The result of the load is ignored, so a missing file reads as an empty string. Raw bytes are
// taken so that an extra newline at the end would show.
juce::String fileBytes ()
{
    juce::MemoryBlock bytes;
    userPrefsPath ().loadFileAsData (bytes);
    return bytes.toString ();
}

// Every test starts and ends without a preferences file and with the fields at their defaults.
class UserPrefsTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        // Must come before the reset, which would otherwise load what the previous test left
        // behind.
        userPrefsPath ().deleteFile ();
        UserPrefs::reset ();
    }

    void TearDown () override { SetUp (); }

    // The returned reference is the shared instance, so a later load changes what earlier
    // references show.
    static UserPrefs& loadFrom (const juce::String& content)
    {
        // The folder may not exist yet, and the file cannot be written without it.
        userPrefsPath ().getParentDirectory ().createDirectory ();
        userPrefsPath ().replaceWithText (content);
        return UserPrefs::reset ();
    }
};
} // namespace

TEST_F (UserPrefsTest, LivesInTheProductFolderOfTheApplicationData)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Quillbeat/user-prefs.json");
    EXPECT_EQ (userPrefsPath (), expected);
}

TEST_F (UserPrefsTest, NoFileGivesDefaultsAndCreatesNothing)
{
    auto& prefs = UserPrefs::instance ();
    EXPECT_FALSE (prefs.suppressMidiTimelineImportWarning.load ());
    EXPECT_EQ (prefs.uiLanguage.load (), 0);
    EXPECT_EQ (prefs.fineTuneGridMode.load (), 0);
    EXPECT_FALSE (prefs.previewMetronome.load ());
    // Checked after the instance has been fetched and read, so a file created by either would be
    // noticed.
    EXPECT_FALSE (userPrefsPath ().exists ());
}

TEST_F (UserPrefsTest, EachChangeRewritesTheWholeLine)
{
    auto& prefs = UserPrefs::instance ();

    // False is already the default, so this call changes nothing.
    prefs.setPreviewMetronome (false);
    EXPECT_FALSE (userPrefsPath ().exists ()) << "an unchanged value writes nothing";

    // The steps build on each other, so each expected line carries the earlier changes: once the
    // grid is 12, it stays 12 in all later lines. The last step passes an unknown language, 7, and
    // the line goes from "zh" back to "system".
    const struct
    {
        std::function<void ()> change;
        const char* expected;
    } steps[] = {
        {[&] { prefs.setFineTuneGridMode (12); },
         "{\"suppressMidiTimelineImportWarning\": false, \"uiLanguage\": \"system\", \"fineTuneGridMode\": 12, "
         "\"previewMetronome\": false}"},
        {[&] { prefs.setUiLanguage (1); },
         "{\"suppressMidiTimelineImportWarning\": false, \"uiLanguage\": \"zh\", \"fineTuneGridMode\": 12, "
         "\"previewMetronome\": false}"},
        {[&] { prefs.setPreviewMetronome (true); },
         "{\"suppressMidiTimelineImportWarning\": false, \"uiLanguage\": \"zh\", \"fineTuneGridMode\": 12, "
         "\"previewMetronome\": true}"},
        {[&] { prefs.suppressMidiImportWarning (); },
         "{\"suppressMidiTimelineImportWarning\": true, \"uiLanguage\": \"zh\", \"fineTuneGridMode\": 12, "
         "\"previewMetronome\": true}"},
        {[&] { prefs.setUiLanguage (7); },
         "{\"suppressMidiTimelineImportWarning\": true, \"uiLanguage\": \"system\", \"fineTuneGridMode\": 12, "
         "\"previewMetronome\": true}"},
    };
    for (const auto& step : steps)
    {
        step.change ();
        EXPECT_EQ (fileBytes (), step.expected);
    }
}

TEST_F (UserPrefsTest, SettingTheStoredValueLeavesTheFileUntouched)
{
    auto& prefs = UserPrefs::instance ();
    // All four values differ from the defaults, so this first round really changes the
    // preferences.
    prefs.setFineTuneGridMode (8);
    prefs.setUiLanguage (2);
    prefs.setPreviewMetronome (true);
    prefs.suppressMidiImportWarning ();

    // Replaces the saved line with text no save would produce. Even a save that wrote the same
    // values again would overwrite it and be caught.
    const juce::String marker ("left alone");
    userPrefsPath ().replaceWithText (marker);

    prefs.setFineTuneGridMode (8);
    prefs.setUiLanguage (2);
    prefs.setPreviewMetronome (true);
    prefs.suppressMidiImportWarning ();
    EXPECT_EQ (fileBytes (), marker);
}

TEST_F (UserPrefsTest, ReadsWhatTheFileHolds)
{
    // The rows fix how forgiving the reader is. A language name may have spaces around it and
    // capitals, but the number 2 is not taken as a language. The key fineTuneMetronome sets the
    // metronome when previewMetronome is absent, and previewMetronome wins when both are there.
    // For the grid, 12.9 gives 12, "16 cells" gives 16 and true gives 1.
    const struct
    {
        const char* content;
        bool suppress;
        int language;
        int grid;
        bool metronome;
    } cases[] = {
        {kDefaultsLine, false, 0, 0, false},
        {R"({"suppressMidiTimelineImportWarning": true, "uiLanguage": "zh", "fineTuneGridMode": 24, "previewMetronome": true})",
         true, 1, 24, true},
        {R"({"uiLanguage": "  English "})", false, 2, 0, false},
        {R"({"uiLanguage": "ZH"})", false, 1, 0, false},
        {R"({"uiLanguage": "system"})", false, 0, 0, false},
        {R"({"uiLanguage": "jp"})", false, 0, 0, false},
        {R"({"uiLanguage": 2})", false, 0, 0, false},
        {R"({"fineTuneMetronome": true})", false, 0, 0, true},
        {R"({"fineTuneMetronome": true, "previewMetronome": false})", false, 0, 0, false},
        {R"({"previewMetronome": 3, "suppressMidiTimelineImportWarning": 0})", false, 0, 0, true},
        {R"({"fineTuneGridMode": 12.9})", false, 0, 12, false},
        {R"({"fineTuneGridMode": "16 cells"})", false, 0, 16, false},
        {R"({"fineTuneGridMode": true})", false, 0, 1, false},
        {R"(["uiLanguage", "en"])", false, 0, 0, false},
        {"not json at all", false, 0, 0, false},
        {"", false, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        // Each row replaces the file of the row before, so a value carried over would show: after
        // the row with grid 24, the next one must be back at 0.
        const auto& prefs = loadFrom (juce::String::fromUTF8 (c.content));
        EXPECT_EQ (prefs.suppressMidiTimelineImportWarning.load (), c.suppress) << c.content;
        EXPECT_EQ (prefs.uiLanguage.load (), c.language) << c.content;
        EXPECT_EQ (prefs.fineTuneGridMode.load (), c.grid) << c.content;
        EXPECT_EQ (prefs.previewMetronome.load (), c.metronome) << c.content;
    }
}

TEST_F (UserPrefsTest, NumbersThatDoNotFitAndTextsThatCouldBreakTheParserGiveDefaults)
{
    // The grid value 8 in front of the brackets shows whether the document was accepted as a
    // whole: 60 levels give 8, 60,000 levels give the default 0.
    const auto nested = [] (int levels)
    {
        std::string text = "{\"fineTuneGridMode\": 8, \"x\": ";
        text += std::string (static_cast<size_t> (levels), '[') + std::string (static_cast<size_t> (levels), ']');
        return text + "}";
    };
    const struct
    {
        const char* name;
        // A std::string with its own length, because one row contains a NUL byte, which would end
        // a plain C string early.
        std::string content;
        int grid;
    } cases[] = {
        {"infinity", R"({"fineTuneGridMode": 1e400})", 0},
        {"beyond an int", R"({"fineTuneGridMode": 4294967296})", 0},
        {"far beyond", R"({"fineTuneGridMode": -1e300})", 0},
        {"digits beyond 64 bits", R"({"fineTuneGridMode": 99999999999999999999})", 0},
        {"a string beyond 64 bits", R"({"fineTuneGridMode": "99999999999999999999"})", 0},
        {"an exponent the parser would overflow", R"({"fineTuneGridMode": 1e99999999999})", 0},
        {"the largest int", R"({"fineTuneGridMode": 2147483647})", 2147483647},
        {"60 nested levels", nested (60), 8},
        {"60,000 nested levels", nested (60'000), 0},
        {"nesting hidden between single-quoted strings",
         "{\"fineTuneGridMode\": 8, \"a\": ['\"', " + std::string (60'000, '[') + std::string (60'000, ']') +
             ", '\"']}",
         0},
        {"text after the object", R"({"fineTuneGridMode": 8} {"fineTuneGridMode": 4})", 0},
        {"a NUL byte", std::string ("{\"fineTuneGridMode\": 8\0}", 25), 0},
        {"invalid UTF-8", "{\"fineTuneGridMode\": 8, \"x\": \"\xc0\xaf\"}", 0},
        {"a lone surrogate", "{\"fineTuneGridMode\": 8, \"x\": \"\xed\xa0\x80\"}", 0},
        {"an unclosed string", "{\"fineTuneGridMode\": 8, \"x\": \"}", 0},
    };
    for (const auto& c : cases)
    {
        userPrefsPath ().getParentDirectory ().createDirectory ();
        // Writes the bytes as they are, including invalid UTF-8. A failed write has to stop the
        // test, or the check would judge the content of the previous row.
        ASSERT_TRUE (userPrefsPath ().replaceWithData (c.content.data (), c.content.size ()));
        const auto& prefs = UserPrefs::reset ();
        EXPECT_EQ (prefs.fineTuneGridMode.load (), c.grid) << c.name;
    }
}

TEST_F (UserPrefsTest, ASaveDropsUnknownKeysAndKeepsTheOrder)
{
    // The loaded keys are in another order than the saved ones, and "legacy" is a key the save
    // does not keep.
    auto& prefs = loadFrom (R"({"previewMetronome": true, "legacy": [1, 2], "uiLanguage": "en"})");
    prefs.setFineTuneGridMode (4);
    EXPECT_EQ (fileBytes (), "{\"suppressMidiTimelineImportWarning\": false, \"uiLanguage\": \"en\", "
                             "\"fineTuneGridMode\": 4, \"previewMetronome\": true}");
}

TEST_F (UserPrefsTest, AnUnwritableFolderKeepsTheValueInMemory)
{
    // A plain file where the product folder should be makes every save fail.
    const auto folder = userPrefsPath ().getParentDirectory ();
    // The folder has to go first, since a file cannot take its name while it exists.
    folder.deleteRecursively ();
    ASSERT_TRUE (folder.getParentDirectory ().createDirectory ());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    auto& prefs = UserPrefs::instance ();
    // The save fails here, but the setter still has to change the value for the running session.
    prefs.setFineTuneGridMode (32);
    EXPECT_EQ (prefs.fineTuneGridMode.load (), 32);
    EXPECT_FALSE (userPrefsPath ().exists ());

    // Removed so that later tests can create the folder again.
    folder.deleteFile ();
}
