/*
 * Checks how local paths and MIDI file names are hidden in text that leaves the machine or is
 * shown to the user. Most tests run tables of input and expected text against a fixed set of
 * folders, so they do not depend on the account running them. The last one takes the folders from
 * the system instead.
 */
#include "processor/services/LocalPathRedaction.h"

#include <gtest/gtest.h>

using namespace quillbeat;

namespace
{
// In order: home, documents, settings folder and user name.
const LocalFolders kAl{"/home/al", "/home/al/Documents", "/home/al/.config", "al"};
}

TEST (LocalPathRedaction, FoldersAreReplacedAsWholePathPrefixesOnly)
{
    // A folder matches only from the start of a path to the end of a name, so /home/alice,
    // /home/al.bak and /srv/home/al stay. The more specific folder wins: the feedback folder has
    // its own label, while other settings files fall under home. /Users/al matches by user name
    // alone. Doubled slashes and dot segments are resolved for matching, so /home/bo/../al/x
    // becomes ~/x, but a path without a match keeps its spelling.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/al/Music/take.wav", "~/Music/take.wav"},
        {"/home/al", "~"},
        {"open /home/al/x failed", "open ~/x failed"},
        {"(/home/al/x)", "(~/x)"},
        {"\"/home/al/x\"", "\"~/x\""},
        {"/home/alice/Music/take.wav", "/home/alice/Music/take.wav"},
        {"/home/al.bak/x", "/home/al.bak/x"},
        {"/srv/home/al/x", "/srv/home/al/x"},
        {"/home/al/Documents/Songs/cues.wav", "~/Documents/Songs/cues.wav"},
        {"/home/al/Documents2/x", "~/Documents2/x"},
        {"/home/al/.config/Quillbeat/feedback/quillbeat-feedback-1.txt",
         "[Quillbeat feedback]/quillbeat-feedback-1.txt"},
        {"/home/al/.config/Quillbeat/user-prefs.json", "~/.config/Quillbeat/user-prefs.json"},
        {"/home/al/x and /home/al/y", "~/x and ~/y"},
        {"/Users/al/x", "~/x"},
        {"/root/x", "/root/x"},
        {"no paths here", "no paths here"},
        // Spelled otherwise, read as the system reads them.
        {"file:///home/al/Music/take.wav", "file:~/Music/take.wav"},
        {"//home/al/x", "~/x"},
        {"open /home//al/x", "open ~/x"},
        {"/home/./al/x", "~/x"},
        {"/home/bo/../al/x", "~/x"},
        {"/home/al/./Documents/x", "~/Documents/x"},
        {"/home/bo/../alice/x", "/home/bo/../alice/x"},
        {"//server/share/x", "//server/share/x"},
        // Where the system mounts the user's media.
        {"/media/al/USB STICK/x.wav", "/media/[user]/USB STICK/x.wav"},
        {"/run/media/al/disk/x.wav", "/run/media/[user]/disk/x.wav"},
        {"/media/alice/x", "/media/alice/x"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (redactLocalPaths (text, kAl), expected) << text;
}

TEST (LocalPathRedaction, FoldersOutsideTheHomeAndTheRootUser)
{
    // Documents and settings lie outside home here, so they must be recognised by themselves and
    // not as parts of it.
    const LocalFolders elsewhere{"/home/bo", "/data/bo-docs", "/data/bo-settings", "bo"};
    EXPECT_EQ (redactLocalPaths ("/data/bo-docs/a.wav", elsewhere), "~/Documents/a.wav");
    EXPECT_EQ (redactLocalPaths ("/data/bo-settings/Quillbeat/feedback/r.txt", elsewhere),
               "[Quillbeat feedback]/r.txt");
    EXPECT_EQ (redactLocalPaths ("/data/bo-docs-old/a.wav", elsewhere), "/data/bo-docs-old/a.wav");

    // HOME pointed elsewhere: the account's own folder is still recognised.
    const LocalFolders root{"/tmp/session-home", "/tmp/session-home/Documents", "/tmp/session-home/.config", "root"};
    // The home given is a session folder, so both matches come from the user name root. In the
    // table above, /root/x stays because the user there is al.
    EXPECT_EQ (redactLocalPaths ("/root/song/cues.wav and /home/root/x", root), "~/song/cues.wav and ~/x");
    EXPECT_EQ (redactLocalPaths ("/rootfs/x", root), "/rootfs/x");

    const LocalFolders none{};
    // Empty folders must not count as a prefix of everything; the text stays as it is.
    EXPECT_EQ (redactLocalPaths ("/home/al/x", none), "/home/al/x");
}

TEST (LocalPathRedaction, MidiFileNamesAreReplaced)
{
    // An extension marks a MIDI name in any letter case, also with another one behind it as in
    // a.mid.bak, but not inside a longer word such as midway. Names may contain spaces, while
    // labels, quotes, commas and the folder part are kept. After "[import] MIDI" the name up to
    // the bar is replaced whatever its extension, as with Secret Album.dat.
    const std::pair<const char*, const char*> cases[] = {
        {"[import] MIDI Secret Album Mix 3.mid | bars=32 | tempoChanges=1",
         "[import] MIDI [MIDI file] | bars=32 | tempoChanges=1"},
        {"Cannot read /home/al/Projects/My Song.MIDI now", "Cannot read ~/Projects/[MIDI file] now"},
        {"file: Band Demo.mid", "file: [MIDI file]"},
        {"\"take two.mid\" opened", "\"[MIDI file]\" opened"},
        {"song.mid, other.midi", "[MIDI file], [MIDI file]"},
        {"a middle name.midway", "a middle name.midway"},
        {"Cannot read /home/al/Karaoke/song.kar", "Cannot read ~/Karaoke/[MIDI file]"},
        {"file: take.SMF and take.rmi", "file: [MIDI file] and [MIDI file]"},
        {"opened a.mid.bak", "opened [MIDI file]"},
        {"[import] MIDI Secret Album.dat | bars=32 | tempoChanges=1",
         "[import] MIDI [MIDI file] | bars=32 | tempoChanges=1"},
        {"[import] MIDI a.mid.bak | bars=4 | tempoChanges=0", "[import] MIDI [MIDI file] | bars=4 | tempoChanges=0"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (redactLocalPaths (text, kAl), expected) << text;
}

TEST (LocalPathRedaction, DisplayedReportPaths)
{
    // Stricter than redacting text: a path outside the known folders is reduced to its file name,
    // since folder names such as Top Secret could tell too much. A MIDI name is hidden even then.
    const std::pair<const char*, const char*> cases[] = {
        {"", "(none)"},
        {"/home/al/Documents/Songs/cues.wav", "~/Documents/Songs/cues.wav"},
        {"/home/al/Music/cues.wav", "~/Music/cues.wav"},
        {"/mnt/projects/Top Secret/cues.wav", "cues.wav"},
        {"/mnt/projects/Top Secret/song.mid", "[MIDI file]"},
        {"/home/alice/cues.wav", "cues.wav"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ (displayReportPath (path, kAl), expected) << path;
}

TEST (LocalPathRedaction, ThisUsersFoldersComeFromTheSystem)
{
    const auto folders = LocalFolders::ofThisUser ();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName ();
    EXPECT_EQ (folders.home, home);
    EXPECT_TRUE (folders.userName.isNotEmpty ());
    // Without a folders argument, the folders of the current user apply.
    EXPECT_EQ (redactLocalPaths (home + "/Music/a.wav"), "~/Music/a.wav");
}
