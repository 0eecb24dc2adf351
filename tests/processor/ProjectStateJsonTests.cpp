/*
 * Checks how a project's state is written to JSON and read back, how loaded settings are clamped,
 * and which cue output a loaded state may take over. Small builders make recordings, full states
 * and slot folders; most tests then write a state, read it and compare, or feed the reader
 * hand-made text. The clamp is also held against DocumentService, which must accept whatever the
 * clamp returns. The tests on outputs work with real files under cueExportRoot, which they empty
 * first, so two of them must not run at once on the same root.
 */
#include "processor/ProjectStateJson.h"
#include "processor/SavedOutputRestore.h"

#include "common/JsonReading.h"
#include "common/JsonWriter.h"
#include "processor/automation/DocumentService.h"
#include "speech/CueFiles.h"
#include "support/ScratchFolders.h"
#include "support/SongFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>

using namespace quillbeat;
using quillbeat::testing::makeSong;

namespace
{
constexpr double kRate = 48000.0;
constexpr std::int32_t kChinese = 0;
constexpr std::int32_t kEnglish = 1;

// A song of the given length in 4/4 with the fields a recording adds. The cast fills just the
// ProjectTimeline part of the object, so those fields are set afterwards.
RecordedTimeline recordingOf (int bars)
{
    RecordedTimeline t;
    static_cast<ProjectTimeline&> (t) = makeSong ("state-song-" + juce::String (bars), {{1, 4, 4, 120.0}}, bars, kRate);
    t.recordedAtMs = 1'700'000'000'123;
    t.barEventCount = bars;
    return t;
}

// Hands over the length along with the pointer, so the reader gets the whole text even if it holds
// a NUL byte.
ProjectStateReading readText (const std::string& text, std::int32_t uiLanguage = kChinese)
{
    return readProjectState (text.data (), text.size (), uiLanguage);
}

// Reads a state made of the given render object and, if asked, an 8-bar recording. The recording
// stands after the render object in the text, so a clamp that depends on the bar count has to wait
// until both are read.
GenerationSettings renderOf (const std::string& renderJson, bool withRecording = false,
                             std::int32_t uiLanguage = kChinese)
{
    std::string text = "{\"render\": " + renderJson;
    if (withRecording)
        text += ", \"recording\": " + toSingleLineJson (writeRecordedTimeline (recordingOf (8))).toStdString ();
    const auto reading = readText (text + "}", uiLanguage);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so need
    // a void function.
    EXPECT_TRUE (reading.ok) << reading.error;
    return reading.state.render;
}

BarCueOverride mutedBar (int bar)
{
    BarCueOverride o;
    o.bar = bar;
    o.muteBar = true;
    return o;
}

// A cue slot folder of the export root; owned slots carry the test's mark.
constexpr const char* kOwnerMarkName = "owner-mark.txt";
// Stands both in the mark files of owned slots and in the cueSlotOwner of fullState, so that the
// two agree.
constexpr const char* kOwnerId = "project-under-test";

// Creates or completes a slot folder. It only adds: calling it with owned or withWav false does
// not remove a mark or WAV that is already there, so a test that needs a bare slot has to empty
// the root first.
juce::File makeSlot (int slot, bool owned, bool withWav)
{
    const auto folder = cueSlotFolder (slot);
    folder.createDirectory ();
    if (owned)
        folder.getChildFile (kOwnerMarkName).replaceWithText (kOwnerId);
    if (withWav)
        cueSlotWavPath (slot).replaceWithText ("RIFF");
    return folder;
}

// The ownership test handed to the restore functions. A missing mark file loads as an empty
// string, which differs from kOwnerId, so an unmarked slot counts as foreign.
bool ownedByTest (const juce::File& slotFolder)
{
    return slotFolder.getChildFile (kOwnerMarkName).loadFileAsString () == kOwnerId;
}

// The file in its folder with every link and ".." of the folder resolved (the file need not exist).
juce::File canonical (const juce::File& file)
{
    // Only the parent goes through realpath, which fails on a path that does not exist. Given a
    // null buffer it allocates the result, so that is freed once the juce::String has copied it.
    // If the folder itself is missing, the file comes back unchanged.
    char* resolved = ::realpath (file.getParentDirectory ().getFullPathName ().toRawUTF8 (), nullptr);
    if (resolved == nullptr)
        return file;
    const juce::File folder{juce::String (juce::CharPointer_UTF8 (resolved))};
    std::free (resolved);
    return folder.getChildFile (file.getFileName ());
}

void makeLink (const juce::File& target, const juce::File& link)
{
    // symlink fails when something already has the link's name, so whatever is there goes first.
    link.deleteRecursively ();
    ASSERT_EQ (::symlink (target.getFullPathName ().toRawUTF8 (), link.getFullPathName ().toRawUTF8 ()), 0);
}

// A state with every part present and every value inside its limits, so that loading has nothing
// to correct: bars 3 to 6 fit the 8-bar recording, and the saved output ends at bar 6, the custom
// end. The muted bar needs the recording to survive a load, and the language is kept because its
// override flag is set.
SavedProjectState fullState ()
{
    SavedProjectState s;
    auto& r = s.render;
    r.barReadingMode = 1;
    r.barCues.announceBars = false;
    r.barCues.useCardinalBarReading = true;
    r.barCues.useCustomStartBar = true;
    r.barCues.customStartBar = 3;
    r.barCues.useCustomEndBar = true;
    r.barCues.customEndBar = 6;
    r.announceTempoPreview = false;
    r.announceTimeSigPreview = true;
    r.speechVoicePack = 1;
    r.announcementLanguage = kEnglish;
    r.announcementLanguageOverride = true;
    r.announceRateStep = 4;
    s.fineTuneAutoOptimize = false;
    s.cueOverrides = {mutedBar (2)};
    s.recording = recordingOf (8);
    s.cueSlotId = 3;
    s.outputWav = cueSlotWavPath (3).getFullPathName ();
    s.outputMaxProjectBar = 6;
    s.cueSlotOwner = kOwnerId;
    return s;
}

// Compares field by field and puts the case's name in each message, since it is called from loops.
// A field added to GenerationSettings is not compared until it gets a line here.
void expectSameRender (const GenerationSettings& a, const GenerationSettings& b, const std::string& name)
{
    EXPECT_EQ (a.barReadingMode, b.barReadingMode) << name;
    EXPECT_EQ (a.barCues.announceBars, b.barCues.announceBars) << name;
    EXPECT_EQ (a.barCues.useCardinalBarReading, b.barCues.useCardinalBarReading) << name;
    EXPECT_EQ (a.barCues.useCustomStartBar, b.barCues.useCustomStartBar) << name;
    EXPECT_EQ (a.barCues.customStartBar, b.barCues.customStartBar) << name;
    EXPECT_EQ (a.barCues.useCustomEndBar, b.barCues.useCustomEndBar) << name;
    EXPECT_EQ (a.barCues.customEndBar, b.barCues.customEndBar) << name;
    EXPECT_EQ (a.announceTempoPreview, b.announceTempoPreview) << name;
    EXPECT_EQ (a.announceTimeSigPreview, b.announceTimeSigPreview) << name;
    EXPECT_EQ (a.speechVoicePack, b.speechVoicePack) << name;
    EXPECT_EQ (a.announcementLanguage, b.announcementLanguage) << name;
    EXPECT_EQ (a.announceRateStep, b.announceRateStep) << name;
}
} // namespace

