/*
 * Checks receipts that record a file's path, size and SHA-256, and their later verification
 * against the file. makeArtifactReceipt and hashArtifact fill a receipt, the latter under a byte
 * budget, and verifyArtifactReceipt hashes the file again and compares. FileSnapshotInput, tested
 * last, reads no further than the size seen at opening. The tests share one temporary folder but
 * use separate file names. Most failures are checked for their error fields and for leaving the
 * receipt as it was.
 */
#include "processor/automation/ArtifactReceipt.h"
#include "processor/automation/FileSnapshotInput.h"

#include "processor/automation/Sha256Sum.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quillbeat;
using namespace quillbeat::testing;
using namespace quillbeat::AutomationArtifacts;

namespace
{
constexpr std::int64_t kNoBudget = std::numeric_limits<std::int64_t>::max ();
// An arbitrary marker that freshError plants and expectArtifactError looks for, so that a failure
// which overwrites the document revision shows up.
constexpr std::int64_t kUntouchedRevision = 77;

// The folder outlives a run, so the returned file may already exist. Tests that need the name free
// delete it first.
juce::File scratch (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("receipts");
    folder.createDirectory ();
    return folder.getChildFile (name);
}

// The same size and seed give the same bytes, so a test can rebuild a file's content for
// comparison instead of keeping it.
juce::MemoryBlock noise (size_t bytes, int seed)
{
    juce::MemoryBlock block (bytes);
    juce::Random random (seed);
    random.fillBitsRandomly (block.getData (), block.getSize ());
    return block;
}

juce::File writeNoise (const juce::String& name, size_t bytes, int seed = 1)
{
    auto file = scratch (name);
    // The temporary block lives until the end of this full expression, long enough for the write.
    // EXPECT is used because ASSERT cannot appear in a function that returns a value.
    EXPECT_TRUE (file.replaceWithData (noise (bytes, seed).getData (), bytes));
    return file;
}

void append (const juce::File& file, const char* text)
{
    // A juce::FileOutputStream on an existing file starts at its end, so this adds to the content.
    // The stream is flushed when it is destroyed, so the bytes are in the file when the function
    // returns.
    juce::FileOutputStream out (file);
    out.write (text, std::strlen (text));
}

// Calls made by one hash of a file of at most 64 KiB: 1 before opening, 2 the single read, 3 after hashing.
std::function<bool ()> onCall (int call, std::function<void ()> action, bool cancel = false)
{
    // std::function copies its target, so the count is held through a shared pointer and copies of
    // the predicate go on counting together.
    auto calls = std::make_shared<std::atomic<int>> (0);
    return [=]
    {
        // The count rises before the comparison, so the first call is number 1. The action runs on
        // the chosen call alone, and the others return false.
        if (++*calls != call)
            return false;
        action ();
        return cancel;
    };
}

ErrorInfo freshError ()
{
    ErrorInfo error;
    error.observedDocumentRevision = kUntouchedRevision;
    return error;
}

void expectArtifactError (const ErrorInfo& error, const char* code, const juce::String& path, const char* message)
{
    EXPECT_EQ (error.code, code);
    EXPECT_EQ (error.path, path);
    EXPECT_EQ (error.message, message);
    EXPECT_FALSE (error.retryable);
    EXPECT_EQ (error.observedDocumentRevision, kUntouchedRevision);
}

ArtifactReceipt untouchedReceipt ()
{
    // Recognisable values: a failed call that clears or partly fills the receipt makes
    // expectUntouched fail.
    return {"artifact-1", "/before", "before", 3};
}

void expectUntouched (const ArtifactReceipt& receipt)
{
    EXPECT_EQ (receipt.path, "/before");
    EXPECT_EQ (receipt.sha256, "before");
    EXPECT_EQ (receipt.bytes, 3);
}
} // namespace

