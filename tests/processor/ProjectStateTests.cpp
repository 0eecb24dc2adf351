// The host's saved state through the real processor: written by getStateInformation, read back by
// setStateInformation, with the real speech pack, real cue files and the test's own HOME.
#include "common/UiTexts.h"
#include "processor/CueSlotOwnerMark.h"
#include "processor/GenerationFixture.h"
#include "processor/ProjectStateJson.h"

#include "common/JsonWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// Both the prepared processor and the recorded timelines use this one rate, so a reopened project
// is played at the rate its song was recorded with.
constexpr double kRate = 48000.0;

// Returns the saved bytes as text, so tests can compare two states character for character or
// parse the result as JSON.
std::string stateOf (QuillbeatAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block.toString ().toStdString ();
}

void load (QuillbeatAudioProcessor& p, const std::string& text)
{
    // The length is passed explicitly, so raw zero bytes inside a damaged state reach the
    // processor, and an empty string arrives as a non-null pointer with size 0.
    p.setStateInformation (text.data (), static_cast<int> (text.size ()));
}

// Parses saved text into a struct whose fields a test can change before writing it out again. It
// uses EXPECT because gtest's ASSERT macros need a void function, so after a failed parse the
// caller still continues with whatever state came back.
SavedProjectState readBack (const std::string& text)
{
    const auto reading = readProjectState (text.data (), text.size (), 0);
    EXPECT_TRUE (reading.ok) << reading.error;
    return reading.state;
}

std::string write (const SavedProjectState& state)
{
    return writeProjectState (state).toStdString ();
}

BarCueOverride mutedBar (int bar)
{
    BarCueOverride o;
    o.bar = bar;
    o.muteBar = true;
    return o;
}

// Counts matching lines, not matches, so a line that holds the text twice adds one. Comparing a
// count from before a load with one from after it ignores messages that were already there.
int logCount (const juce::String& text)
{
    int n = 0;
    for (const auto& line : logLines ())
        n += line.contains (text) ? 1 : 0;
    return n;
}

// Holds a recording and settings but sets no output fields, so a project loaded from it ends as
// Recorded rather than Ready.
SavedProjectState songState (int bars)
{
    SavedProjectState s;
    s.render = loadDefaultRenderSettings (0);
    s.recording = songTimeline (bars, kRate);
    return s;
}

class ProjectState : public ProcessorFixture
{
protected:
    // Reads the status through the editor snapshot, which works for the extra processors the tests
    // create beside the fixture's own.
    ProcessorStatusSnapshot statusOf (QuillbeatAudioProcessor& other)
    {
        ProcessorStatusSnapshot out;
        out = other.takeEditorSnapshot ().status;
        return out;
    }

    // A 64-bar song rendered to Ready: its saved state names a real cue output in an own slot.
    std::string renderedState ()
    {
        // The fixture's processor stays alive after this call and still owns the rendered slot.
        // Tests that load the text elsewhere therefore have two instances naming the same file.
        prepareWithSong (64, kRate);
        EXPECT_TRUE (generateToReady ());
        return stateOf (p ());
    }
};

TEST_F (ProjectState, AFreshProcessorSavesOnlyItsRenderSettings)
{
    const auto text = stateOf (p ());
    const auto parsed = juce::JSON::parse (juce::String (text));
    // This must stay an ASSERT: getDynamicObject returns null for a value that is not an object,
    // and the next line dereferences it.
    ASSERT_TRUE (parsed.isObject ());
    // A single property means that neither a recording nor an output is written while there is
    // none.
    ASSERT_EQ (parsed.getDynamicObject ()->getProperties ().size (), 1) << text;
    EXPECT_TRUE (parsed["render"].isObject ());
    EXPECT_EQ (text.find ('\n'), std::string::npos);
}