TEST (ProjectStateJson, RoundTripKeepsEveryRenderValueAndTheRest)
{
    // Two states with every flag and number the other way round, so that no two keys can be swapped.
    auto first = fullState ();
    auto second = fullState ();
    auto& r = second.render;
    r.barReadingMode = 0;
    r.barCues.announceBars = true;
    r.barCues.useCardinalBarReading = false;
    // With both ends of the range switched off, start 7 and end 2 may stand in the wrong order;
    // the load must keep the numbers as they are.
    r.barCues.useCustomStartBar = false;
    r.barCues.customStartBar = 7;
    r.barCues.useCustomEndBar = false;
    r.barCues.customEndBar = 2;
    r.announceTempoPreview = true;
    r.announceTimeSigPreview = false;
    r.speechVoicePack = 0;
    r.announcementLanguage = kChinese;
    r.announceRateStep = 0;

    for (const auto& [name, state] : {std::pair{"first", first}, std::pair{"second", second}})
    {
        const auto text = writeProjectState (state).toStdString ();
        // The UI language is the opposite of the saved one, English saved under a Chinese UI and
        // the reverse, so a reader that took the language from the UI would be caught.
        const auto reading = readText (text, kEnglish == state.render.announcementLanguage ? kChinese : kEnglish);
        ASSERT_TRUE (reading.ok) << name << ": " << reading.error;
        expectSameRender (reading.state.render, state.render, name);
        EXPECT_EQ (reading.state.cueOverrides, state.cueOverrides) << name;
        ASSERT_TRUE (reading.state.recording.has_value ()) << name;
        // Recordings are compared through their JSON, which covers all that is written of them
        // without a list of fields here.
        EXPECT_EQ (toSingleLineJson (writeRecordedTimeline (*reading.state.recording)),
                   toSingleLineJson (writeRecordedTimeline (*state.recording)))
            << name;
        EXPECT_EQ (reading.state.cueSlotId, 3) << name;
        EXPECT_EQ (reading.state.outputWav, state.outputWav) << name;
        EXPECT_EQ (reading.state.outputMaxProjectBar, 6) << name;
        EXPECT_EQ (reading.state.cueSlotOwner, kOwnerId) << name;
        // Writing the state just read must give the same text again. This also covers values with
        // no check of their own above, such as fineTuneAutoOptimize.
        EXPECT_EQ (writeProjectState (reading.state).toStdString (), text) << name;
    }
}