TEST (ArtifactReceipts, HashEqualsSha256sumAcrossReadBoundaries)
{
    // The sizes lie on and beside the 64-byte block of SHA-256 and the 65536-byte read. 65537
    // needs a second read for one byte, and 3 * 65536 + 17 ends with a short read of 17 bytes
    // after three full ones.
    const size_t sizes[] = {1, 63, 64, 65535, 65536, 65537, 3 * 65536 + 17, 5 * 1024 * 1024 + 3};
    for (const auto size : sizes)
    {
        const auto file = writeNoise ("sized.wav", size, static_cast<int> (size));
        ArtifactReceipt receipt;
        // The identifier belongs to the caller and must survive while path, digest and size are
        // filled in.
        receipt.artifactId = "kept";
        auto error = freshError ();
        ASSERT_TRUE (makeArtifactReceipt (file.getFullPathName (), receipt, error, {})) << size << error.message;
        EXPECT_EQ (receipt.sha256, sha256sumOf (file)) << size;
        EXPECT_EQ (receipt.bytes, static_cast<std::int64_t> (size));
        EXPECT_EQ (receipt.path, file.getFullPathName ());
        EXPECT_EQ (receipt.artifactId, "kept");
        EXPECT_TRUE (isLowercaseHexSha256 (receipt.sha256));
        EXPECT_TRUE (verifyArtifactReceipt (receipt, error, {})) << size << error.message;
    }
}

TEST (ArtifactReceipts, ByteBudgetIsInclusiveAndEmptyFilesGetNoReceipt)
{
    const auto file = writeNoise ("budget.wav", 1000);
    const auto path = file.getFullPathName ();
    ArtifactReceipt receipt;
    auto error = freshError ();
    // A budget of 1000 accepts a file of exactly 1000 bytes; the 999 below refuses the same file.
    EXPECT_TRUE (hashArtifact (path, receipt, error, 1000, {}));
    EXPECT_EQ (receipt.bytes, 1000);

    for (const auto& [name, target, budget] :
         {std::tuple{"one byte over", file, std::int64_t (999)},
          std::tuple{"empty", writeUtf8File (scratch ("empty.wav"), {}), kNoBudget}})
    {
        auto refused = untouchedReceipt ();
        error = freshError ();
        EXPECT_FALSE (hashArtifact (target.getFullPathName (), refused, error, budget, {})) << name;
        expectArtifactError (error, "artifact_changed", target.getFullPathName (),
                             "Artifact is empty or exceeds its recorded byte budget");
        expectUntouched (refused);
    }
}

TEST (ArtifactReceipts, OnlyRegularFilesAtThePathItselfOpen)
{
    const auto target = writeNoise ("target.wav", 4096);
    const auto link = scratch ("link.wav");
    // symlink and mkfifo fail when the name exists, so what an earlier run left behind is removed
    // first.
    link.deleteFile ();
    ASSERT_EQ (::symlink (target.getFullPathName ().toRawUTF8 (), link.getFullPathName ().toRawUTF8 ()), 0);
    const auto fifo = scratch ("fifo.wav");
    fifo.deleteFile ();
    ASSERT_EQ (::mkfifo (fifo.getFullPathName ().toRawUTF8 (), 0600), 0);
    const auto folder = scratch ("folder.wav");
    folder.createDirectory ();

    // A missing file, a missing folder and a file used as a folder all count as missing, but a
    // name of over 300 characters is an input or output error. The link is refused although its
    // target is valid. The FIFO has no writer, so an ordinary blocking open for reading would hang
    // the test there.
    const struct
    {
        const char* name;
        juce::String path;
        const char* code;
        const char* message;
    } cases[] = {
        {"missing file", scratch ("missing.wav").getFullPathName (), "artifact_missing",
         "Cannot open the file snapshot"},
        {"missing folder", scratch ("no-folder").getChildFile ("cue.wav").getFullPathName (), "artifact_missing",
         "Cannot open the file snapshot"},
        {"a file as folder", target.getFullPathName () + "/cue.wav", "artifact_missing",
         "Cannot open the file snapshot"},
        {"name too long", scratch (juce::String::repeatedString ("n", 300)).getFullPathName (), "io_error",
         "Cannot open the file snapshot"},
        {"symbolic link to a valid file", link.getFullPathName (), "artifact_changed",
         "Artifact is not a regular file with a bounded size"},
        {"folder", folder.getFullPathName (), "artifact_changed", "Artifact is not a regular file with a bounded size"},
        {"FIFO, without blocking", fifo.getFullPathName (), "artifact_changed",
         "Artifact is not a regular file with a bounded size"},
    };
    for (const auto& c : cases)
    {
        auto receipt = untouchedReceipt ();
        auto error = freshError ();
        EXPECT_FALSE (makeArtifactReceipt (c.path, receipt, error, {})) << c.name;
        expectArtifactError (error, c.code, c.path, c.message);
        expectUntouched (receipt);
    }
}

