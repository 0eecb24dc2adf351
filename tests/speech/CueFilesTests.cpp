/*
 * Runs the cue file functions against real folders, links and files under the user's home: slot
 * naming and numbering, the check on saved output paths, deletion, and drag copies. Slots are
 * numbered from what is on disk, so tests that need known numbers first empty the export root
 * through freshRoot. That root and the home folder are shared, so tests running at the same time
 * in one home would remove each other's files. The link cases place real symbolic links and then
 * check that their targets are untouched.
 */
#include "speech/CueFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace quillbeat;

namespace
{
// Drag copies follow the XDG cache folder; keep them inside this test's own home.
juce::File home ()
{
    unsetenv ("XDG_CACHE_HOME");
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// Deletes the whole export root with everything in it, then creates it empty, so that the first
// free slot is 1 again.
juce::File freshRoot ()
{
    auto root = cueExportRoot ();
    root.deleteRecursively ();
    root.createDirectory ();
    return root;
}

// Creates missing parent folders too, so making a slot's WAV also makes its slot folder, which
// then counts as used.
juce::File makeFile (const juce::File& file, const juce::String& text = "data")
{
    file.getParentDirectory ().createDirectory ();
    file.replaceWithText (text);
    return file;
}

// The name a generation pass renders into.
juce::String renderName (int hexDigits)
{
    // Sixteen times "a1" gives 32 hex digits, the length of a full token. Asking for 31 gives a
    // name that is one digit short and must be rejected.
    return ".render-" + juce::String::repeatedString ("a1", 16).substring (0, hexDigits) + ".wav";
}
} // namespace

// The folder is spelled with "_Cue_" and the WAV with "_cue_". Existing exports are found by these
// exact names, so a change of spelling or case would orphan them.
TEST (CueFiles, LayoutNamesKeepTheProductSpelling)
{
    EXPECT_EQ (cueExportRoot (),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quillbeat"));
    EXPECT_EQ (cueSlotFolder (12), cueExportRoot ().getChildFile ("Quillbeaet_Cue_12"));
    EXPECT_EQ (cueSlotWavPath (12),
               cueExportRoot ().getChildFile ("Quillbeaet_Cue_12").getChildFile ("Quillbeaet_cue_12.wav"));
}

// Only the text after the last underscore counts, and it must be digits throughout: "a_b_7" gives
// 7 and "x_-3" gives 0. A number beyond the int32 range gives 0 instead of wrapping, so 0 means
// that there is no usable number.
TEST (CueFiles, ParsesOnlyAllDigitTrailingNumbers)
{
    struct Case
    {
        const char* name;
        juce::int32 expected;
    };
    const Case cases[] = {
        {"Quillbeaet_Cue_12", 12},
        {"Quillbeaet_Cue_", 0},
        {"Quillbeaet_Cue_3a", 0},
        {"no underscore", 0},
        {"a_b_7", 7},
        {"x_007", 7},
        {"x_-3", 0},
        {"x_99999999999", 0},
        {"x_2147483647", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseTrailingNumber (c.name), c.expected) << c.name;
}

TEST (CueFiles, SlotNumberingSkipsUsedNumbersAndReservesTheFolder)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> folders;
        std::vector<const char*> files;
        std::set<juce::int32> used;
        juce::int32 next;
    };
    // Both slot folders and WAV files lying directly in the root use up a number: folders 1 and 3
    // with file 2 make 4 the next. The names are case-sensitive but the extension is not, which is
    // why the .WAV file in the last row still claims 7.
    const Case cases[] = {
        {"empty root", {}, {}, {}, 1},
        {"gap filled by a root file", {"Quillbeaet_Cue_1", "Quillbeaet_Cue_3"}, {"Quillbeaet_cue_2.wav"}, {1, 2, 3}, 4},
        {"first gap is taken", {"Quillbeaet_Cue_2", "Quillbeaet_Cue_5"}, {}, {2, 5}, 1},
        {"wrong case and junk ignored",
         {"Quillbeaet_cue_5", "Quillbeaet_Cue_0", "Quillbeaet_Cue_x", "quillbeaet_Cue_1"},
         {"Quillbeaet_cue_7.WAV", "Quillbeaet_Cue_2.wav", "Quillbeaet_cue_4.txt"},
         {7},
         1},
    };
    for (const auto& c : cases)
    {
        const auto root = freshRoot ();
        for (auto* folder : c.folders)
            root.getChildFile (folder).createDirectory ();
        for (auto* file : c.files)
            makeFile (root.getChildFile (file));

        // Collected before nextFreeCueSlot is called, because that call creates a folder and would
        // add its own number to the set.
        std::set<juce::int32> used;
        collectUsedCueSlots (root, used);
        EXPECT_EQ (used, c.used) << c.name;

        const auto slot = nextFreeCueSlot ();
        EXPECT_EQ (slot, c.next) << c.name;
        EXPECT_TRUE (cueSlotFolder (slot).isDirectory ()) << c.name;
        // The folder made by the first call is the reservation, so the second call has to pass
        // over it.
        EXPECT_NE (nextFreeCueSlot (), slot) << c.name << ": a reserved slot is not handed out twice";
    }

    // With no root at all, collecting finds nothing and does not fail, while asking for a slot
    // creates the root and starts at 1.
    cueExportRoot ().deleteRecursively ();
    std::set<juce::int32> none;
    collectUsedCueSlots (cueExportRoot (), none);
    EXPECT_TRUE (none.empty ());
    EXPECT_EQ (nextFreeCueSlot (), 1) << "the root is created";
}

TEST (CueFiles, InstancesPickingAtOnceGetDistinctSlots)
{
    freshRoot ();
    constexpr int kInstances = 8;
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates under them.
    std::vector<juce::int32> slots (kInstances);
    std::vector<std::thread> threads;
    // i is captured by value, since the loop changes it while earlier threads may still be
    // running.
    for (int i = 0; i < kInstances; ++i)
        threads.emplace_back ([&slots, i] { slots[(size_t)i] = nextFreeCueSlot (); });
    for (auto& t : threads)
        t.join ();
    std::sort (slots.begin (), slots.end ());
    // Eight distinct numbers with lowest 1 and highest 8 can only be 1 to 8, so no slot was given
    // twice and none was skipped.
    EXPECT_EQ (std::adjacent_find (slots.begin (), slots.end ()), slots.end ());
    EXPECT_EQ (slots.front (), 1);
    EXPECT_EQ (slots.back (), kInstances);
}

// Only the file name decides: the second row has no slot folder above it and still gives 14. The
// folder's capital "_Cue_" is not accepted for a file, and a per-render name gives 0 although it
// contains a slot number.
TEST (CueFiles, SlotFromWavName)
{
    struct Case
    {
        const char* path;
        juce::int32 expected;
    };
    const Case cases[] = {
        {"/x/Quillbeaet_Cue_3/Quillbeaet_cue_3.wav", 3},
        {"/x/Quillbeaet_cue_14.WAV", 14},
        {"/x/Quillbeaet_cue_3.render-0123456789abcdef0123456789abcdef.wav", 0},
        {"/x/Quillbeaet_Cue_3.wav", 0},
        {"/x/Quillbeaet_cue_3.aif", 0},
        {"/x/Quillbeaet_cue_3", 0},
        {"/x/Quillbeaet_cue_.wav", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ (cueSlotFromWavPath (juce::File (c.path)), c.expected) << c.path;
}

TEST (CueFiles, SavedOutputPathsAreConfinedToCueSlots)
{
    const auto root = freshRoot ();
    const auto slot1Wav = makeFile (cueSlotWavPath (1));
    const auto render1 = makeFile (cueSlotFolder (1).getChildFile (renderName (32)));
    const auto shortToken = makeFile (cueSlotFolder (1).getChildFile (renderName (31)));
    const auto otherNumber = makeFile (cueSlotFolder (1).getChildFile ("Quillbeaet_cue_2.wav"));
    const auto victim = makeFile (home ().getChildFile ("victim.wav"));
    // Folder and file names are both right but the place is wrong, so a check on names alone would
    // accept it.
    const auto lookalike = makeFile (home ().getChildFile ("Quillbeaet_Cue_1").getChildFile ("Quillbeaet_cue_1.wav"));

    // A slot folder that is a link to a folder elsewhere, and a slot WAV that is a link to a file elsewhere.
    const auto elsewhere = home ().getChildFile ("elsewhere");
    // The linked folder holds a file with exactly the name slot 2 expects. The path looks right
    // and the file exists, so only noticing the link can reject it.
    makeFile (elsewhere.getChildFile ("Quillbeaet_cue_2.wav"));
    // createSymbolicLink is called on the target, and its argument is where the link goes.
    ASSERT_TRUE (elsewhere.createSymbolicLink (cueSlotFolder (2), true));
    cueSlotFolder (3).createDirectory ();
    ASSERT_TRUE (victim.createSymbolicLink (cueSlotWavPath (3), true));

    struct Case
    {
        const char* name;
        juce::int32 slot;
        juce::File stored;
        juce::File expected;
    };
    // A stored path is returned if it has the form of a slot output inside the root, even when the
    // file is gone. Otherwise a positive slot number gives that slot's own WAV, and slot 0 gives
    // an empty File. The victim file shows both outcomes: slot 4 leads to the WAV of slot 4, slot
    // 0 to nothing.
    const Case cases[] = {
        {"existing slot WAV", 1, slot1Wav, slot1Wav},
        {"existing per-render file", 0, render1, render1},
        {"deleted file falls back to the slot WAV", 4, cueSlotWavPath (4), cueSlotWavPath (4)},
        {"missing file kept without a slot", 0, cueSlotWavPath (9), cueSlotWavPath (9)},
        {"dot-dot inside the root resolves", 1,
         juce::File (cueSlotFolder (1).getFullPathName () + "/../Quillbeaet_Cue_1/Quillbeaet_cue_1.wav"), slot1Wav},
        {"file elsewhere, with a slot", 4, victim, cueSlotWavPath (4)},
        {"file elsewhere, without a slot", 0, victim, {}},
        {"look-alike outside the root", 0, lookalike, {}},
        {"dot-dot out of the root",
         0,
         juce::File (root.getFullPathName () + "/../Quillbeaet_Cue_1/Quillbeaet_cue_1.wav"),
         {}},
        {"linked slot folder", 0, cueSlotWavPath (2), {}},
        {"linked slot WAV", 0, cueSlotWavPath (3), {}},
        {"short render token", 0, shortToken, {}},
        {"number differs from the folder", 0, otherNumber, {}},
        {"the slot folder itself", 0, cueSlotFolder (1), {}},
        {"no path", 0, {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (resolveOutputWavPath (c.slot, c.stored), c.expected) << c.name;
}

TEST (CueFiles, DeletingOutputsTouchesNothingOutsideTheSlot)
{
    const auto root = freshRoot ();
    const auto output = makeFile (cueSlotFolder (2).getChildFile (renderName (32)));
    const auto slotWav = makeFile (cueSlotWavPath (2));
    const auto analysis = makeFile (root.getChildFile ("analysis.json"));
    const auto victim = makeFile (home ().getChildFile ("victim.wav"));

    // The stored path is ignored because it lies outside the slot, yet the slot itself is still
    // cleared, including the render file that nobody passed in.
    deleteCueOutputs (2, victim);
    EXPECT_TRUE (victim.existsAsFile ()) << "a crafted output path deletes nothing";
    EXPECT_FALSE (slotWav.exists ());
    EXPECT_FALSE (output.exists ());
    EXPECT_FALSE (cueSlotFolder (2).exists ());
    EXPECT_TRUE (analysis.exists ()) << "no project of ours writes it, so none deletes it";

    // A slot folder linked elsewhere is not emptied through the link.
    const auto elsewhere = home ().getChildFile ("elsewhere");
    const auto precious = makeFile (elsewhere.getChildFile ("precious.txt"));
    ASSERT_TRUE (elsewhere.createSymbolicLink (cueSlotFolder (6), true));
    // Both deletion functions are tried on the linked folder, since either of them could empty it
    // through the link.
    deleteCueOutputs (6, {});
    deleteCueSlotFolder (6);
    EXPECT_TRUE (precious.existsAsFile ());

    // A link planted as the output is removed as a link; its target stays.
    cueSlotFolder (7).createDirectory ();
    ASSERT_TRUE (victim.createSymbolicLink (cueSlotWavPath (7), true));
    deleteCueOutputs (7, cueSlotWavPath (7));
    EXPECT_TRUE (victim.existsAsFile ());
    EXPECT_FALSE (cueSlotFolder (7).exists ());
}

TEST (CueFiles, SlotFolderGoesOnlyWhenEmpty)
{
    freshRoot ();
    makeFile (cueSlotWavPath (1));
    // A hidden file must be deleted as well, or the folder would not be empty and would stay
    // behind.
    makeFile (cueSlotFolder (1).getChildFile (".hidden"));
    deleteCueSlotFolder (1);
    EXPECT_FALSE (cueSlotFolder (1).exists ());

    makeFile (cueSlotWavPath (2));
    // Deletion is not recursive: the WAV goes, but the subfolder stays and so keeps the slot
    // folder alive.
    cueSlotFolder (2).getChildFile ("kept").createDirectory ();
    deleteCueSlotFolder (2);
    EXPECT_FALSE (cueSlotWavPath (2).exists ());
    EXPECT_TRUE (cueSlotFolder (2).isDirectory ());

    // Zero, a negative number and a slot without a folder are all ignored, and slot 2 is left as
    // it was.
    deleteCueSlotFolder (0);
    deleteCueSlotFolder (-1);
    deleteCueSlotFolder (99);
    EXPECT_TRUE (cueSlotFolder (2).isDirectory ());
}

TEST (CueFiles, DragCopyNames)
{
    dragExportFolder ().deleteRecursively ();
    const auto source = makeFile (home ().getChildFile ("Quillbeaet_cue_2.wav"));
    // Read after the file is written, because the modification time in milliseconds becomes part
    // of the drag name. A source written again later therefore gets a new name.
    const auto stamp = juce::String (source.getLastModificationTime ().toMilliseconds ());

    struct Case
    {
        const char* name;
        juce::File source;
        juce::String suffix;
        juce::String expected;
    };
    // The name is built as "drag_", the stem, the suffix, "_t" with the time, and the extension,
    // leaving out whatever is absent. A slash in the suffix becomes an underscore, so "../x" turns
    // into ".._x" and the path cannot leave the drag folder. For ".cue" the whole name counts as
    // stem and again as extension, hence the doubling.
    const Case cases[] = {
        {"existing file with suffix", source, "bar12", "drag_Quillbeaet_cue_2_bar12_t" + stamp + ".wav"},
        {"existing file without suffix", source, {}, "drag_Quillbeaet_cue_2_t" + stamp + ".wav"},
        {"missing file has no time", home ().getChildFile ("gone.wav"), "x", "drag_gone_x.wav"},
        {"no extension", home ().getChildFile ("take"), {}, "drag_take"},
        {"no path", {}, {}, "drag_export"},
        {"leading dot kept", home ().getChildFile (".cue"), {}, "drag_.cue.cue"},
        {"only the last extension", home ().getChildFile ("a.b.wav"), {}, "drag_a.b.wav"},
        {"separators in the suffix stay in the name", home ().getChildFile ("c.wav"), "../x", "drag_c_.._x.wav"},
    };
    for (const auto& c : cases)
    {
        const auto path = makeDragExportPath (c.source, c.suffix);
        EXPECT_EQ (path.getFileName (), c.expected) << c.name;
        EXPECT_EQ (path.getParentDirectory (), dragExportFolder ()) << c.name;
    }
    EXPECT_FALSE (dragExportFolder ().exists ()) << "naming creates nothing";
}

TEST (CueFiles, DragFolderIsTheUsersOwn)
{
    const auto folder = dragExportFolder ();
    EXPECT_TRUE (folder.isAChildOf (home ()));
    ASSERT_TRUE (prepareDragExportFolder ());
    struct stat info
    {
    };
    // lstat looks at the entry itself, where stat would follow a link and report the mode of its
    // target.
    ASSERT_EQ (::lstat (folder.getFullPathName ().toRawUTF8 (), &info), 0);
    // The mask strips the file type bits. What remains must be access for the owner alone.
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    const auto source = makeFile (home ().getChildFile ("take.wav"), "cue audio");
    const auto target = makeDragExportPath (source, "bar3");
    const auto victim = makeFile (home ().getChildFile ("victim.txt"), "keep me");
    // The link sits exactly where the copy will go. Writing through it would overwrite the victim,
    // so the copy has to replace the link itself.
    ASSERT_TRUE (victim.createSymbolicLink (target, true));

    ASSERT_TRUE (writeDragCopy (source, target));
    EXPECT_FALSE (target.isSymbolicLink ());
    EXPECT_EQ (target.loadFileAsString (), "cue audio");
    EXPECT_EQ (victim.loadFileAsString (), "keep me");
    EXPECT_TRUE (writeDragCopy (source, target)) << "an older copy is replaced";
    // A target outside the drag folder is refused, even though it is in the same home.
    EXPECT_FALSE (writeDragCopy (source, home ().getChildFile ("outside.wav")));

    // A drag folder replaced by a link is refused.
    folder.deleteRecursively ();
    const auto decoy = home ().getChildFile ("decoy");
    decoy.createDirectory ();
    ASSERT_TRUE (decoy.createSymbolicLink (folder, true));
    EXPECT_FALSE (prepareDragExportFolder ());
    // writeDragCopy must refuse the linked folder by itself and not rely on the caller having
    // checked prepareDragExportFolder.
    EXPECT_FALSE (writeDragCopy (source, target));
    EXPECT_EQ (decoy.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