TEST (ProjectStateJson, WritesOneLineWithTheKeysInOrderAndSingleLineSpacing)
{
    SavedProjectState fresh;
    // The defaults for a Chinese UI. Voice 0 is written as 2 and an automatic rate step as -1,
    // which is why those numbers appear in the text below.
    fresh.render = loadDefaultRenderSettings (kChinese);
    fresh.fineTuneAutoOptimize = true;
    // The outer brace is left open on purpose: the first check closes it at once, and the second
    // adds the output members before closing it. A state without overrides, recording or output
    // therefore writes none of their keys.
    const std::string render =
        "{\"render\": {\"barReadingMode\": 0, \"announceBars\": true, \"useCardinalBarReading\": false, "
        "\"useCustomStartBar\": false, \"customStartBar\": 1, \"useCustomEndBar\": false, \"customEndBar\": 1, "
        "\"announceTempoPreview\": true, \"announceTimeSigPreview\": true, \"announceRateStep\": -1, "
        "\"fineTuneAutoOptimize\": true, \"speechVoicePack\": 2, \"announcementLanguageOverride\": true, "
        "\"announcementLanguage\": 0}";
    EXPECT_EQ (writeProjectState (fresh).toStdString (), render + "}");

    auto withOutput = fresh;
    withOutput.cueSlotId = 12;
    withOutput.outputWav = "/home/u/Documents/Quillbeat/Quillbeaet_Cue_12/Quillbeaet_cue_12.wav";
    withOutput.outputMaxProjectBar = 40;
    withOutput.cueSlotOwner = "a1";
    EXPECT_EQ (writeProjectState (withOutput).toStdString (),
               render + ", \"cueSlotId\": 12, \"outputWav\": "
                        "\"/home/u/Documents/Quillbeat/Quillbeaet_Cue_12/Quillbeaet_cue_12.wav\", "
                        "\"outputMaxProjectBar\": 40, \"cueSlotOwner\": \"a1\"}");

    const auto full = writeProjectState (fullState ());
    EXPECT_FALSE (full.containsChar ('\n'));
    // indexOf gives -1 for a key that is not found, which is not greater than the starting -1, so
    // even a missing first key fails. After that each key has to stand further right than the one
    // before.
    int last = -1;
    for (const auto* key : {"\"render\": {", "\"cueOverrides\": [", "\"recording\": {", "\"cueSlotId\": 3",
                            "\"outputWav\": ", "\"outputMaxProjectBar\": 6", "\"cueSlotOwner\": "})
    {
        const auto at = full.indexOf (key);
        EXPECT_GT (at, last) << key;
        last = at;
    }
}

// Saving index + 2 keeps the new numbers 2 and up apart from the older form, in which 0 and 1
// stand for themselves. A saved 3 therefore reads as 3 - 2 = 1, and an old 1 also reads as 1.
TEST (ProjectStateJson, TheVoiceIsSavedAsItsIndexPlusTwoAndReadBackAsMaleOrFemale)
{
    struct Case
    {
        std::int32_t index;
        std::int32_t saved;
        std::int32_t readBack;
    };
    // Indexes 0 to 3 are saved as 2 to 5, while 7 and -1 are written like index 0. On reading,
    // only 3 gives voice 1; a saved 4 or 5 falls back to voice 0.
    for (const auto& c : std::vector<Case>{{0, 2, 0}, {1, 3, 1}, {2, 4, 0}, {3, 5, 0}, {7, 2, 0}, {-1, 2, 0}})
    {
        SavedProjectState s;
        s.render.speechVoicePack = c.index;
        const auto text = writeProjectState (s).toStdString ();
        // The comma after the number keeps a 2 from matching the start of a longer number; it
        // holds as long as another member follows the voice in the render object.
        EXPECT_NE (text.find ("\"speechVoicePack\": " + std::to_string (c.saved) + ","), std::string::npos) << c.index;
        EXPECT_EQ (readText (text).state.render.speechVoicePack, c.readBack) << c.index;
    }
    // The old form: 0 and 1 themselves.
    EXPECT_EQ (renderOf ("{\"speechVoicePack\": 1}").speechVoicePack, 1);
    EXPECT_EQ (renderOf ("{\"speechVoicePack\": 0}").speechVoicePack, 0);
}