TEST (ArtifactReceipts, AFileChangedWhileHashedGetsNoReceipt)
{
    const auto file = scratch ("changing.wav");
    const auto path = file.getFullPathName ();
    // 20000 bytes fit in a single read, which keeps the call numbers given for onCall valid: 2
    // falls at the read and 3 after hashing.
    const auto original = noise (20000, 5);

    // The predicates return false, so a refusal comes from the changed file and not from
    // cancelling. In the two cases on call 3 all bytes are already hashed and the new content is
    // identical, so only the identity of the file at the path can reveal the swap.
    const struct
    {
        const char* name;
        std::function<bool ()> shouldCancel;
    } cases[] = {
        {"appended during the read", onCall (2, [file] { append (file, "more"); })},
        {"truncated during the read", onCall (2, [file] { ::truncate (file.getFullPathName ().toRawUTF8 (), 10); })},
        {"deleted and recreated before the re-open", onCall (3,
                                                             [file, original]
                                                             {
                                                                 file.deleteFile ();
                                                                 file.replaceWithData (original.getData (),
                                                                                       original.getSize ());
                                                             })},
        {"replaced by a link to a copy", onCall (3,
                                                 [file, original]
                                                 {
                                                     const auto copy = scratch ("copy.wav");
                                                     copy.replaceWithData (original.getData (), original.getSize ());
                                                     file.deleteFile ();
                                                     ::symlink (copy.getFullPathName ().toRawUTF8 (),
                                                                file.getFullPathName ().toRawUTF8 ());
                                                 })},
    };
    for (const auto& c : cases)
    {
        // Each case alters the file, and the last one leaves a link under this name. Deleting it
        // first gives every case, and the next run, a new regular file.
        file.deleteFile ();
        ASSERT_TRUE (file.replaceWithData (original.getData (), original.getSize ()));
        auto receipt = untouchedReceipt ();
        auto error = freshError ();
        EXPECT_FALSE (makeArtifactReceipt (path, receipt, error, c.shouldCancel)) << c.name;
        expectArtifactError (error, "artifact_changed", path, "Artifact changed or could not be fully read");
        expectUntouched (receipt);
    }
}

TEST (ArtifactReceipts, CancelPredicateIsHonouredAtEachPoint)
{
    const auto file = writeNoise ("cancel.wav", 30000);
    int calls = 0;
    // The returned predicate refers to the shared counter and does not own it, so calls has to be
    // set back to 0 before each use.
    const auto cancelOnCall = [&calls] (int call) { return [&calls, call] { return ++calls == call; }; };

    for (int call = 1; call <= 3; ++call)
    {
        calls = 0;
        auto receipt = untouchedReceipt ();
        auto error = freshError ();
        EXPECT_FALSE (makeArtifactReceipt (file.getFullPathName (), receipt, error, cancelOnCall (call))) << call;
        expectArtifactError (error, "cancelled", file.getFullPathName (), "Artifact verification was cancelled");
        expectUntouched (receipt);
    }
    calls = 0;
    ArtifactReceipt receipt;
    auto error = freshError ();
    // Cancelling on a fourth call never happens, and the count of 3 proves that 30000 bytes lead
    // to exactly three questions.
    EXPECT_TRUE (makeArtifactReceipt (file.getFullPathName (), receipt, error, cancelOnCall (4)));
    EXPECT_EQ (calls, 3);

    // Cancelled before opening: a missing file is never looked at.
    error = freshError ();
    // The code is "cancelled" and not "artifact_missing", so the predicate is asked before the
    // path is opened.
    EXPECT_FALSE (makeArtifactReceipt (scratch ("absent.wav").getFullPathName (), receipt, error, [] { return true; }));
    EXPECT_EQ (error.code, "cancelled");
}

