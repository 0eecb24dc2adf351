/*
 * Checks two parts of the standalone automation bridge: verifying a finished render's file before
 * its answer goes out, and handing a client's request to the message thread. The render tests
 * record a receipt for a real WAV file, alter the file or the bridge state, then compare what
 * verifyRenderArtifact returns with the answer passed in. The waiting tests call
 * dispatchOnMessageThread from a second thread while the test thread plays the message thread, and
 * choose when, if at all, messages run. DocumentOnlyOwner counts document reads, which shows
 * whether a request was really served.
 */
#include "processor/automation/StandaloneAutomationBridge.h"

#include "processor/automation/AutomationEnvelope.h"
#include "processor/automation/DocumentOnlyOwner.h"
#include "processor/automation/JsonObject.h"

#include "common/JsonWriter.h"
#include "common/MessageLoop.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <thread>

using namespace quillbeat;
using namespace quillbeat::Automation;
using namespace quillbeat::AutomationArtifacts;
using namespace quillbeat::testing;

namespace
{
using Clock = std::chrono::steady_clock;

// A second of a 440 Hz tone as a mono 16-bit cue track.
juce::File writeCueTrack (const juce::String& name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    // An output stream on an existing file appends to it, so a leftover from an earlier run has to
    // go first.
    file.deleteFile ();
    juce::AudioBuffer<float> tone (1, 48000);
    for (int i = 0; i < tone.getNumSamples (); ++i)
        tone.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 440.0f * i / 48000.0f));
    juce::WavAudioFormat wav;
    // The writer takes over the released stream. Its destructor completes the WAV header, so the
    // file is whole only once this function has returned.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream ().release (), 48000.0, 1, 16, {}, 0));
    EXPECT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples ());
    return file;
}

// Carries no instanceId. The requestId has to stay the one spelled out in expectedError, which the
// error answers repeat.
juce::var request (const juce::String& operation)
{
    return makeJsonObject ({{"schemaVersion", 1}, {"operation", operation}, {"requestId", "status-1"}});
}

// The same size, one sample bit changed.
void flipLastSampleByte (const juce::File& file)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto last = bytes.getSize () - 1;
    // The size stays as recorded, so the hash alone can reveal the change. A failed ASSERT here
    // leaves just this helper, and the calling test goes on.
    bytes[last] = static_cast<char> (bytes[last] ^ 0x01);
    ASSERT_TRUE (file.replaceWithData (bytes.getData (), bytes.getSize ()));
}

class RenderArtifactCheckTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        ErrorInfo error;
        ASSERT_TRUE (makeArtifactReceipt (wav.getFullPathName (), receipt, error, [] { return false; }));
    }

    // Repeats the receipt taken in SetUp rather than looking at the file again, so after a test
    // alters the WAV the answer still claims the old hash and size.
    juce::var answer (const juce::String& status) const
    {
        const auto artifact = makeJsonObject ({{"path", receipt.path},
                                               {"sha256", receipt.sha256},
                                               {"bytes", static_cast<juce::int64> (receipt.bytes)},
                                               {"verified", true}});
        return okEnvelope (makeJsonObject ({{"jobId", "gui-job-1"}, {"status", status}, {"artifact", artifact}}));
    }

    // The default deadline is worked out anew at each call, 20 seconds from that moment.
    juce::var check (const juce::String& operation, const juce::var& response,
                     Clock::time_point deadline = Clock::now () + std::chrono::seconds (20)) const
    {
        return verifyRenderArtifact (state, request (operation), response, deadline);
    }

    // Builds the whole error line for a text comparison, so key order and spacing count. The path
    // goes in unescaped and must hold no character that JSON would escape, such as a quote or
    // backslash.
    juce::String expectedError (const char* code, const juce::String& path, const char* message,
                                bool retryable = false) const
    {
        return juce::String (R"({"ok": false, "error": {"code": ")") + code + R"(", "path": ")" + path +
               R"(", "message": ")" + message + R"(", "retryable": )" + (retryable ? "true" : "false") +
               R"(, "observedDocumentRevision": 0}, "schemaVersion": 1, "requestId": "status-1", "instanceId": ")" +
               state.instanceId + "\"}";
    }

    // Declared before state, which is built from it, so it exists first and is destroyed last.
    DocumentOnlyOwner owner;
    AutomationBridgeState state{owner, std::chrono::milliseconds (20000)};
    juce::File wav = writeCueTrack ("cue-track.wav");
    ArtifactReceipt receipt;
};
} // namespace

