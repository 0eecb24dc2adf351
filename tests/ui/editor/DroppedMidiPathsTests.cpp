// The paths a file drag hands over: which name a local MIDI file, and which one a drop imports.
#include "ui/editor/DroppedMidiPaths.h"

#include "support/ScratchFolders.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

// Follows dropped text on its way to a MIDI file: normaliseDroppedPath turns it into an absolute
// local path or an empty string, the extension checks look at the name alone, and
// firstMidiFilePath also wants a file that exists. The first two tests are plain tables of strings
// and need nothing on disk. The last one builds real files and a folder in a scratch directory,
// because the choice depends on them.
TEST (DroppedMidiPaths, NormalisedToALocalAbsolutePathOrNothing)
{
    // An empty path marks a refusal. A plus is kept because reading it as a space belongs to form
    // data, not to file paths; a space arrives as %20.
    const struct
    {
        const char* name;
        const char* text;
        const char* path;
    } cases[] = {
        {"plain", "/songs/a.mid", "/songs/a.mid"},
        {"white space around", "  /songs/a.mid\r\n", "/songs/a.mid"},
        {"double quotes", "\"/songs/my song.mid\"", "/songs/my song.mid"},
        {"single quotes", "'/songs/a.mid'", "/songs/a.mid"},
        {"an opening quote alone", "\"/songs/a.mid", "/songs/a.mid"},
        {"file URL, percent-decoded", "file:///songs/my%20song.mid", "/songs/my song.mid"},
        {"file URL in capitals", "FILE:///songs/a.mid", "/songs/a.mid"},
        {"localhost", "file://localhost/songs/a.mid", "/songs/a.mid"},
        {"quoted file URL", "\"file:///songs/a.mid\"", "/songs/a.mid"},
        {"UTF-8 escapes", "file:///songs/%E6%AD%8C.mid", "/songs/\xe6\xad\x8c.mid"},
        {"a plus stays a plus", "file:///songs/a+b.mid", "/songs/a+b.mid"},
        {"another host", "file://studio/songs/a.mid", ""},
        {"what X11 leaves of another host's URL", "studio/songs/a.mid", ""},
        {"relative", "songs/a.mid", ""},
        {"home shorthand", "~/a.mid", ""},
        {"one slash", "file:/songs/a.mid", ""},
        {"a web URL", "http://example.com/a.mid", ""},
        {"a broken escape", "file:///songs/a%2.mid", ""},
        {"an escaped NUL", "file:///songs/a%00.mid", ""},
        {"escapes that are no UTF-8", "file:///songs/%FF.mid", ""},
        {"empty", "", ""},
        {"quotes only", "\"\"", ""},
    };
    // Both sides are read as UTF-8 explicitly, since a juce::String made straight from a char
    // pointer expects ASCII and the row with the bytes e6 ad 8c would not survive it.
    for (const auto& c : cases)
        EXPECT_EQ (normaliseDroppedPath (juce::String::fromUTF8 (c.text)), juce::String::fromUTF8 (c.path)) << c.name;
}

TEST (DroppedMidiPaths, MidiExtensionInAnyCase)
{
    // What counts is the text after the last dot of the last path component: "/songs/a.midi.txt"
    // ends in .txt, and in "/songs.mid/a" the dot belongs to the folder. A name that is nothing
    // but ".mid" still passes.
    const struct
    {
        const char* path;
        bool midi;
    } cases[] = {
        {"/songs/a.mid", true},      {"/songs/SONG.MID", true},
        {"/songs/a.Midi", true},     {"/songs/a.midi.txt", false},
        {"/songs/a.mid.bak", false}, {"/songs/amid", false},
        {"/songs.mid/a", false},     {"/songs/a.smf", false},
        {"/songs/.mid", true},       {"", false},
        {"/songs/a.mi", false},      {"/songs/a.", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (hasMidiExtension (c.path), c.midi) << c.path;

    EXPECT_TRUE (containsMidiFile ({"/songs/notes.txt", "\"/songs/SONG.MID\""})) << "the file need not exist";
    // Two of these do end in .mid, so the refusal comes from the path: one is relative, the other
    // names another host.
    EXPECT_FALSE (containsMidiFile ({"/songs/notes.txt", "studio/songs/a.mid", "file://studio/a.mid"}))
        << "no usable path";
    EXPECT_FALSE (containsMidiFile ({}));
}

TEST (DroppedMidiPaths, TheFirstExistingMidiFileWins)
{
    const auto folder = freshScratchFolder ("dropped-paths");
    const auto write = [&] (const juce::String& name)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText ("MThd"));
        return file.getFullPathName ();
    };
    // A real directory with a matching extension: a test for mere existence would let it through.
    const auto folderNamedMid = folder.getChildFile ("album.mid");
    ASSERT_TRUE (folderNamedMid.createDirectory ());
    const auto text = write ("notes.txt");
    const auto first = write ("first song.MID");
    const auto second = write ("second.midi");
    const auto missing = folder.getChildFile ("gone.mid").getFullPathName ();
    const auto url = "file://" + juce::URL::addEscapeChars (first, false).replace ("%2F", "/");

    // The first row lists second before first, so the order of the list decides, not the names. In
    // the last row the file does exist, which leaves the host as the only reason to refuse it.
    const struct
    {
        const char* name;
        juce::StringArray paths;
        juce::String chosen;
    } cases[] = {
        {"a folder named .mid, a missing file and a text file are passed over",
         {folderNamedMid.getFullPathName (), missing, text, second, first},
         second},
        {"order decides", {first, second}, first},
        {"quoted", {"\"" + second + "\""}, second},
        {"a file URL gives its path", {url}, first},
        {"nothing usable", {folderNamedMid.getFullPathName (), missing, text}, {}},
        {"another host's URL of an existing file", {"file://studio" + first}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (firstMidiFilePath (c.paths), c.chosen) << c.name;
}
