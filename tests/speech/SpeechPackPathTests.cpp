/*
 * Checks where the pack is looked for and how its file is read from disk. The reading tests use
 * real files, links and pipes in temporary folders and compare the full error text, so a refusal
 * for the wrong reason also fails. The callback passed to the read serves two ends: counting
 * pieces, and altering the file while the read is under way.
 */
#include "speech/SpeechPackPath.h"

#include "speech/SpeechPackFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillbeat
{
namespace
{
using namespace quillbeat::testing;

const juce::String kNotRegular = "Speech pack must be a readable regular file, not a link or device.";
const juce::String kSize = "Speech pack file size is outside the supported limit.";
const juce::String kShort = "Speech pack could not be read completely.";
const juce::String kChanged = "Speech pack changed while reading.";

Bytes patterned (std::size_t size)
{
    Bytes bytes (size);
    // The cast keeps the low eight bits, so index 37 gives 259 and is stored as 3.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t> (i * 7);
    return bytes;
}

TEST (SpeechPackPath, IsResourcesBesideTheProgramFolder)
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    EXPECT_EQ (currentModuleFile (), program);
    // For a program at App/MacOS/name this expects App/Resources/speech.pak, whatever the working
    // directory is.
    EXPECT_EQ (speechPackPath (),
               program.getParentDirectory ().getSiblingFile ("Resources").getChildFile ("speech.pak"));
}

TEST (SpeechPackPath, ReadsWholeFilesInPieces)
{
    for (const auto size : {std::size_t (8), std::size_t (65536), std::size_t (65537), std::size_t (200000)})
    {
        const auto bytes = patterned (size);
        int pieces = 0;
        // Starting from a leftover text shows that a successful read clears the error.
        juce::String error = "stale";
        const auto read = readSpeechPackFile (writeTempFile (bytes), error, [&] { ++pieces; });
        ASSERT_TRUE (read.has_value ()) << size;
        EXPECT_EQ (*read, bytes);
        EXPECT_EQ (error, "");
        // Rounds up to pieces of 65536 bytes: 8 and 65536 give 1, 65537 gives 2 and 200000 gives
        // 4.
        EXPECT_EQ (pieces, static_cast<int> ((size + 65535) / 65536));
    }
}

TEST (SpeechPackPath, RefusesWhatIsNotAPlainFileOfTheRightSize)
{
    const auto folder = freshTempFolder ();
    const auto target = writeTempFile (patterned (100));
    const auto link = folder.getChildFile ("link.pak");
    // The link leads to a file that is itself accepted at the end of this test, so its refusal can
    // come only from being a link.
    ASSERT_EQ (::symlink (target.getFullPathName ().toRawUTF8 (), link.getFullPathName ().toRawUTF8 ()), 0);
    const auto fifo = folder.getChildFile ("fifo.pak");
    // An ordinary blocking open of a pipe with no writer would wait for one, so this case also
    // hangs if the pipe is opened that way.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName ().toRawUTF8 (), 0600), 0);
    const auto empty = folder.getChildFile ("empty.pak");
    ASSERT_TRUE (empty.create ());
    const auto huge = folder.getChildFile ("huge.pak");
    ASSERT_TRUE (huge.create ());
    // Extending by truncate sets the size one byte over the limit without writing that much data.
    ASSERT_EQ (::truncate (huge.getFullPathName ().toRawUTF8 (), kSpeechPackMaxFileBytes + 1), 0);

    // The 7-byte file is one byte below the smallest size read successfully in the test above, and
    // the missing files cover both an absent name and an absent folder.
    const std::vector<std::pair<juce::File, juce::String>> cases{
        {link, kNotRegular},
        {folder, kNotRegular},
        {fifo, kNotRegular},
        {juce::File ("/dev/zero"), kNotRegular},
        {folder.getChildFile ("missing.pak"), "Speech pack file does not exist."},
        {folder.getChildFile ("absent/speech.pak"), "Speech pack file does not exist."},
        {writeTempFile (patterned (7)), kSize},
        {empty, kSize},
        {huge, kSize},
    };
    for (const auto& [file, message] : cases)
    {
        juce::String error;
        EXPECT_FALSE (readSpeechPackFile (file, error).has_value ()) << file.getFullPathName ();
        EXPECT_EQ (error, message) << file.getFullPathName ();
    }

    juce::String error;
    EXPECT_TRUE (readSpeechPackFile (target, error).has_value ());
}

TEST (SpeechPackPath, NoticesAFileThatChangesWhileItIsRead)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> change;
        juce::String expected;
    };
    // The file is 140000 bytes long, so it takes three pieces. Cutting it to 70000 leaves the
    // first piece of 65536 whole but only 4464 bytes for the second, which is why this is reported
    // as short and not as changed. Setting the time alters neither size nor content, so that alone
    // must be noticed.
    const std::vector<Case> cases{
        {"grows", [] (const juce::File& f) { f.appendData ("x", 1); }, kChanged},
        {"is rewritten in place",
         [] (const juce::File& f) { f.setLastModificationTime (juce::Time (2001, 1, 1, 0, 0)); }, kChanged},
        {"shrinks", [] (const juce::File& f) { ::truncate (f.getFullPathName ().toRawUTF8 (), 70000); }, kShort},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeTempFile (patterned (140000));
        bool changed = false;
        juce::String error;
        const auto read = readSpeechPackFile (file, error,
                                              [&]
                                              {
                                                  // exchange returns the old flag while setting it, so
                                                  // the change is made at the first piece and not
                                                  // repeated at later ones.
                                                  if (!std::exchange (changed, true))
                                                      c.change (file);
                                              });
        EXPECT_FALSE (read.has_value ());
        EXPECT_EQ (error, c.expected);
    }
}
} // namespace
} // namespace quillbeat