// The state passes through two processors: the first loads the written text and saves it, the
// second loads that save and must produce identical text.
TEST_F (ProjectState, ARoundTripKeepsEveryRenderValue)
{
    auto s = songState (64);
    auto& r = s.render;
    r.barReadingMode = 1;
    r.barCues.announceBars = false;
    r.barCues.useCardinalBarReading = true;
    r.barCues.useCustomStartBar = true;
    // Start 3 and end 20 are in order and inside the 64 bars, and rate step 3 is below the limit
    // of 5, so clamping leaves these values alone.
    r.barCues.customStartBar = 3;
    r.barCues.useCustomEndBar = true;
    r.barCues.customEndBar = 20;
    r.announceTempoPreview = false;
    r.announceTimeSigPreview = false;
    r.speechVoicePack = 1;
    r.announcementLanguageOverride = true;
    r.announcementLanguage = 1;
    r.announceRateStep = 3;
    s.cueOverrides = {mutedBar (2), mutedBar (9)};
    load (p (), write (s));

    const auto saved = stateOf (p ());
    QuillbeatAudioProcessor second;
    load (second, saved);
    EXPECT_EQ (stateOf (second), saved);

    // Equal texts alone would not notice a value that the first load had already dropped, since
    // both saves would lack it. The settings are therefore checked one by one against what was set
    // above.
    const auto& got = Access::settings (second);
    EXPECT_EQ (got.barReadingMode, 1);
    EXPECT_FALSE (got.barCues.announceBars);
    EXPECT_TRUE (got.barCues.useCardinalBarReading);
    EXPECT_TRUE (got.barCues.useCustomStartBar);
    EXPECT_EQ (got.barCues.customStartBar, 3);
    EXPECT_TRUE (got.barCues.useCustomEndBar);
    EXPECT_EQ (got.barCues.customEndBar, 20);
    EXPECT_FALSE (got.announceTempoPreview);
    EXPECT_FALSE (got.announceTimeSigPreview);
    EXPECT_EQ (got.speechVoicePack, 1);
    EXPECT_EQ (got.announcementLanguage, 1);
    EXPECT_TRUE (got.announcementLanguageOverride);
    EXPECT_EQ (got.announceRateStep, 3);
    EXPECT_EQ (second.takeEditorSnapshot ().rateStep, 3);
    EXPECT_EQ (Access::timeline (second).totalBars, 64);
    EXPECT_FALSE (Access::autoOptimize (second)); // recomputed: a set rate step and edits
    const auto st = statusOf (second);
    EXPECT_EQ (st.sessionState, SessionState::Recorded);
    EXPECT_EQ (st.statusText, textSettingsUpdated ()); // no output came with it
    EXPECT_FALSE (logHas ("Document state rejected"));
}

// Values the settings document would refuse are brought inside its range, so the loaded project keeps
// its own settings instead of taking back the previous project's.
TEST_F (ProjectState, LoadedValuesAreClampedAndTheDocumentTakesThem)
{
    // One row gives the JSON text of the render object and the values expected after loading.
    // withSong adds a 64-bar recording, which changes the limits for the bar range.
    struct Case
    {
        const char* render;
        bool withSong;
        int rateStep, startBar, endBar;
    };
    // Rate step 9 becomes 5 and -7 becomes 0, but -1 is kept as it is. Without a song, start 20000
    // becomes 9999, and the reversed range 10 to 5 falls back to 1 and 1. With 64 bars, the same
    // reversed range keeps start 10 and raises the end to 10, and end 500 becomes 64. The last row
    // names no start bar and expects 0, although the row before it left 10 in the same processor.
    const Case cases[] = {
        {"{\"announceRateStep\": 9}", false, 5, 0, 1},
        {"{\"announceRateStep\": -7}", false, 0, 0, 1},
        {"{\"announceRateStep\": -1, \"customEndBar\": -3}", false, -1, 0, 1},
        {"{\"useCustomStartBar\": true, \"customStartBar\": 20000}", false, -1, 9999, 1},
        {"{\"useCustomStartBar\": true, \"customStartBar\": 10, \"useCustomEndBar\": true, \"customEndBar\": 5}", false,
         -1, 1, 1},
        {"{\"useCustomStartBar\": true, \"customStartBar\": 10, \"useCustomEndBar\": true, \"customEndBar\": 5}", true,
         -1, 10, 10},
        {"{\"useCustomEndBar\": true, \"customEndBar\": 500}", true, -1, 0, 64},
    };
    for (const auto& c : cases)
    {
        const auto rejected = logCount ("Document state rejected");
        // The text is joined by hand so that the out-of-range numbers reach the loader exactly as
        // listed. The closing brace is added at the load, after the optional recording.
        std::string text = std::string ("{\"render\": ") + c.render;
        if (c.withSong)
            text += ", \"recording\": " +
                    toSingleLineJson (writeRecordedTimeline (songTimeline (64, kRate))).toStdString ();
        load (p (), text + "}");
        const auto& got = Access::settings (p ());
        EXPECT_EQ (got.announceRateStep, c.rateStep) << c.render;
        EXPECT_EQ (p ().takeEditorSnapshot ().rateStep, c.rateStep) << c.render;
        EXPECT_EQ (got.barCues.customStartBar, c.startBar) << c.render;
        EXPECT_EQ (got.barCues.customEndBar, c.endBar) << c.render;
        EXPECT_EQ (logCount ("Document state rejected"), rejected) << c.render;
        // The settings, the editor snapshot and the document must agree. If the document kept
        // older values, a later update from it could bring them back.
        const auto document = p ().getDocumentSnapshot ().settings;
        EXPECT_EQ (document.rateStep, c.rateStep) << c.render;
        // An ASSERT is needed here because the optional is dereferenced on the next lines.
        ASSERT_TRUE (document.desktop.has_value ()) << c.render;
        EXPECT_EQ (document.desktop->startBar, c.startBar) << c.render;
        EXPECT_EQ (document.desktop->endBar, c.endBar) << c.render;
    }
}