TEST (ProjectStateJson, ReadingRulesAndClamps)
{
    using Field = std::function<std::int32_t (const GenerationSettings&)>;
    // Each getter picks one value out of the settings, with flags turned into 1 or 0, so that a
    // single table can hold every rule.
    const Field rateStep = [] (const GenerationSettings& s) { return s.announceRateStep; };
    const Field startBar = [] (const GenerationSettings& s) { return s.barCues.customStartBar; };
    const Field endBar = [] (const GenerationSettings& s) { return s.barCues.customEndBar; };
    const Field language = [] (const GenerationSettings& s) { return s.announcementLanguage; };
    const Field announceBars = [] (const GenerationSettings& s) { return s.barCues.announceBars ? 1 : 0; };
    const Field tempoPreview = [] (const GenerationSettings& s) { return s.announceTempoPreview ? 1 : 0; };
    const Field cardinal = [] (const GenerationSettings& s) { return s.barCues.useCardinalBarReading ? 1 : 0; };
    const Field readingMode = [] (const GenerationSettings& s) { return s.barReadingMode; };
    // One render object, the value looked at and what it must read as; withRecording adds the
    // 8-bar recording that bounds a custom end.
    struct Case
    {
        const char* name;
        const char* render;
        bool withRecording;
        Field field;
        std::int32_t expected;
    };
    // The step -1 means automatic and is kept, while anything lower, such as -7, is raised to 0.
    // Numbers too large for the integer types stop at the limit instead of wrapping, so 1e300
    // gives 9999. A custom end is held to the recording, 200 becoming 8, or to 1 without one. In
    // the last range case that limit of 1 also pulls the start from 10 down to 1.
    const std::vector<Case> cases{
        {"rate step 9 reads 5", "{\"announceRateStep\": 9}", false, rateStep, 5},
        {"rate step -7 reads 0", "{\"announceRateStep\": -7}", false, rateStep, 0},
        {"rate step -1 stays automatic", "{\"announceRateStep\": -1}", false, rateStep, -1},
        {"rate step missing is automatic", "{}", false, rateStep, -1},
        {"rate step as text", "{\"announceRateStep\": \"3\"}", false, rateStep, 3},
        {"rate step 2.9 truncates", "{\"announceRateStep\": 2.9}", false, rateStep, 2},
        {"end bar -3 reads 1", "{\"customEndBar\": -3}", false, endBar, 1},
        {"end bar missing reads 1", "{}", false, endBar, 1},
        {"start bar missing reads 0", "{}", false, startBar, 0},
        {"start bar -5 reads 0", "{\"customStartBar\": -5}", false, startBar, 0},
        {"start bar 12000 reads 9999", "{\"customStartBar\": 12000}", false, startBar, 9999},
        {"start bar 1e12 reads 9999", "{\"customStartBar\": 1e12}", false, startBar, 9999},
        {"start bar beyond 64 bits reads 9999", "{\"customStartBar\": 1e300}", false, startBar, 9999},
        {"open end bar 12000 reads 9999", "{\"customEndBar\": 12000}", false, endBar, 9999},
        {"custom end without a timeline reads 1", "{\"useCustomEndBar\": true, \"customEndBar\": 200}", false, endBar,
         1},
        {"custom end beyond the timeline reads its bars", "{\"useCustomEndBar\": true, \"customEndBar\": 200}", true,
         endBar, 8},
        {"custom end before the start is raised to it",
         "{\"useCustomStartBar\": true, \"customStartBar\": 5, \"useCustomEndBar\": true, \"customEndBar\": 3}", true,
         endBar, 5},
        {"a start past the end's limit comes down to it",
         "{\"useCustomStartBar\": true, \"customStartBar\": 10, \"useCustomEndBar\": true, \"customEndBar\": 20}",
         false, startBar, 1},
        {"language without the override key is taken", "{\"announcementLanguage\": 1}", false, language, kEnglish},
        {"language with the override false follows the UI",
         "{\"announcementLanguageOverride\": false, "
         "\"announcementLanguage\": 1}",
         false, language, kChinese},
        {"language 7 reads Chinese", "{\"announcementLanguage\": 7}", false, language, kChinese},
        {"no language follows the UI", "{}", false, language, kChinese},
        {"flags missing from render read false", "{}", false, announceBars, 0},
        {"previews missing from render read false", "{}", false, tempoPreview, 0},
        {"cardinal missing reads false", "{}", false, cardinal, 0},
        {"a flag given as text", "{\"announceBars\": \"yes\"}", false, announceBars, 1},
        {"reading mode is stored as read", "{\"barReadingMode\": 7}", false, readingMode, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.field (renderOf (c.render, c.withRecording)), c.expected) << c.name;

    // The same empty object under the other UI language, which shows that Chinese in the table
    // came from the UI and is no fixed default.
    EXPECT_EQ (renderOf ("{}", false, kEnglish).announcementLanguage, kEnglish);

    // Without a "render" object the load defaults stand: bars and previews announced.
    for (const auto* text : {"{}", "{\"render\": 5}", "{\"render\": [1]}"})
    {
        // A render member that is a number or an array counts as missing and does not make the
        // state fail. That differs from an empty render object, whose missing flags read as false.
        const auto reading = readText (text);
        ASSERT_TRUE (reading.ok) << text;
        expectSameRender (reading.state.render, loadDefaultRenderSettings (kChinese), text);
        EXPECT_TRUE (reading.state.render.barCues.announceBars) << text;
        EXPECT_FALSE (reading.state.recording.has_value ()) << text;
    }
}

TEST (ProjectStateJson, ValuesInsideTheRangePassTheClampUnchanged)
{
    const auto timeline = recordingOf (8);
    GenerationSettings s;
    s.barCues.useCustomStartBar = true;
    s.barCues.customStartBar = 2;
    s.barCues.useCustomEndBar = true;
    // The last bar of the recording, and below it the highest rate step: the limits themselves are
    // allowed.
    s.barCues.customEndBar = 8;
    s.announceRateStep = 5;
    const auto clamped = clampLoadedRenderSettings (s, &timeline);
    expectSameRender (clamped, s, "in range");
    // A second clamp must find nothing left to correct, so settings may pass through it more than
    // once.
    const auto again = clampLoadedRenderSettings (clampLoadedRenderSettings (s, nullptr), nullptr);
    expectSameRender (again, clampLoadedRenderSettings (s, nullptr), "twice");
}

namespace
{
// The settings document's verdict on settings pushed as the processor pushes its own state.
bool documentAccepts (const GenerationSettings& s, const RecordedTimeline* recording, juce::String& why)
{
    AutomationSettings pushed;
    pushed.announceBars = s.barCues.announceBars;
    pushed.cardinal = s.barCues.useCardinalBarReading;
    pushed.readingMode = s.barReadingMode;
    pushed.language = s.announcementLanguage;
    // Any index other than 1 goes in as the male voice, so a refusal here is never due to the
    // voice.
    pushed.voicePackId = s.speechVoicePack == 1 ? "builtin.female" : "builtin.male";
    pushed.rateStep = s.announceRateStep;
    pushed.announceTempo = s.announceTempoPreview;
    pushed.announceTimeSignature = s.announceTimeSigPreview;
    // Filled by position: the two switches first, then the two bars.
    pushed.desktop = DesktopSettings{s.barCues.useCustomStartBar, s.barCues.useCustomEndBar, s.barCues.customStartBar,
                                     s.barCues.customEndBar};
    std::shared_ptr<const ProjectTimeline> timeline;
    if (recording != nullptr)
    {
        // The rate is taken from the recording that goes in as the timeline, so the two agree;
        // without a recording the default stays.
        pushed.outputSampleRate = static_cast<int> (recording->sampleRate);
        timeline = std::make_shared<const ProjectTimeline> (*recording);
    }
    DocumentService service;
    DocumentSnapshot document;
    ErrorInfo error;
    if (!service.createDocument (document, error))
        return false;
    // Applies against the id and revision that createDocument has just handed out, so a refusal is
    // about the settings and not about a stale revision.
    const bool accepted = service.applyDesktopState (document.documentId, document.documentRevision, pushed, timeline,
                                                     recording != nullptr ? "song" : "", "", document, error);
    why = error.code + " " + error.path;
    return accepted;
}
} // namespace

// A loaded project whose settings the document refused would get the settings of the project before it.
TEST (ProjectStateJson, ClampedLoadedSettingsAreAcceptedByTheSettingsDocument)
{
    const auto eightBars = recordingOf (8);
    // Longer than the highest bar number allowed, so that 9999 and not the recording's length has
    // to limit the end.
    const auto longSong = recordingOf (12000);
    struct Case
    {
        const char* name;
        GenerationSettings raw;
        const RecordedTimeline* recording;
    };
    // Starts from the load defaults and changes only what the case is about, so nothing else can
    // cause the refusal.
    const auto with = [] (const std::function<void (GenerationSettings&)>& edit)
    {
        GenerationSettings s = loadDefaultRenderSettings (kChinese);
        edit (s);
        return s;
    };
    const std::vector<Case> cases{
        {"start bar 20000", with ([] (auto& s) { s.barCues.customStartBar = 20000; }), &eightBars},
        {"start bar -5", with ([] (auto& s) { s.barCues.customStartBar = -5; }), nullptr},
        {"open end bar 12000", with ([] (auto& s) { s.barCues.customEndBar = 12000; }), nullptr},
        {"start after end, no recording",
         with (
             [] (auto& s)
             {
                 s.barCues.useCustomStartBar = s.barCues.useCustomEndBar = true;
                 s.barCues.customStartBar = 10;
                 s.barCues.customEndBar = 5;
             }),
         nullptr},
        {"start after end on 8 bars",
         with (
             [] (auto& s)
             {
                 s.barCues.useCustomStartBar = s.barCues.useCustomEndBar = true;
                 s.barCues.customStartBar = 6;
                 s.barCues.customEndBar = 2;
             }),
         &eightBars},
        {"custom end past the timeline",
         with (
             [] (auto& s)
             {
                 s.barCues.useCustomEndBar = true;
                 s.barCues.customEndBar = 200;
             }),
         &eightBars},
        {"custom end past bar 9999 of a longer song",
         with (
             [] (auto& s)
             {
                 s.barCues.useCustomEndBar = true;
                 s.barCues.customEndBar = 11000;
             }),
         &longSong},
        {"rate step 9", with ([] (auto& s) { s.announceRateStep = 9; }), nullptr},
        {"rate step -7", with ([] (auto& s) { s.announceRateStep = -7; }), nullptr},
    };
    for (const auto& c : cases)
    {
        juce::String why;
        // The raw settings must be refused first; otherwise the case would pass even if the clamp
        // did nothing.
        EXPECT_FALSE (documentAccepts (c.raw, c.recording, why)) << c.name << ": the raw values were accepted";
        // The clamp and the document get the same recording, since the highest custom end depends
        // on it: 200 has to become 8 on eight bars, and 11000 has to become 9999 on the long song.
        EXPECT_TRUE (documentAccepts (clampLoadedRenderSettings (c.raw, c.recording), c.recording, why))
            << c.name << ": " << why;
    }
}

TEST (ProjectStateJson, OverridesSurviveOnlyWithAValidRecording)
{
    auto state = fullState ();
    // Back to the automatic step, so that the muted bar is the edit that decides how the fine-tune
    // flag reads in the two states below.
    state.render.announceRateStep = -1;
    auto withoutRecording = state;
    withoutRecording.recording.reset ();

    const auto kept = readText (writeProjectState (state).toStdString ());
    ASSERT_TRUE (kept.ok);
    EXPECT_EQ (kept.state.cueOverrides.size (), 1u);
    EXPECT_FALSE (kept.state.fineTuneAutoOptimize); // an edit is there

    const auto dropped = readText (writeProjectState (withoutRecording).toStdString ());
    ASSERT_TRUE (dropped.ok);
    // An override belongs to a bar of the recording, so without one it is dropped. The fine-tune
    // flag then reads true although false was saved, as no edit is left.
    EXPECT_TRUE (dropped.state.cueOverrides.empty ());
    EXPECT_TRUE (dropped.state.fineTuneAutoOptimize);

    // A recording that claims no valid timeline restores none, and the state still loads.
    const auto invalid = readText ("{\"recording\": {\"sampleRate\": 48000, \"totalSamples\": 0, \"totalBars\": 4}, "
                                   "\"cueOverrides\": [{\"v\": 3, \"bar\": 2, \"muteBar\": true}]}");
    // An unusable recording, here one with 0 samples, costs the recording and its overrides but
    // not the rest of the state. Values beyond the limits are treated more strictly: the next test
    // expects those to refuse everything.
    ASSERT_TRUE (invalid.ok);
    EXPECT_FALSE (invalid.state.recording.has_value ());
    EXPECT_TRUE (invalid.state.cueOverrides.empty ());
}

TEST (ProjectStateJson, RefusedStatesAsAWhole)
{
    // The outer object is the first level and the arrays add levels - 1 more: deep (65) nests 64
    // arrays in one object and so goes one past the 64 allowed.
    const auto deep = [] (int levels)
    {
        std::string text = "{\"render\": {}, \"pad\": ";
        text +=
            std::string (static_cast<size_t> (levels - 1), '[') + std::string (static_cast<size_t> (levels - 1), ']');
        return text + "}";
    };
    // Adds one member to a recording that is otherwise within the limits. It comes after the good
    // ones, so a key given twice, such as totalBars, has its bad value last.
    auto recordingWith = [] (const std::string& member)
    {
        return "{\"render\": {}, \"recording\": {\"version\": 1, \"sampleRate\": 48000, \"totalSamples\": 96000, "
               "\"totalBars\": 8, " +
               member + "}}";
    };
    // The loop runs up to and including kMaxRestoredChanges, which makes one entry more than
    // allowed. The entries are empty arrays, so their number is what goes too far.
    std::string manyChanges = "\"tempoChanges\": [";
    for (int i = 0; i <= kMaxRestoredChanges; ++i)
        manyChanges += i == 0 ? "[]" : ", []";
    manyChanges += "]";
    // The padding alone is as long as the whole limit, so the text around it takes the state over.
    std::string huge = "{\"render\": {}, \"pad\": \"";
    huge += std::string (kMaxProjectStateBytes, 'a');
    huge += "\"}";

    struct Case
    {
        const char* name;
        // A std::string and not a C string, because two cases hold NUL bytes. They are built with
        // their length, 6 and 15; without it the second would stop at its NUL and be the valid
        // 14-character state in front of it.
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"empty", ""},
        {"garbage", "quillbeat?"},
        {"broken JSON", "{\"render\": {\"announceBars\": tru"},
        {"an array", "[{\"render\": {}}]"},
        {"a number", "42"},
        {"a string", "\"render\""},
        {"null", "null"},
        {"an empty member name", "{\"render\": {\"\": 1}}"},
        {"trailing text", "{\"render\": {}} {}"},
        {"nested deeper than 64 levels", deep (65)},
        {"larger than 64 MiB", huge},
        {"not UTF-8", "{\"render\": {}, \"outputWav\": \"/a/\xff\xfe.wav\"}"},
        {"an overlong UTF-8 form", "{\"render\": {}, \"outputWav\": \"\xc0\xaf\"}"},
        {"UTF-16 with its byte-order mark", std::string ("\xff\xfe{\0}\0", 6)},
        {"a NUL byte", std::string ("{\"render\": {}}\0", 15)},
        {"a recording beyond the bar limit", recordingWith ("\"totalBars\": 20001")},
        {"a recording beyond the sample-rate limit", recordingWith ("\"sampleRate\": 384000")},
        {"a recording beyond the sample limit", recordingWith ("\"totalSamples\": 9000000000000000000")},
        {"a recording whose bar count does not fit", recordingWith ("\"totalBars\": 1e300")},
        {"a recording with more tempo changes than allowed", recordingWith (manyChanges)},
    };
    for (const auto& c : cases)
    {
        // A refused state must also say why, so the error text is checked along with the result.
        const auto reading = readProjectState (c.bytes.data (), c.bytes.size (), kChinese);
        EXPECT_FALSE (reading.ok) << c.name;
        EXPECT_TRUE (reading.error.isNotEmpty ()) << c.name;
    }

    // Close neighbours of the refused cases that must load: nesting within the limit, a UTF-8
    // byte-order mark in front, and a path with a multi-byte character. They show that the
    // refusals are not broader than intended.
    EXPECT_TRUE (readText (deep (63)).ok);
    EXPECT_TRUE (readText ("\xef\xbb\xbf{\"render\": {}}").ok);
    EXPECT_TRUE (readText ("{\"outputWav\": \"/Quillbeat/\xe5\xa3\xb0.wav\"}").ok);
}

