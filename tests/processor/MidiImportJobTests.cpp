/*
 * Runs MIDI imports through a job whose hooks are wired to values the tests control, with no
 * processor involved. The job reads the file on another thread and posts its completion to a
 * queue, and the test thread takes it from there and runs it. A test can therefore change the
 * revision or rate after the start and before the completion, and see whether the result counts as
 * stale. Imports that are refused at the start post nothing, which the queue shows by having no
 * posting thread. The last test checks the log line's text by itself.
 */
#include "processor/MidiImportJob.h"

#include "common/DiagnosticLog.h"
#include "common/UiTexts.h"
#include "processor/PostingHelpers.h"
#include "support/ScratchFolders.h"
#include "support/SongFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

using namespace quillbeat;

namespace
{
constexpr double kRate = 48000.0;
// Long enough for any import of a test file on a loaded machine; reached only when a test fails.
constexpr auto kPatience = std::chrono::seconds (60);

// Stands in for the message thread: completions queue here and the test thread runs them.
class CompletionQueue
{
public:
    bool post (std::function<void ()> completion)
    {
        // The posting thread and the test thread share the queue and the recorded id, so both are
        // touched only under this mutex.
        const std::lock_guard<std::mutex> hold (mutex);
        postingThread = std::this_thread::get_id ();
        queue.push_back (std::move (completion));
        ready.notify_all ();
        return true;
    }

    // Runs the next completion on this thread; false when none came.
    bool runNext ()
    {
        std::unique_lock<std::mutex> hold (mutex);
        // The predicate covers a completion posted before the wait began, whose notification
        // nobody heard, and it also filters out spurious wake-ups.
        if (!ready.wait_for (hold, kPatience, [this] { return !queue.empty (); }))
            return false;
        auto completion = std::move (queue.front ());
        queue.pop_front ();
        // The mutex is not recursive, so it is released first; a completion that posted again or
        // asked for the poster would otherwise deadlock.
        hold.unlock ();
        completion ();
        return true;
    }

    // Before the first post this is a default id, which belongs to no running thread. Tests use
    // that to show that nothing was posted.
    std::thread::id poster () const
    {
        const std::lock_guard<std::mutex> hold (mutex);
        return postingThread;
    }

private:
    mutable std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void ()>> queue;
    std::thread::id postingThread;
};

class MidiImportJobTest : public ::testing::Test
{
protected:
    // The hooks read the fixture's members at the moment they are called, so a change made after
    // the start is seen by a later check. The completion goes to the queue instead of a real
    // message loop.
    MidiImportJob makeJob ()
    {
        MidiImportJob::Hooks hooks;
        hooks.aliveToken = alive;
        hooks.isGenerating = [this] { return generating.load (); };
        hooks.currentContext = [this] { return MidiImportContext{revision.load (), rate.load ()}; };
        hooks.post = [this] (std::function<void ()> completion) { return completions.post (std::move (completion)); };
        return MidiImportJob (hooks);
    }

    MidiImportContext context () const { return {revision.load (), rate.load ()}; }

    // Starts the import and runs its completion; the delivery, or nothing when none came.
    std::optional<MidiImportDelivery> importAndComplete (const juce::File& file,
                                                         const std::function<void ()>& whileReading = {})
    {
        std::optional<MidiImportDelivery> delivered;
        // The job is a temporary that ends with this statement, and the delivery still has to come
        // through the queue.
        const bool started = makeJob ().start (file.getFullPathName (), context (),
                                               [&delivered] (MidiImportDelivery d) { delivered = std::move (d); });
        // EXPECT is used because a fatal assertion cannot stand in a function that returns a
        // value.
        EXPECT_TRUE (started);
        // Runs after the context was taken and before the completion. The read may already be over
        // by then, which does not matter because the completion has not run.
        if (whileReading)
            whileReading ();
        EXPECT_TRUE (completions.runNext ());
        return delivered;
    }

    juce::File fileWith (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData (), bytes.getSize ());
        return file;
    }

    juce::File folder = quillbeat::testing::freshScratchFolder ("midi-import-job");
    AliveFlag alive = makeAliveToken ();
    std::atomic<bool> generating{false};
    // Not zero, so a delivery that carries the request's context can be told from a refusal, which
    // carries 0. The values are atomic because an import's thread may be running while a test
    // changes them.
    std::atomic<std::int64_t> revision{41};
    std::atomic<double> rate{kRate};
    CompletionQueue completions;
};

juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (const auto v : values)
    {
        // The values come as int because bytes such as 0x90 do not fit a signed char; the cast
        // keeps their bit pattern.
        const auto byte = static_cast<char> (v);
        block.append (&byte, 1);
    }
    return block;
}

// A format-1 header with one track of one note, at the given division.
juce::MemoryBlock oneNoteFile (int division)
{
    // The header's length 6 covers format, track count and division, two bytes each. The track's
    // length 8 covers two events of four bytes, the note and the end of track. A division of
    // 0xe728 is split into 0xe7 and 0x28, where 0xe7 read as a signed byte is -25, the mark of
    // frame-based timing.
    return bytesOf ({'M',
                     'T',
                     'h',
                     'd',
                     0,
                     0,
                     0,
                     6,
                     0,
                     1,
                     0,
                     1,
                     (division >> 8) & 0xff,
                     division & 0xff,
                     'M',
                     'T',
                     'r',
                     'k',
                     0,
                     0,
                     0,
                     8,
                     0,
                     0x90,
                     60,
                     100,
                     0,
                     0xff,
                     0x2f,
                     0});
}
} // namespace

TEST_F (MidiImportJobTest, AnEightBarSongWithOneMeterChangeIsDeliveredWithItsLogLine)
{
    const auto file = quillbeat::testing::writeSongMidi (folder.getChildFile ("Eight Bars.mid"),
                                                         {{1, 4, 4, 120.0}, {5, 3, 4, 0.0}}, 8);
    const auto delivered = importAndComplete (file);

    ASSERT_TRUE (delivered.has_value ());
    EXPECT_TRUE (delivered->ok) << delivered->message;
    EXPECT_TRUE (delivered->message.isEmpty ());
    ASSERT_TRUE (delivered->timeline.has_value ());
    EXPECT_EQ (delivered->timeline->totalBars, 8);
    EXPECT_EQ (delivered->timeline->sampleRate, kRate);
    EXPECT_EQ (delivered->logLine, "MIDI Eight Bars.mid | bars=8 | tempoChanges=1 | tsChanges=2");
    EXPECT_EQ (delivered->context.requestId, 41);
    EXPECT_EQ (delivered->context.sampleRate, kRate);
    // Read on a job of its own, delivered on the thread that runs completions.
    EXPECT_NE (completions.poster (), std::this_thread::get_id ());

    DiagnosticLog::instance ().add (delivered->logLine, kMidiImportLogCategory);
    // joined () holds the whole log, so only its end is compared. The category in brackets is
    // added by the log and is not part of logLine.
    EXPECT_TRUE (DiagnosticLog::instance ().joined ().endsWith (
        "] [import] MIDI Eight Bars.mid | bars=8 | tempoChanges=1 | tsChanges=2"));
}

TEST_F (MidiImportJobTest, WhileSpeechGeneratesTheAnswerComesAtOnceAndNoJobStarts)
{
    generating = true;
    const auto file = quillbeat::testing::writeSongMidi (folder.getChildFile ("busy.mid"), {{1, 4, 4, 120.0}}, 4);
    std::optional<MidiImportDelivery> delivered;
    const auto callingThread = std::this_thread::get_id ();
    std::thread::id answeredOn;
    // start returns false here, yet the callback has already run: false means that no job was
    // started, not that no answer came.
    const bool started = makeJob ().start (file.getFullPathName (), context (),
                                           [&] (MidiImportDelivery d)
                                           {
                                               answeredOn = std::this_thread::get_id ();
                                               delivered = std::move (d);
                                           });

    EXPECT_FALSE (started);
    ASSERT_TRUE (delivered.has_value ());
    EXPECT_EQ (answeredOn, callingThread);
    EXPECT_FALSE (delivered->ok);
    EXPECT_FALSE (delivered->timeline.has_value ());
    // The literal pins the wording itself; the next line ties it to the shared text function.
    EXPECT_EQ (delivered->message, "Speech is generating — please import again later");
    EXPECT_EQ (delivered->message, textSpeechGeneratingTryLater ());
    EXPECT_TRUE (delivered->warnings.isEmpty ());
    EXPECT_EQ (delivered->context.requestId, 0);
    EXPECT_EQ (delivered->context.sampleRate, 0.0);
    EXPECT_EQ (completions.poster (), std::thread::id ()); // nothing was ever posted
}