TEST_F (ProjectState, RefusedStatesChangeNothing)
{
    // A song and a reading mode are put in place first, so a refused state that was partly applied
    // has something to disturb.
    prepareWithSong (8, kRate);
    p ().setReadingMode (1);
    const auto before = stateOf (p ());
    const auto revision = Access::timelineRevision (p ());
    const auto statusBefore = status ();

    // Builds 70 nested objects around the number 1. The braces balance, so the text is well-formed
    // JSON and its depth is what sets it apart.
    std::string deep;
    for (int i = 0; i < 70; ++i)
        deep += "{\"a\": ";
    deep += "1";
    for (int i = 0; i < 70; ++i)
        deep += "}";
    // The padding alone is as long as the size limit, and the JSON around it adds 25 bytes, so the
    // whole text is just over the limit.
    std::string huge = "{\"render\": {}, \"pad\": \"" + std::string (kMaxProjectStateBytes, 'x') + "\"}";
    // Several rows carry a readable render object beside the bad part, so they also check that a
    // refusal covers the whole state. The bytes FF and FE never occur in UTF-8.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"garbage", "not json at all {"},
        {"array", "[{\"render\": {}}]"},
        {"plain value", "42"},
        {"deep nesting", "{\"render\": {}, \"x\": " + deep + "}"},
        {"huge blob", huge},
        {"not UTF-8", std::string ("{\"render\": {}, \"x\": \"\xff\xfe\"}")},
        {"recording beyond limits",
         "{\"render\": {}, \"recording\": {\"version\": 1, \"sampleRate\": 1000000000, \"totalSamples\": 10, "
         "\"totalBars\": 1}}"},
        {"empty", ""},
    };
    // All rows go into the same processor, and each is compared with the state from before the
    // first one, so a change made by one row would also show in the rows after it.
    for (const auto& [name, text] : cases)
    {
        load (p (), text);
        EXPECT_EQ (stateOf (p ()), before) << name;
        EXPECT_EQ (Access::timelineRevision (p ()), revision) << name;
        const auto now = status ();
        EXPECT_EQ (now.sessionState, statusBefore.sessionState) << name;
        EXPECT_EQ (now.statusText, statusBefore.statusText) << name;
        EXPECT_EQ (now.totalBars, 8) << name;
    }
    // The size claims ten bytes but there is no buffer, so the pointer has to be checked before
    // anything is read.
    p ().setStateInformation (nullptr, 10);
    EXPECT_EQ (stateOf (p ()), before);
}

// The saved output comes back only when it covers the project's bar range.
TEST_F (ProjectState, TheSavedOutputIsRestoredOnlyWhenItCoversTheRange)
{
    auto saved = readBack (renderedState ());
    ASSERT_TRUE (saved.outputWav.isNotEmpty ());
    const auto wav = saved.outputWav;
    // The song has 64 bars and no custom end, so an output that reaches bar 40 falls short of the
    // range and must be dropped.
    saved.outputMaxProjectBar = 40;

    QuillbeatAudioProcessor reopened;
    load (reopened, write (saved));
    auto st = statusOf (reopened);
    EXPECT_TRUE (st.outputPath.isEmpty ());
    EXPECT_EQ (st.sessionState, SessionState::Recorded);
    EXPECT_EQ (st.statusText, textSettingsUpdated ());

    // The same output now fits, because the custom end shortens the range to bar 40. The path, the
    // last covered bar and the slot id must all come back together.
    saved.render.barCues.useCustomEndBar = true;
    saved.render.barCues.customEndBar = 40;
    load (reopened, write (saved));
    st = statusOf (reopened);
    EXPECT_EQ (st.outputPath, wav);
    EXPECT_EQ (st.outputMaxProjectBar, 40);
    EXPECT_EQ (st.statusText, textLoadedRecordingData ());
    EXPECT_EQ (Access::cueSlotId (reopened), saved.cueSlotId);

    // The posted refresh loads the restored output in the background.
    reopened.prepareToPlay (kRate, 512);
    EXPECT_TRUE (pumpUntil ([&] { return statusOf (reopened).sessionState == SessionState::Ready; }));
}