TEST (ProjectStateJson, OnlyThisProjectsCueOutputsAreConfined)
{
    const auto root = cueExportRoot ();
    root.deleteRecursively ();
    const auto outside = quillbeat::testing::freshScratchFolder ("outside-cue-root");
    // Three kinds of slot: 12 is this project's with its WAV, 5 has a WAV but no mark, and 13 is
    // owned but has no WAV, which leaves the name free for a link.
    makeSlot (12, true, true);
    makeSlot (5, false, true);
    makeSlot (13, true, false);
    // The outside folder carries the owner mark too, so slot 7, a link to it, passes the ownership
    // test. What must refuse it is where the link leads.
    outside.getChildFile (kOwnerMarkName).replaceWithText (kOwnerId);
    outside.getChildFile ("Quillbeaet_cue_12.wav").replaceWithText ("RIFF");
    outside.getChildFile ("Quillbeaet_cue_7.wav").replaceWithText ("RIFF");
    outside.getChildFile ("Quillbeaet_cue_13.wav").replaceWithText ("RIFF");
    makeLink (outside, root.getChildFile ("Quillbeaet_Cue_7"));
    makeLink (outside.getChildFile ("Quillbeaet_cue_13.wav"), cueSlotWavPath (13));
    // A real file in an owned slot that is not the slot's own WAV, to show that being in the right
    // folder is not enough.
    cueSlotFolder (12).getChildFile ("notes.wav").replaceWithText ("RIFF");

    const auto slot12 = cueSlotWavPath (12);
    struct Case
    {
        const char* name;
        juce::String path;
        bool confined;
    };
    // What counts is where a path ends up, not how it is spelled: a detour through slot 5 and back
    // into slot 12 is accepted, while a path that looks right but runs through a link is not.
    const std::vector<Case> cases{
        {"slot 12 of this project", slot12.getFullPathName (), true},
        {"outside the cue root", outside.getChildFile ("Quillbeaet_cue_12.wav").getFullPathName (), false},
        {"out of the root with ..",
         cueSlotFolder (12).getFullPathName () + "/../../" + outside.getFileName () + "/Quillbeaet_cue_12.wav", false},
        {"back into the slot with ..",
         cueSlotFolder (5).getFullPathName () + "/../Quillbeaet_Cue_12/Quillbeaet_cue_12.wav", true},
        {"through a linked slot folder", cueSlotWavPath (7).getFullPathName (), false},
        {"a linked slot WAV", cueSlotWavPath (13).getFullPathName (), false},
        {"a foreign slot", cueSlotWavPath (5).getFullPathName (), false},
        {"another file in this project's slot", cueSlotFolder (12).getChildFile ("notes.wav").getFullPathName (),
         false},
        {"the root itself", root.getFullPathName (), false},
    };
    for (const auto& c : cases)
    {
        const auto confined = confineRestoredOutput (juce::File (c.path), ownedByTest);
        EXPECT_EQ (confined.has_value (), c.confined) << c.name;
        if (confined)
        {
            // The result is the resolved path, so the detour with ".." gives the same file as the
            // direct path.
            EXPECT_EQ (*confined, canonical (slot12)) << c.name;
        }
        // Without an ownership test nothing is accepted, not even slot 12, which passes above.
        EXPECT_FALSE (confineRestoredOutput (juce::File (c.path), nullptr).has_value ()) << c.name;
    }
    // The same rules for a bare slot number, with 0 meaning no slot: unmarked 5, linked 7, 99
    // without a folder and a negative number all give 0.
    EXPECT_EQ (confineRestoredSlot (12, ownedByTest), 12);
    EXPECT_EQ (confineRestoredSlot (5, ownedByTest), 0);
    EXPECT_EQ (confineRestoredSlot (7, ownedByTest), 0);
    EXPECT_EQ (confineRestoredSlot (99, ownedByTest), 0);
    EXPECT_EQ (confineRestoredSlot (-4, ownedByTest), 0);
}