TEST_F (RenderArtifactCheckTest, AnUntouchedArtifactLeavesTheAnswerAsItIs)
{
    for (const auto* operation : {"render.status", "render.result"})
    {
        SCOPED_TRACE (operation);
        const auto response = answer ("succeeded");
        // Compares object pointers, not contents: an intact artifact must give back the very same
        // object, and an equal copy would fail.
        EXPECT_EQ (check (operation, response).getDynamicObject (), response.getDynamicObject ());
    }
}

TEST_F (RenderArtifactCheckTest, AChangedArtifactReplacesTheAnswerWithTheReceiptError)
{
    flipLastSampleByte (wav);
    const auto path = wav.getFullPathName ();
    for (const auto* operation : {"render.status", "render.result"})
    {
        SCOPED_TRACE (operation);
        EXPECT_EQ (
            toSingleLineJson (check (operation, answer ("succeeded"))),
            expectedError ("artifact_changed", path, "Artifact no longer matches its recorded SHA-256 and size"));
    }

    // A file that is gone has its own code, artifact_missing, distinct from artifact_changed for
    // one whose bytes differ.
    wav.deleteFile ();
    const auto missing = check ("render.result", answer ("succeeded"))["error"];
    EXPECT_EQ (missing["code"], juce::var ("artifact_missing"));
    EXPECT_EQ (missing["path"], juce::var (path));
}

TEST_F (RenderArtifactCheckTest, OnlySucceededRenderAnswersAreChecked)
{
    // With the file already altered, a check that did run would replace the answer. Getting the
    // same object back therefore shows that the check was skipped.
    flipLastSampleByte (wav);
    const struct
    {
        const char* operation;
        juce::var response;
    } cases[] = {
        {"render.status", answer ("running")},
        {"render.cancel", answer ("succeeded")},
        {"document.get", answer ("succeeded")},
        {"render.result", errorEnvelope ("busy", "$.params.jobId", "Generation is still running", true)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.operation);
        EXPECT_EQ (check (c.operation, c.response).getDynamicObject (), c.response.getDynamicObject ());
    }
}

TEST_F (RenderArtifactCheckTest, TheDeadlineAndAClosingProgramStopTheCheck)
{
    // A deadline of now has passed by the time it is looked at. The time-out names $.jobId and may
    // be retried, while the cancellation below names the file and may not.
    EXPECT_EQ (
        toSingleLineJson (check ("render.result", answer ("succeeded"), Clock::now ())),
        expectedError ("request_timeout", "$.jobId", "Artifact verification exceeded the request deadline", true));

    // The default deadline is still 20 seconds away here, so the cleared flag is what ends the
    // check.
    state.alive = false;
    EXPECT_EQ (toSingleLineJson (check ("render.result", answer ("succeeded"))),
               expectedError ("cancelled", wav.getFullPathName (), "Artifact verification was cancelled"));
}

namespace
{
juce::var capabilitiesRequest (const AutomationBridgeState& state)
{
    return makeJsonObject (
        {{"schemaVersion", 1}, {"operation", "capabilities"}, {"requestId", "caps"}, {"instanceId", state.instanceId}});
}

// Messages run in the order they were posted: once a later one has run, every earlier one has.
void dispatchEverythingPostedSoFar ()
{
    // The callback shares ownership of the flag. If the wait below gives up and this function
    // returns, a message that runs later still writes to live memory.
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });
    ASSERT_TRUE (dispatchMessagesUntil ([&done] { return done->load (); }));
}
} // namespace