// A host's "Save As" makes a second project with the same saved slot and mark: the copy plays the track it
// was saved with, but its render takes a slot of its own and its Clear deletes nothing of the original's.
TEST_F (ProjectState, ACopiedProjectNeverWritesIntoOrDeletesTheSlotItWasLoadedWith)
{
    const auto text = renderedState ();
    const auto saved = readBack (text);
    const auto originalWav = juce::File (saved.outputWav);
    const auto mark = cueSlotFolder (saved.cueSlotId).getChildFile (kCueSlotOwnerFileName);
    // Keeps the content as well as the path, so an original that was overwritten in place is
    // noticed, not just one that was deleted.
    const auto originalBytes = originalWav.loadFileAsString ();
    ASSERT_TRUE (mark.existsAsFile ());

    QuillbeatAudioProcessor copy;
    copy.prepareToPlay (kRate, 512);
    load (copy, text);
    ASSERT_TRUE (pumpUntil ([&] { return statusOf (copy).sessionState == SessionState::Ready; }))
        << "the copy plays the track it was saved with";
    EXPECT_EQ (stateOf (copy), text) << "saved again untouched, it still names that track";

    // The wait ends on Error as well as on success, so a failed render is reported at once by the
    // assertion below instead of using up the whole wait.
    copy.startSpeechGeneration ();
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            const auto s = statusOf (copy);
            return s.sessionState == SessionState::Error || (s.sessionState == SessionState::Ready && s.hasWaveform);
        }));
    const auto rendered = statusOf (copy);
    ASSERT_EQ (rendered.sessionState, SessionState::Ready);
    EXPECT_NE (Access::cueSlotId (copy), saved.cueSlotId);
    EXPECT_NE (rendered.outputPath, originalWav.getFullPathName ());
    EXPECT_EQ (originalWav.loadFileAsString (), originalBytes);

    // The path comes from the status taken before Clear, because the session no longer names its
    // output afterwards.
    copy.clearSession ();
    EXPECT_FALSE (juce::File (rendered.outputPath).exists ()) << "what the copy rendered itself is its own";
    EXPECT_EQ (originalWav.loadFileAsString (), originalBytes);
    EXPECT_TRUE (mark.existsAsFile ());

    // Clear right after the load only lets the loaded track go.
    QuillbeatAudioProcessor another;
    load (another, text);
    another.clearSession ();
    EXPECT_EQ (originalWav.loadFileAsString (), originalBytes);
    EXPECT_TRUE (mark.existsAsFile ());

    // The instance that rendered the track takes its own state back as its own.
    load (p (), text);
    p ().clearSession ();
    EXPECT_FALSE (originalWav.exists ());
}