TEST (ArtifactReceipts, VerificationFollowsContentNotAttributes)
{
    const auto file = writeNoise ("verify.wav", 70000, 9);
    const auto path = file.getFullPathName ();
    ArtifactReceipt receipt;
    auto error = freshError ();
    ASSERT_TRUE (makeArtifactReceipt (path, receipt, error, {}));
    const auto content = noise (70000, 9);

    // The cases run in order on one file against one receipt, and each starts from what the
    // previous one left. Write permission, for example, is restored before the content is
    // replaced.
    const struct
    {
        const char* name;
        std::function<void ()> change;
        const char* code; // empty: still verifies
        const char* message;
    } cases[] = {
        {"read-only", [&] { ::chmod (path.toRawUTF8 (), 0444); }, "", ""},
        {"writable again", [&] { ::chmod (path.toRawUTF8 (), 0644); }, "", ""},
        {"recreated with the same bytes", [&] { file.replaceWithData (content.getData (), content.getSize ()); }, "",
         ""},
        {"one byte changed",
         [&]
         {
             auto changed = content;
             // Flipping one bit always alters the byte while the size stays 70000, so only the
             // digest can reveal it.
             static_cast<char*> (changed.getData ())[500] ^= 1;
             file.replaceWithData (changed.getData (), changed.getSize ());
         },
         "artifact_changed", "Artifact no longer matches its recorded SHA-256 and size"},
        {"shrunk", [&] { file.replaceWithData (content.getData (), content.getSize () - 1); }, "artifact_changed",
         "Artifact no longer matches its recorded SHA-256 and size"},
        {"grew",
         [&]
         {
             // The recorded size serves as the budget: 70001 bytes exceed 70000 and give the
             // budget message, while the shrunk file with 69999 stays within it and fails the
             // comparison instead.
             file.replaceWithData (content.getData (), content.getSize ());
             append (file, "x");
         },
         "artifact_changed", "Artifact is empty or exceeds its recorded byte budget"},
        {"deleted", [&] { file.deleteFile (); }, "artifact_missing", "Cannot open the file snapshot"},
    };
    for (const auto& c : cases)
    {
        c.change ();
        error = freshError ();
        const bool verified = verifyArtifactReceipt (receipt, error, {});
        // An empty code string marks a case that is expected to verify.
        EXPECT_EQ (verified, *c.code == 0) << c.name;
        if (!verified)
            expectArtifactError (error, c.code, path, c.message);
    }
}

TEST (ArtifactReceipts, MalformedReceiptsAreRefusedWithoutOpeningTheFile)
{
    const auto file = writeNoise ("well-formed.wav", 100);
    ArtifactReceipt good;
    auto error = freshError ();
    ASSERT_TRUE (makeArtifactReceipt (file.getFullPathName (), good, error, {}));

    // Copies the valid receipt and alters the copy, so each case differs from a good receipt in
    // one field only.
    const auto with = [&good] (std::function<void (ArtifactReceipt&)> change)
    {
        auto receipt = good;
        change (receipt);
        return receipt;
    };
    const struct
    {
        const char* name;
        ArtifactReceipt receipt;
    } cases[] = {
        {"upper-case hex", with ([] (ArtifactReceipt& r) { r.sha256 = r.sha256.toUpperCase (); })},
        {"63 digits", with ([] (ArtifactReceipt& r) { r.sha256 = r.sha256.dropLastCharacters (1); })},
        {"65 digits", with ([] (ArtifactReceipt& r) { r.sha256 += "0"; })},
        {"not hex", with ([] (ArtifactReceipt& r) { r.sha256 = juce::String::repeatedString ("g", 64); })},
        {"relative path", with ([] (ArtifactReceipt& r) { r.path = "receipts/well-formed.wav"; })},
        {"home-relative path", with ([] (ArtifactReceipt& r) { r.path = "~/well-formed.wav"; })},
        {"empty path", with ([] (ArtifactReceipt& r) { r.path = {}; })},
        {"no bytes", with ([] (ArtifactReceipt& r) { r.bytes = 0; })},
        {"negative bytes", with ([] (ArtifactReceipt& r) { r.bytes = -100; })},
    };
    for (const auto& c : cases)
    {
        bool asked = false;
        error = freshError ();
        // The predicate records that it was called and, through the comma operator, returns false.
        // Hashing asks it before opening the file, so asked staying false shows that the receipt
        // was refused before that point.
        EXPECT_FALSE (verifyArtifactReceipt (c.receipt, error, [&asked] { return asked = true, false; })) << c.name;
        expectArtifactError (error, "artifact_changed", c.receipt.path, "Artifact receipt is invalid");
        EXPECT_FALSE (asked) << c.name;
    }

    // One accented letter and 63 digits make 64 characters, so the length is right and the letter
    // itself must cause the refusal.
    EXPECT_FALSE (isLowercaseHexSha256 (juce::String::fromUTF8 ("é") + good.sha256.dropLastCharacters (1)));
    EXPECT_TRUE (isLowercaseHexSha256 (good.sha256));
}