TEST (ProjectStateJson, TheRestoredOutputRule)
{
    const auto root = cueExportRoot ();
    root.deleteRecursively ();
    const auto outside = quillbeat::testing::freshScratchFolder ("outside-restore");
    // Slot 3 is owned but empty, for the case of an output that was deleted after saving; slot 5
    // has a WAV but no mark.
    makeSlot (12, true, true);
    makeSlot (3, true, false);
    makeSlot (5, false, true);
    const auto foreignWav = outside.getChildFile ("Quillbeaet_cue_9.wav");
    foreignWav.replaceWithText ("someone else's");

    // Bars of the recording, last bar the saved output covers, slot number and WAV path: the four
    // values the rule weighs against each other.
    const auto stateWith = [] (int bars, int savedBar, int slot, const juce::String& path)
    {
        SavedProjectState s;
        s.recording = recordingOf (bars);
        s.outputMaxProjectBar = savedBar;
        s.cueSlotId = slot;
        s.outputWav = path;
        return s;
    };
    const auto slot12 = cueSlotWavPath (12).getFullPathName ();
    // An empty path stands for no output. It can go with restored set to true: the saved bar fits
    // the range, but the file or slot named is not this project's.
    struct Case
    {
        const char* name;
        SavedProjectState state;
        bool restored;
        int slot;
        juce::File path;
    };
    // The saved output ends at bar 40 of 64, so it is too short for the whole song but covers the
    // range exactly once the custom end is 40.
    auto customEnd40 = stateWith (64, 40, 12, slot12);
    customEnd40.render.barCues.useCustomEndBar = true;
    customEnd40.render.barCues.customEndBar = 40;
    auto noRecording = stateWith (8, 0, 12, slot12);
    noRecording.recording.reset ();
    // The saved bar has to match the end of the range, with 0 accepted for any range and a
    // negative one for none. A path can supply the slot, 12 being found from the file name, and a
    // deleted WAV still gives its slot's path as long as the slot is owned.
    const std::vector<Case> cases{
        {"slot 12 from the file name", stateWith (8, 8, 0, slot12), true, 12, cueSlotWavPath (12)},
        {"saved bar 0 covers any range", stateWith (8, 0, 12, slot12), true, 12, cueSlotWavPath (12)},
        {"bar 40 of 64 is not restored", stateWith (64, 40, 12, slot12), false, 0, {}},
        {"bar 40 with a custom end of 40 is", customEnd40, true, 12, cueSlotWavPath (12)},
        {"a negative saved bar never is", stateWith (8, -1, 12, slot12), false, 0, {}},
        {"without a recording nothing is", noRecording, false, 0, {}},
        {"a deleted file gives its slot's WAV",
         stateWith (8, 8, 3, cueSlotFolder (3).getChildFile ("Quillbeaet_cue_3.wav").getFullPathName ()), true, 3,
         cueSlotWavPath (3)},
        {"a file outside the root is no output", stateWith (8, 8, 0, foreignWav.getFullPathName ()), true, 0, {}},
        {"a foreign slot alone is no slot", stateWith (8, 8, 5, ""), true, 0, {}},
        {"a foreign slot's WAV is no output", stateWith (8, 8, 0, cueSlotWavPath (5).getFullPathName ()), true, 0, {}},
        {"a relative path is no output", stateWith (8, 8, 0, "Quillbeaet_Cue_12/Quillbeaet_cue_12.wav"), true, 0, {}},
    };
    for (const auto& c : cases)
    {
        const auto out = chooseRestoredOutput (c.state, ownedByTest);
        EXPECT_EQ (out.restored, c.restored) << c.name;
        EXPECT_EQ (out.cueSlotId, c.slot) << c.name;
        if (c.path == juce::File ())
        {
            EXPECT_EQ (out.outputPath, juce::File ()) << c.name;
        }
        else
        {
            // Both sides are resolved first, since the choice may come back with links resolved
            // where cueSlotWavPath does not.
            EXPECT_EQ (canonical (out.outputPath), canonical (c.path)) << c.name;
        }
        // The saved bar goes with the output: when no path is taken over it must be 0, so no
        // coverage is claimed for a file that is not there.
        EXPECT_EQ (out.outputMaxProjectBar, c.path == juce::File () ? 0 : c.state.outputMaxProjectBar) << c.name;

        // What Clear would delete from that choice leaves the files of others alone.
        deleteCueOutputs (out.cueSlotId, out.outputPath);
        EXPECT_TRUE (foreignWav.existsAsFile ()) << c.name;
        EXPECT_TRUE (cueSlotWavPath (5).existsAsFile ()) << c.name;
        // The deletion above may have removed the chosen slot, and all cases use the same folders,
        // so the two owned slots are put back for the next one.
        makeSlot (12, true, true);
        makeSlot (3, true, false);
    }
}

