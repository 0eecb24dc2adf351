// The texts of the Work page's display, from a status snapshot and a transport readout.
#include "ui/editor/EditorReadouts.h"

#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

// Drives the two text functions from tables of plain state numbers. The playing flag matters only
// in state 5, where it turns [READY] into [PLAY]; state 2 keeps [REC] with it set. States 3 and 5
// count as ready. Numbers outside the known range, such as 7 and -1, give an empty tag and the
// not-ready text.
TEST (EditorReadouts, StateTagsAndReadiness)
{
    const struct
    {
        int state;
        bool playing;
        const char* tag;
        const char* readiness;
    } cases[] = {
        {0, false, "[NULL]", "Not Ready"}, {1, false, "[ARMED]", "Not Ready"}, {2, true, "[REC]", "Not Ready"},
        {3, false, "[WAIT]", "Ready"},     {4, false, "[GEN]", "Not Ready"},   {5, false, "[READY]", "Ready"},
        {5, true, "[PLAY]", "Ready"},      {6, false, "[ERR]", "Not Ready"},   {7, false, "", "Not Ready"},
        {-1, true, "", "Not Ready"},
    };
    ScopedUiLanguage english (kEnglish);
    for (const auto& c : cases)
    {
        EXPECT_EQ (workflowStateTag (c.state, c.playing), c.tag) << c.state;
        EXPECT_EQ (readinessText (c.state), c.readiness) << c.state;
    }
    ScopedUiLanguage chinese (kChinese);
    // The same call with the same state now gives another text, so the language is looked up at
    // each call.
    EXPECT_EQ (readinessText (5), juce::String::fromUTF8 ("已就绪"));
    EXPECT_EQ (readinessText (0), juce::String::fromUTF8 ("未就绪"));
}

// The situations are built by copying a base and changing a few fields, so each copy must come
// after the fields it relies on are set. The table then puts a status and a transport together and
// checks all four lines of the display for each pair.
TEST (EditorReadouts, LinesAndTheBigReadout)
{
    ScopedUiLanguage english (kEnglish);
    ProcessorStatusSnapshot ready;
    ready.sessionState = SessionState::Ready;
    // This is the very text the status line drops once playback runs; another text, as in the
    // recording case, stays while the transport moves.
    ready.statusText = textGenerationCompletePressPlay ();
    TransportDisplayInfo stopped;
    stopped.tempo = 128.0;
    stopped.tempoValid = true;
    stopped.numerator = 3;
    stopped.denominator = 4;
    stopped.timeSignatureValid = true;
    auto playing = stopped;
    // Playback in the standalone transport. The host's own flag is set in hostRecording below, and
    // either of the two makes the transport line say Playing.
    playing.standalonePlaying = true;
    playing.barValid = true;
    playing.displayedBar = 12;
    auto pastEnd = playing;
    pastEnd.pastEnd = true;
    auto hostRecording = stopped;
    hostRecording.playing = true;
    auto recording = ready;
    // The recording state decides the big readout even though the host plays, so it says Recording
    // and no bar number.
    recording.sessionState = SessionState::RecordingActive;
    recording.statusText = "Recording pass";
    auto renumbered = playing;
    renumbered.customNumbering = true;
    // The two bar numbers differ on purpose: the big readout shows the displayed 12, the line for
    // the project bar the raw 14. Without custom numbering that line stays empty.
    renumbered.rawBar = 14;

    const struct
    {
        const char* name;
        ProcessorStatusSnapshot status;
        TransportDisplayInfo transport;
        bool busy;
        const char* statusLine;
        const char* transportLine;
        const char* readout;
        const char* projectBar;
    } cases[] = {
        {"ready and stopped", ready, stopped, false, "Generation complete — press play", "128 BPM  |  3/4  |  Stopped",
         "Ready", ""},
        {"playing hides the hint", ready, playing, false, "", "128 BPM  |  3/4  |  Playing", "Bar 12", ""},
        {"busy empties the readout", ready, playing, true, "", "128 BPM  |  3/4  |  Playing", "", ""},
        {"past the recorded end", ready, pastEnd, false, "Current bar not recorded — clear and re-record",
         "128 BPM  |  3/4  |  Playing", "Not Recorded", ""},
        {"recording while the host plays", recording, hostRecording, false, "Recording pass",
         "128 BPM  |  3/4  |  Playing", "Recording", ""},
        {"no tempo from the host", ProcessorStatusSnapshot (), TransportDisplayInfo (), false, "",
         "-- BPM  |  --/--  |  Stopped", "Not Ready", ""},
        {"a project bar of its own", ready, renumbered, false, "", "128 BPM  |  3/4  |  Playing", "Bar 12",
         "Project bar: Bar 14"},
    };
    for (const auto& c : cases)
    {
        // The expected texts contain a long dash outside ASCII, so they have to be read as UTF-8
        // before they are compared.
        EXPECT_EQ (statusLineText (c.status, c.transport), juce::String::fromUTF8 (c.statusLine)) << c.name;
        EXPECT_EQ (transportLineText (c.transport), c.transportLine) << c.name;
        // Only the big readout is given the busy flag; in the busy case the other lines are the
        // same as in the playing case above it.
        EXPECT_EQ (bigReadoutText (c.status, c.transport, c.busy), c.readout) << c.name;
        EXPECT_EQ (projectBarText (c.transport), c.projectBar) << c.name;
    }

    ScopedUiLanguage chinese (kChinese);
    EXPECT_EQ (bigReadoutText (ready, playing, false), juce::String::fromUTF8 ("第 12 小节"));
    EXPECT_EQ (transportLineText (stopped), juce::String::fromUTF8 ("128 BPM  |  3/4  |  已停止"));
    EXPECT_EQ (statusLineText (ready, pastEnd), juce::String::fromUTF8 ("当前小节未录制，请清空后重新录制"));
}

// Voices 0 to 3 have suffixes of their own. A number above or below them, here 4 and -1, falls
// back to that of voice 0, so a dragged file still gets a suffix.
TEST (EditorReadouts, DragSuffixOfEveryVoice)
{
    const struct
    {
        int voice;
        const char* suffix;
    } cases[] = {{0, "male"}, {1, "female"}, {2, "vantrel"}, {3, "toven"}, {4, "male"}, {-1, "male"}};
    for (const auto& c : cases)
        EXPECT_EQ (voiceDragSuffix (c.voice), c.suffix) << c.voice;
}