TEST (ArtifactReceipts, ThreadsHashOneFileAtOnce)
{
    const auto file = writeNoise ("shared.wav", 1024 * 1024 + 5, 11);
    const auto expected = sha256sumOf (file);
    constexpr int kThreads = 4;
    // The vector has its full size before the threads start, and each thread writes only its own
    // element, so no lock is needed. The results are read after all threads are joined.
    std::vector<juce::String> digests (kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back (
            [&, t]
            {
                ArtifactReceipt receipt;
                ErrorInfo error;
                if (makeArtifactReceipt (file.getFullPathName (), receipt, error, [] { return false; }))
                    digests[static_cast<size_t> (t)] = receipt.sha256;
            });
    for (auto& thread : threads)
        thread.join ();
    for (const auto& digest : digests)
        EXPECT_EQ (digest, expected);
}

TEST (FileSnapshotInput, NeverReadsPastTheSizeSeenAtOpening)
{
    // 200 KiB is 204800 bytes: three reads of 65536 and a last one of 8192, which gives the four
    // polls counted below.
    const auto file = writeNoise ("snapshot.wav", 200 * 1024);
    int polls = 0;
    auto error = freshError ();
    FileSnapshotInput snapshot (file.getFullPathName (), error, [&polls] { return ++polls, false; });
    ASSERT_TRUE (snapshot.isOpen ());
    EXPECT_TRUE (snapshot.identityStillMatches (error));

    append (file, "grown after opening");
    juce::MemoryBlock read;
    // Larger than 64 KiB on purpose, so that the limit on a single read comes from the snapshot
    // and not from the buffer.
    char buffer[100000];
    for (int got; (got = snapshot.read (buffer, sizeof (buffer))) > 0;)
    {
        EXPECT_LE (got, 65536);
        read.append (buffer, static_cast<size_t> (got));
    }
    EXPECT_EQ (read.getSize (), 200u * 1024);
    EXPECT_EQ (read, noise (200 * 1024, 1));
    EXPECT_EQ (polls, 4); // one per read of at most 64 KiB
    EXPECT_TRUE (snapshot.isExhausted ());
    EXPECT_EQ (snapshot.getTotalLength (), 200 * 1024);
    // The bytes read are still those present at opening, but the file has grown since. Reading to
    // the end is therefore no proof that the file is unchanged, and this question has to be asked
    // again afterwards.
    EXPECT_FALSE (snapshot.identityStillMatches (error));

    EXPECT_FALSE (snapshot.setPosition (-1));
    EXPECT_FALSE (snapshot.setPosition (200 * 1024 + 1));
    // The position 204790 leaves 10 bytes up to the size seen at opening, so the read stops there
    // although the file now holds more.
    EXPECT_TRUE (snapshot.setPosition (200 * 1024 - 10));
    EXPECT_EQ (snapshot.read (buffer, sizeof (buffer)), 10);
}