TEST (AutomationBridgeWait, ARequestIsAnsweredOnTheMessageThreadAndStamped)
{
    DocumentOnlyOwner owner;
    auto state = std::make_shared<AutomationBridgeState> (owner, std::chrono::milliseconds (20000));
    std::atomic<bool> answered{false};
    juce::var answer;
    std::thread client (
        [&]
        {
            // Blocks the client thread until the message thread has served the request, so the
            // test thread must keep dispatching below before it joins.
            answer = dispatchOnMessageThread (state, capabilitiesRequest (*state));
            answered = true;
        });
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return answered.load (); }));
    // The answer is a plain variable written by the client thread; joining makes it complete and
    // visible before it is read.
    client.join ();
    EXPECT_EQ (answer["ok"], juce::var (true));
    EXPECT_EQ (answer["requestId"], juce::var ("caps"));
    EXPECT_EQ (answer["instanceId"], juce::var (state->instanceId));
    EXPECT_EQ (owner.documentReads, 1);
}

TEST (AutomationBridgeWait, AnUnservedRequestIsGivenUpAndItsLateMessageDoesNothing)
{
    DocumentOnlyOwner owner;
    auto state = std::make_shared<AutomationBridgeState> (owner, std::chrono::milliseconds (50));
    juce::var answer;
    // This thread, the message thread, serves nothing until the waiter has given up.
    std::thread client ([&] { answer = dispatchOnMessageThread (state, capabilitiesRequest (*state)); });
    // Joining without dispatching leaves the request unserved for the full 50 ms, so the client
    // has to give up by itself.
    client.join ();
    // Unlike the errors built by expectedError, this one has no schemaVersion, requestId or
    // instanceId around it.
    EXPECT_EQ (toSingleLineJson (answer),
               R"({"ok": false, "error": {"code": "instance_unavailable", "path": "$.instanceId", )"
               R"("message": "Standalone closed or did not service the request", "retryable": false, )"
               R"("observedDocumentRevision": 0}})");

    // Lets the abandoned message run now. The count of zero reads shows that it no longer touches
    // the owner.
    dispatchEverythingPostedSoFar ();
    EXPECT_EQ (owner.documentReads, 0);
}

TEST (AutomationBridgeWait, AClosingBridgeAnswersAtOnceAndPostsNothing)
{
    DocumentOnlyOwner owner;
    auto state = std::make_shared<AutomationBridgeState> (owner, std::chrono::milliseconds (20000));
    // Cleared before the client starts, so the call returns although nobody dispatches messages
    // and the 20-second limit is far off.
    state->alive = false;
    juce::var answer;
    std::thread client ([&] { answer = dispatchOnMessageThread (state, capabilitiesRequest (*state)); });
    client.join ();
    EXPECT_EQ (answer["error"]["message"], juce::var ("Standalone is closing"));
    dispatchEverythingPostedSoFar ();
    EXPECT_EQ (owner.documentReads, 0);
    // The client's lambda captured the pointer by reference and added no owner, so a count of 1
    // means nothing left over from the call still holds the state.
    EXPECT_EQ (state.use_count (), 1);
}

TEST (AutomationBridgeWait, EachBridgeHasItsOwnInstanceId)
{
    DocumentOnlyOwner owner;
    const AutomationBridgeState first (owner, std::chrono::milliseconds (1));
    const AutomationBridgeState second (owner, std::chrono::milliseconds (1));
    for (const auto& id : {first.instanceId, second.instanceId})
    {
        EXPECT_TRUE (id.startsWith ("standalone-"));
        // The prefix "standalone-" has 11 characters and 32 hex digits follow, 43 in all.
        EXPECT_EQ (id.length (), 11 + 32);
        EXPECT_TRUE (id.substring (11).containsOnly ("0123456789abcdef")) << id;
    }
    EXPECT_NE (first.instanceId, second.instanceId);
}