TEST (ProjectStateJson, ThousandsOfMutatedStatesReadOneAfterAnother)
{
    const auto root = cueExportRoot ();
    root.deleteRecursively ();
    // The slot and owner that fullState names, so a state whose output members come through
    // undamaged has a real output to restore.
    makeSlot (3, true, true);
    const auto outside = quillbeat::testing::freshScratchFolder ("outside-fuzz");
    // Has the same file name as the WAV of slot 3 but lies outside the root, where nothing in this
    // test may touch it.
    const auto bystander = outside.getChildFile ("Quillbeaet_cue_3.wav");
    bystander.replaceWithText ("keep");

    const auto valid = writeProjectState (fullState ()).toStdString ();
    // Pieces chosen to disturb the reader: brackets and quotes that break the structure, numbers
    // out of range, path steps, an escaped NUL, a byte that is not valid UTF-8, and a second
    // recording member.
    static const std::vector<std::string> tokens{"{",
                                                 "}",
                                                 "[",
                                                 "]",
                                                 ",",
                                                 ":",
                                                 "\"",
                                                 "-1",
                                                 "0",
                                                 "1e400",
                                                 "true",
                                                 "null",
                                                 "..",
                                                 "/../",
                                                 "\\u0000",
                                                 "9999999999999999999",
                                                 "\xff",
                                                 "\xc3\xa9",
                                                 "\"recording\": {}"};
    // A fixed seed: std::mt19937 gives the same numbers on every platform, so a failing round can
    // be repeated.
    std::mt19937 random (19);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round)
    {
        auto text = valid;
        const auto edits = 1 + static_cast<int> (random () % 4);
        // The text can run empty after a cut at position 0, and then there is no position left to
        // pick: the modulo below would divide by zero.
        for (int e = 0; e < edits && !text.empty (); ++e)
        {
            const auto at = random () % text.size ();
            switch (random () % 4)
            {
            case 0:
                text[at] = static_cast<char> (random () & 0xff);
                break;
            case 1:
                text.insert (at, tokens[random () % tokens.size ()]);
                break;
            case 2:
                // Removes 1 to 16 bytes; erase stops at the end of the text, so a count that
                // reaches past it is fine.
                text.erase (at, 1 + random () % 16);
                break;
            default:
                text.resize (at);
                break;
            }
        }
        const auto reading = readText (text);
        // Being refused is a proper outcome for a damaged state; the checks below are for those
        // that were accepted.
        if (!reading.ok)
            continue;
        ++accepted;
        // What was accepted writes back to a state that reads the same again.
        const auto rewritten = writeProjectState (reading.state);
        // Compared with the rewritten text and not with the mutated one, because the first read
        // may have clamped or dropped values. From then on nothing may change.
        const auto again = readText (rewritten.toStdString ());
        ASSERT_TRUE (again.ok) << text;
        EXPECT_EQ (writeProjectState (again.state), rewritten) << text;

        const auto out = chooseRestoredOutput (reading.state, ownedByTest);
        if (out.outputPath != juce::File ())
        {
            // However the path was damaged, an output that is chosen has to lie under the root
            // once its folder's links and ".." are resolved.
            EXPECT_TRUE (canonical (out.outputPath).isAChildOf (canonical (root))) << out.outputPath.getFullPathName ();
        }
    }
    // Keeps the loop from passing on refusals alone, in which case the checks on accepted states
    // would hardly have run.
    EXPECT_GT (accepted, 100);
    EXPECT_TRUE (bystander.existsAsFile ());
}