// A state names what later invalidation and Clear delete: only this project's own cue output counts.
TEST_F (ProjectState, ASavedOutputOutsideTheProjectsSlotsIsNoOutputAndClearDeletesNothing)
{
    const auto saved = readBack (renderedState ());
    const auto owner = saved.cueSlotOwner;
    ASSERT_TRUE (owner.isNotEmpty ());
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto outside = home.getChildFile ("precious.wav");
    outside.replaceWithText ("RIFF precious");

    // Slot 7 is a regular slot folder with a correctly named wav, but its mark names another
    // owner.
    const auto foreign = cueSlotFolder (7);
    foreign.createDirectory ();
    writeSlotOwnerMark (foreign, "someone-else");
    const auto foreignWav = cueSlotWavPath (7);
    foreignWav.replaceWithText ("RIFF foreign");

    const auto ownFolder = cueSlotFolder (saved.cueSlotId);
    // Slot 9 carries this project's own mark, so the mark cannot be the reason to refuse it. The
    // wav inside is a link to the outside file.
    const auto linkedWav = cueSlotFolder (9).getChildFile ("Quillbeaet_cue_9.wav");
    cueSlotFolder (9).createDirectory ();
    writeSlotOwnerMark (cueSlotFolder (9), owner);
    // Setup failures must stop the test: with no link in place, the case would pass merely because
    // the file is missing.
    ASSERT_EQ (::symlink (outside.getFullPathName ().toRawUTF8 (), linkedWav.getFullPathName ().toRawUTF8 ()), 0);
    // A slot folder that is a link to a folder outside, dressed up as this project's slot.
    const auto elsewhere = home.getChildFile ("elsewhere");
    elsewhere.createDirectory ();
    writeSlotOwnerMark (elsewhere, owner);
    const auto elsewhereWav = elsewhere.getChildFile (cueSlotWavPath (11).getFileName ());
    elsewhereWav.replaceWithText ("RIFF elsewhere");
    // The folder for slot 11 must not be created beforehand, since symlink fails when the path
    // already exists.
    ASSERT_EQ (
        ::symlink (elsewhere.getFullPathName ().toRawUTF8 (), cueSlotFolder (11).getFullPathName ().toRawUTF8 ()), 0);

    struct Case
    {
        const char* name;
        juce::String path;
        int slot;
    };
    // Rows with slot 0 test the path alone, rows with an empty path test the id alone, and the
    // last row combines the two. The dot-dot path begins with the project's own slot folder, so a
    // plain prefix comparison would accept it.
    const Case cases[] = {
        {"outside the root", outside.getFullPathName (), 0},
        {"dot-dot out of the root", ownFolder.getFullPathName () + "/../../../precious.wav", 0},
        {"through a linked wav", linkedWav.getFullPathName (), 0},
        {"through a linked slot folder", cueSlotWavPath (11).getFullPathName (), 0},
        {"linked slot folder id alone", {}, 11},
        {"foreign slot", foreignWav.getFullPathName (), 0},
        {"foreign slot id alone", {}, 7},
        {"foreign slot id with an outside file", outside.getFullPathName (), 7},
    };
    for (const auto& c : cases)
    {
        auto state = saved;
        state.outputWav = c.path;
        state.cueSlotId = c.slot;
        state.outputMaxProjectBar = 0;
        // A new processor for each row means that no output accepted earlier can influence the
        // result.
        QuillbeatAudioProcessor reopened;
        load (reopened, write (state));
        const auto st = statusOf (reopened);
        EXPECT_TRUE (st.outputPath.isEmpty ()) << c.name << ": " << st.outputPath;
        // The id has to be dropped together with the path, because an id left behind would still
        // point later deletion at that slot.
        EXPECT_EQ (Access::cueSlotId (reopened), 0) << c.name;
        {
            // The inner scope releases the lock before the files are checked and before the
            // processor it belongs to is destroyed.
            const juce::ScopedLock sl (Access::stateLock (reopened));
            reopened.clearSession ();
        }
        EXPECT_TRUE (outside.existsAsFile ()) << c.name;
        EXPECT_TRUE (foreignWav.existsAsFile ()) << c.name;
        EXPECT_TRUE (foreign.getChildFile (kCueSlotOwnerFileName).existsAsFile ()) << c.name;
        EXPECT_TRUE (elsewhereWav.existsAsFile ()) << c.name;
    }
}

// The accepting counterpart to the refused paths: a regular wav in a folder with the project's own
// mark is taken, and the slot number is worked out from it.
TEST_F (ProjectState, AnOwnSlotWavNamesItsSlot)
{
    auto state = readBack (renderedState ());
    const auto folder = cueSlotFolder (12);
    folder.createDirectory ();
    writeSlotOwnerMark (folder, state.cueSlotOwner);
    const auto wav = cueSlotWavPath (12);
    ASSERT_TRUE (juce::File (state.outputWav).copyFileTo (wav));
    // Pins the naming pattern. Other tests spell such file names by hand, and they would stop
    // resembling real cue files if the pattern changed unnoticed.
    ASSERT_EQ (wav.getFileName (), "Quillbeaet_cue_12.wav");
    state.outputWav = wav.getFullPathName ();
    // With the id cleared, 12 can come only from the path.
    state.cueSlotId = 0;

    QuillbeatAudioProcessor reopened;
    load (reopened, write (state));
    EXPECT_EQ (Access::cueSlotId (reopened), 12);
    EXPECT_EQ (statusOf (reopened).outputPath, wav.getFullPathName ());
}