TEST_F (MidiImportJobTest, AResultForAMovedProjectOrRateIsStale)
{
    const auto file = quillbeat::testing::writeSongMidi (folder.getChildFile ("stale.mid"), {{1, 4, 4, 120.0}}, 4);
    struct Case
    {
        const char* name;
        std::function<void ()> meanwhile;
        bool stale;
    };
    // 44100 is 3900 Hz away from the requested rate and makes the result stale, while 48000.5 is
    // only half a hertz off and passes. Each action runs between the start and the completion.
    const std::vector<Case> cases{
        {"revision bumped", [this] { ++revision; }, true},
        {"rate changed", [this] { rate = 44100.0; }, true},
        {"rate within 1 Hz", [this] { rate = kRate + 0.5; }, false},
        {"nothing changed", [] {}, false},
    };
    for (const auto& c : cases)
    {
        // Earlier cases have moved these values. Without the reset, the second case would start
        // from revision 42 and the id check below would fail.
        revision = 41;
        rate = kRate;
        const auto delivered = importAndComplete (file, c.meanwhile);
        ASSERT_TRUE (delivered.has_value ()) << c.name;
        EXPECT_EQ (delivered->ok, !c.stale) << c.name;
        EXPECT_EQ (delivered->timeline.has_value (), !c.stale) << c.name;
        EXPECT_EQ (delivered->message, c.stale ? "The project or sample rate changed. Import MIDI again." : "")
            << c.name;
        // Even a stale delivery names the context it was started with: 41 after the revision went
        // to 42, and 48000 after the rate became 44100.
        EXPECT_EQ (delivered->context.requestId, 41) << c.name;
        EXPECT_EQ (delivered->context.sampleRate, kRate) << c.name;
    }
}

TEST_F (MidiImportJobTest, RefusedFilesCarryTheReadersError)
{
    struct Case
    {
        const char* name;
        juce::File file;
        juce::String error;
    };
    // The broken file announces six header bytes and ends after two of them. The text file has the
    // right extension and the wrong tag, so the name does not decide. "gone.mid" is never written.
    const std::vector<Case> cases{
        {"SMPTE division", fileWith ("smpte.mid", oneNoteFile (0xe728)), textMIDIWithSMPTETimecodeFormat ()},
        {"broken data", fileWith ("broken.mid", bytesOf ({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1})),
         textInvalidMIDIFileFormat ()},
        {"not a MIDI file", fileWith ("text.mid", bytesOf ({'R', 'I', 'F', 'F', 1, 2, 3})),
         textInvalidMIDIFileFormat ()},
        {"missing file", folder.getChildFile ("gone.mid"), textMIDIFileNotFound ()},
    };
    for (const auto& c : cases)
    {
        const auto delivered = importAndComplete (c.file);
        ASSERT_TRUE (delivered.has_value ()) << c.name;
        EXPECT_FALSE (delivered->ok) << c.name;
        EXPECT_FALSE (delivered->timeline.has_value ()) << c.name;
        // The project has not moved in these cases, so the reader's own error must come through
        // and not the stale text.
        EXPECT_EQ (delivered->message, c.error) << c.name;
        EXPECT_TRUE (delivered->logLine.isEmpty ()) << c.name;
    }
}

TEST_F (MidiImportJobTest, WithoutACallbackNothingStarts)
{
    const auto file = quillbeat::testing::writeSongMidi (folder.getChildFile ("nobody.mid"), {{1, 4, 4, 120.0}}, 4);
    // The null callback gives the same false as a refusal, but here there is nobody to answer.
    EXPECT_FALSE (makeJob ().start (file.getFullPathName (), context (), nullptr));
    EXPECT_EQ (completions.poster (), std::thread::id ());
}

TEST (MidiImportLogLine, NamesTheFileWithoutItsFolder)
{
    ProjectTimeline timeline;
    timeline.totalBars = 32;
    // All three entries count, including the one at bar 1, hence tempoChanges=3 below.
    timeline.tempoChanges = {{1, 1.0, 120.0, 120.0}, {9, 1.0, 90.0, 90.0}, {17, 1.0, 100.0, 100.0}};
    timeline.timeSigChanges = {{1, 4, 4}};
    EXPECT_EQ (midiImportLogLine ("/home/u/Songs/Album Mix 3.mid", timeline),
               "MIDI Album Mix 3.mid | bars=32 | tempoChanges=3 | tsChanges=1");
}