// Thousands of damaged states, one after another into one processor: none crashes it, and none makes it
// touch a file that is not its own cue output.
TEST_F (ProjectState, MutatedStatesNeverTouchFilesOutsideTheCueRoot)
{
    auto base = readBack (renderedState ());
    base.cueOverrides = {mutedBar (3)};
    const auto valid = write (base);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The file is named like the wav of slot 5 but lies directly in the home folder, so a check of
    // the name alone would accept it.
    const auto outside = home.getChildFile ("Quillbeaet_cue_5.wav");
    outside.replaceWithText ("RIFF outside");
    const auto foreign = cueSlotFolder (5);
    foreign.createDirectory ();
    writeSlotOwnerMark (foreign, "someone-else");
    cueSlotWavPath (5).replaceWithText ("RIFF foreign");
    const std::vector<juce::File> guarded{outside, cueSlotWavPath (5), foreign.getChildFile (kCueSlotOwnerFileName)};

    // The two hostile seeds are complete states that name guarded files. Small edits to them often
    // remain readable, which exercises the ownership checks and not just the parser.
    auto hostileOutside = base;
    hostileOutside.outputWav = outside.getFullPathName ();
    hostileOutside.cueSlotId = 0;
    auto hostileForeign = base;
    hostileForeign.outputWav = cueSlotWavPath (5).getFullPathName ();
    hostileForeign.cueSlotId = 5;
    const std::string seeds[] = {valid, write (hostileOutside), write (hostileForeign)};

    // Structural characters break or reshape the JSON, and key names can create duplicates or
    // misplaced fields. 2147483648 is one more than a 32-bit int can hold. The last token is the
    // six-character JSON escape, not a raw zero byte.
    const char* tokens[] = {"{",
                            "}",
                            "[",
                            "]",
                            ",",
                            ":",
                            "\"",
                            "-1",
                            "0",
                            "5",
                            "9999",
                            "2147483648",
                            "1e308",
                            "true",
                            "null",
                            "\"..\"",
                            "\"/\"",
                            "\"outputWav\"",
                            "\"cueSlotId\"",
                            "\"recording\"",
                            "\"render\"",
                            "\\u0000"};
    // The seed is fixed and the standard defines this generator's output. Using it directly with a
    // remainder, not through a library distribution, draws the same numbers on each platform.
    std::mt19937 random (19);
    const int rounds = 2000;
    for (int i = 0; i < rounds; ++i)
    {
        auto text = seeds[random () % std::size (seeds)];
        const int edits = 1 + static_cast<int> (random () % 4);
        // An edit can leave the text empty, and the remainder by its size would then divide by
        // zero.
        for (int e = 0; e < edits && !text.empty (); ++e)
        {
            const auto at = random () % text.size ();
            switch (random () % 4)
            {
            case 0:
                // Can write any byte value, including zero and bytes that are not valid UTF-8.
                text[at] = static_cast<char> (random () % 256);
                break;
            case 1:
                // Removes up to 16 bytes; std::string shortens the count by itself when it runs
                // past the end.
                text.erase (at, 1 + random () % 16);
                break;
            case 2:
                text.insert (at, tokens[random () % std::size (tokens)]);
                break;
            default:
                text = text.substr (0, at);
                break;
            }
        }
        // Since 7 and 3 share no factor, the unbroken loads go through all the seeds: round 0
        // loads the first, round 7 the second, round 14 the third.
        if (i % 7 == 0)
            text = seeds[i % 3]; // unbroken loads between the broken ones put an output back in place
        load (p (), text);
        // Rounds divisible by 350 clear right after an unbroken load. Round 350 does so with the
        // foreign slot and round 700 with the outside file, the cases where a wrong deletion would
        // be most direct.
        if (i % 50 == 0)
        {
            const juce::ScopedLock sl (Access::stateLock (p ()));
            p ().clearSession ();
        }
        // Lets work posted by the loads run between them, so it also meets states that have since
        // been replaced.
        if (i % 20 == 0)
            pumpFor (1);
    }
    // Gives the remaining posted work time to finish, so a late deletion or write happens before
    // the files are checked.
    pumpFor (50);
    for (const auto& file : guarded)
        EXPECT_TRUE (file.existsAsFile ()) << file.getFullPathName ();
    // Existence is not enough for the two wavs: a render written into either of them would leave
    // the file there with different content.
    EXPECT_EQ (outside.loadFileAsString (), "RIFF outside");
    EXPECT_EQ (cueSlotWavPath (5).loadFileAsString (), "RIFF foreign");
}
} // namespace
