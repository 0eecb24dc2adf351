/*
 * Maps slot numbers to folders and WAV files under one export root, hands out and deletes slots,
 * and makes copies for dragging in a separate folder. The names on disk are the record of which
 * slots are taken, so numbers are parsed back from them and a slot is reserved by creating its
 * folder. A path that comes from a caller goes through confinedCueOutput, which compares real
 * locations with the real export root before the path is used or deleted. For a drag,
 * makeDragExportPath builds the target and writeDragCopy accepts it only directly inside the
 * folder it has just prepared.
 */
#include "speech/CueFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>

#if JUCE_WINDOWS
#include <direct.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillbeat
{
namespace
{
// The largest slot, 2147483647, has ten digits. Ten digits also fit in 64 bits, so the range check
// after the conversion works on an exact value.
constexpr int kMaxSlotDigits = 10;
constexpr int kMaxReservationAttempts = 4096;
constexpr int kMaxRootAttempts = 4;
constexpr int kCopyChunkBytes = 64 * 1024;

bool isDigitsOnly (const juce::String& text)
{
    // containsOnly is true for an empty string, so a name that ends in "_" needs the first test to
    // be rejected.
    return text.isNotEmpty () && text.containsOnly ("0123456789");
}

juce::String slotFolderName (juce::int32 slot)
{
    return juce::String (kCueSlotFolderPrefix) + juce::String (slot);
}

juce::String slotWavStem (juce::int32 slot)
{
    return juce::String (kCueSlotWavPrefix) + juce::String (slot);
}

#if JUCE_WINDOWS
// On this platform the path is returned as written, once it exists and is not itself a link. A
// missing path gives nullopt, while the other branch accepts a tail that does not exist yet.
std::optional<juce::File> realLocation (const juce::File& file)
{
    if (!file.exists () || file.isSymbolicLink ())
        return std::nullopt;
    return file;
}

bool isPlainDirectory (const juce::File& dir)
{
    return dir.isDirectory () && !dir.isSymbolicLink ();
}

// Missing, a regular file, or a symbolic link: anything a deletion may safely unlink.
bool isUnlinkableEntry (const juce::File& file)
{
    return !file.isDirectory () || file.isSymbolicLink ();
}

bool makeDirectoryExclusively (const juce::File& dir, bool& alreadyThere)
{
    const auto result = _wmkdir (dir.getFullPathName ().toWideCharPointer ());
    // errno means something only after a failed call, so the result is tested first.
    alreadyThere = result != 0 && errno == EEXIST;
    return result == 0;
}
#else
std::optional<juce::File> resolvedExisting (const juce::String& path)
{
    char* resolved = ::realpath (path.toRawUTF8 (), nullptr);
    if (resolved == nullptr)
        return std::nullopt;
    // realpath allocates the buffer when it is given null. The text is copied into the File before
    // the buffer is freed.
    const juce::File result{juce::String (juce::CharPointer_UTF8 (resolved))};
    std::free (resolved);
    return result;
}

// The path with every link and dot-dot resolved; a tail that does not exist yet is kept as
// written, as long as it holds no "." or ".." of its own.
std::optional<juce::File> realLocation (const juce::File& file)
{
    if (file.getFullPathName ().isEmpty ())
        return std::nullopt;
    juce::StringArray tail;
    // Walks up until an ancestor exists, collecting the names passed on the way. If only /home/u
    // exists of /home/u/Quillbeat/drag, the tail becomes "drag", "Quillbeat" and /home/u is what
    // gets resolved.
    for (auto existing = file;; existing = existing.getParentDirectory ())
    {
        if (auto resolved = resolvedExisting (existing.getFullPathName ()))
        {
            // The tail was gathered from the leaf upwards, so it is put back from its end.
            for (int i = tail.size (); --i >= 0;)
                resolved = resolved->getChildFile (tail[i]);
            return resolved;
        }
        const auto name = existing.getFileName ();
        // A root is its own parent, so without the root test the walk would not end when nothing
        // resolves.
        if (name.isEmpty () || name == "." || name == ".." || existing.isRoot ())
            return std::nullopt;
        tail.add (name);
    }
}

bool isPlainDirectory (const juce::File& dir)
{
    struct stat info
    {
    };
    // lstat looks at the entry itself, so a link to a directory does not count as a directory.
    return ::lstat (dir.getFullPathName ().toRawUTF8 (), &info) == 0 && S_ISDIR (info.st_mode);
}

bool isUnlinkableEntry (const juce::File& file)
{
    struct stat info
    {
    };
    // An entry that cannot be examined, usually a missing one, counts as unlinkable; the caller's
    // own delete then reports how it went. Directories, sockets, pipes and devices are refused
    // below.
    if (::lstat (file.getFullPathName ().toRawUTF8 (), &info) != 0)
        return true;
    return S_ISREG (info.st_mode) || S_ISLNK (info.st_mode);
}

bool makeDirectoryExclusively (const juce::File& dir, bool& alreadyThere)
{
    const auto result = ::mkdir (dir.getFullPathName ().toRawUTF8 (), 0700);
    alreadyThere = result != 0 && errno == EEXIST;
    return result == 0;
}
#endif

// The slot folder itself, when it is a real directory directly inside the real export root.
std::optional<juce::File> confinedSlotFolder (juce::int32 slot)
{
    if (slot <= 0)
        return std::nullopt;
    const auto folder = cueSlotFolder (slot);
    // Tested before resolving, because the resolved path would no longer show that the slot folder
    // was a link.
    if (!isPlainDirectory (folder))
        return std::nullopt;
    const auto realRoot = realLocation (cueExportRoot ());
    const auto realFolder = realLocation (folder);
    if (!realRoot || !realFolder || realFolder->getParentDirectory () != *realRoot)
        return std::nullopt;
    return realFolder;
}

void deleteIfUnlinkable (const juce::File& file)
{
    if (isUnlinkableEntry (file))
        file.deleteFile ();
}
} // namespace

juce::File cueExportRoot ()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (kCueExportFolderName);
}

juce::File cueSlotFolder (juce::int32 slot)
{
    return cueExportRoot ().getChildFile (slotFolderName (slot));
}

juce::File cueSlotWavPath (juce::int32 slot)
{
    return cueSlotFolder (slot).getChildFile (slotWavStem (slot) + ".wav");
}

// Zero means "no slot", as slots start at 1. "Quillbeaet_Cue_12" gives 12, "Quillbeaet_Cue_007"
// gives 7 and "Quillbeaet_Cue_12a" gives 0.
juce::int32 parseTrailingNumber (const juce::String& name)
{
    const auto underscore = name.lastIndexOfChar ('_');
    if (underscore < 0)
        return 0;
    const auto digits = name.substring (underscore + 1);
    if (!isDigitsOnly (digits))
        return 0;
    // A number too large for a slot names no slot (rather than whatever an overflow gives).
    const auto trimmed = digits.trimCharactersAtStart ("0");
    if (trimmed.length () > kMaxSlotDigits)
        return 0;
    const auto value = trimmed.getLargeIntValue ();
    // Ten digits can still be too many: 2147483647 passes, 2147483648 becomes 0.
    return value > std::numeric_limits<juce::int32>::max () ? 0 : (juce::int32)value;
}

// Adds to the set without clearing it and does not descend into subfolders. A slot counts as used
// through its folder or through a WAV lying loose in the given folder.
void collectUsedCueSlots (const juce::File& folder, std::set<juce::int32>& used)
{
    if (!folder.isDirectory ())
        return;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile ();
        const auto name = file.getFileName ();
        juce::int32 slot = 0;
        if (entry.isDirectory ())
        {
            if (name.startsWith (kCueSlotFolderPrefix))
                slot = parseTrailingNumber (name);
        }
        else if (name.startsWith (kCueSlotWavPrefix) && name.endsWithIgnoreCase (".wav"))
        {
            // The extension has to go first: "Quillbeaet_cue_5.wav" would leave "5.wav" after the
            // underscore, which is not a number.
            slot = parseTrailingNumber (name.dropLastCharacters (4));
        }
        if (slot > 0)
            used.insert (slot);
    }
}

bool makeCueExportRoot ()
{
    // JUCE gives up when a parent folder appears under it while it makes the path: try again.
    const auto root = cueExportRoot ();
    for (int attempt = 0; attempt < kMaxRootAttempts && !root.isDirectory (); ++attempt)
        root.createDirectory ();
    // Success is read from the disk, not from createDirectory, so a folder made by another process
    // counts too.
    return root.isDirectory ();
}

juce::int32 nextFreeCueSlot ()
{
    const auto root = cueExportRoot ();
    makeCueExportRoot ();
    std::set<juce::int32> used;
    collectUsedCueSlots (root, used);

    juce::int32 candidate = 1;
    for (int attempt = 0; attempt < kMaxReservationAttempts; ++attempt)
    {
        // With 1, 2 and 4 used, this stops at 3. The upper bound keeps the increment from
        // overflowing.
        while (used.count (candidate) > 0 && candidate < std::numeric_limits<juce::int32>::max ())
            ++candidate;
        bool alreadyThere = false;
        // Creating the folder is both the test and the reservation. If two instances try 3, one
        // succeeds; the other is told it already exists, marks 3 as used and moves on to the next
        // free number.
        if (makeDirectoryExclusively (cueSlotFolder (candidate), alreadyThere) || !alreadyThere)
            return candidate; // reserved, or the folder cannot be made at all: nothing better to offer
        used.insert (candidate);
    }
    return candidate;
}

std::optional<juce::File> confinedCueOutput (const juce::File& path)
{
    const auto name = path.getFileName ();
    if (path.getFullPathName ().isEmpty () || (!name.startsWith (kCueSlotWavPrefix) && !isCueRenderFileName (name)))
        return std::nullopt;
    const auto realRoot = realLocation (cueExportRoot ());
    const auto realFolder = realLocation (path.getParentDirectory ());
    if (!realRoot || !realFolder || realFolder->getParentDirectory () != *realRoot)
        return std::nullopt;

    const auto slot = parseTrailingNumber (realFolder->getFileName ());
    // Rebuilding the name rejects other spellings of a number: "Quillbeaet_Cue_07" parses to 7 but
    // is not the folder of slot 7.
    if (slot <= 0 || realFolder->getFileName () != slotFolderName (slot))
        return std::nullopt;
    // The WAV must carry its folder's number, so Quillbeaet_cue_4.wav inside Quillbeaet_Cue_3 is
    // refused.
    if (name != slotWavStem (slot) + ".wav" && !isCueRenderFileName (name))
        return std::nullopt;

    const auto file = realFolder->getChildFile (name);
    // Only the parent was resolved, so the last component needs its own link test. The file may be
    // missing; callers that need it check existsAsFile.
    if (file.isSymbolicLink () || file.isDirectory ())
        return std::nullopt;
    return file;
}

// An existing confined output wins. Otherwise a valid slot gives its standard WAV path, and
// without a slot the result is the confined path, though nothing is there yet, or an empty File.
juce::File resolveOutputWavPath (juce::int32 slot, const juce::File& path)
{
    const auto confined = confinedCueOutput (path);
    if (confined && confined->existsAsFile ())
        return *confined;
    if (slot <= 0)
        return confined.value_or (juce::File ());
    return cueSlotWavPath (slot);
}

bool isCueRenderFileName (const juce::String& name)
{
    const auto prefixLength = juce::String (kCueRenderPrefix).length ();
    // The full length is 8 + 32 + 4 = 44 characters; checking it first guarantees that the
    // substring below holds the whole token.
    if (!name.startsWith (kCueRenderPrefix) || !name.endsWith (".wav") ||
        name.length () != prefixLength + kCueRenderTokenLength + 4)
        return false;
    return name.substring (prefixLength, prefixLength + kCueRenderTokenLength).containsOnly ("0123456789abcdef");
}

juce::int32 cueSlotFromWavPath (const juce::File& path)
{
    if (!path.hasFileExtension ("wav"))
        return 0;
    const auto stem = path.getFileNameWithoutExtension ();
    return stem.startsWith (kCueSlotWavPrefix) ? parseTrailingNumber (stem) : 0;
}

// Removes the files directly inside the folder whatever their names, so leftover render files go
// as well. A subfolder is left alone, and then the slot folder stays too.
void deleteCueSlotFolder (juce::int32 slot)
{
    const auto folder = confinedSlotFolder (slot);
    if (!folder)
        return;
    for (const auto& file : folder->findChildFiles (juce::File::findFiles, false, "*"))
        deleteIfUnlinkable (file);
    if (folder->getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
        folder->deleteFile ();
}

// The saved output may lie in another slot's folder, so it is handled apart from the slot. With a
// slot of 0 or less, nothing but that output is deleted.
void deleteCueOutputs (juce::int32 slot, const juce::File& outputWav)
{
    const auto output = confinedCueOutput (outputWav);
    if (output && output->existsAsFile ())
        output->deleteFile ();

    if (slot > 0)
    {
        const auto slotWav = confinedCueOutput (cueSlotWavPath (slot));
        if (slotWav && slotWav->existsAsFile () && slotWav != output)
            slotWav->deleteFile ();
        deleteCueSlotFolder (slot);
    }
}

juce::File dragExportFolder ()
{
#if JUCE_LINUX || JUCE_BSD
    // The temporary folder here is shared by every user; the user's cache folder is not.
    juce::File cacheHome;
    // A relative XDG_CACHE_HOME is ignored and ~/.cache is used instead.
    if (const char* xdg = std::getenv ("XDG_CACHE_HOME"); xdg != nullptr && *xdg == '/')
        cacheHome = juce::File (juce::CharPointer_UTF8 (xdg));
    else
        cacheHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return cacheHome.getChildFile (kCueExportFolderName).getChildFile ("drag");
#else
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (kCueExportFolderName);
#endif
}

juce::File makeDragExportPath (const juce::File& source, const juce::String& suffix)
{
    const auto fileName = source.getFileName ();
    const auto lastDot = fileName.lastIndexOfChar ('.');
    auto base = lastDot > 0 ? fileName.substring (0, lastDot) : fileName;
    if (base.isEmpty ())
        base = "export";

    auto name = "drag_" + base;
    if (suffix.isNotEmpty ())
        name << "_" << suffix;
    // The modification time gives a changed source a new name, so its copy does not replace the
    // earlier one. Song_1.wav with suffix "mix", modified at 5000 ms, becomes
    // drag_Song_1_mix_t5000.wav.
    if (source.existsAsFile ())
        name << "_t" << juce::String (source.getLastModificationTime ().toMilliseconds ());
    if (lastDot >= 0)
        name << fileName.substring (lastDot);

    // A separator in the suffix must not lead out of the drag folder.
    return dragExportFolder ().getChildFile (name.replaceCharacters ("/\\", "__"));
}

#if JUCE_WINDOWS
bool prepareDragExportFolder ()
{
    const auto folder = dragExportFolder ();
    return folder.createDirectory ().wasOk () && isPlainDirectory (folder);
}

bool writeDragCopy (const juce::File& source, const juce::File& target)
{
    if (!prepareDragExportFolder () || target.getParentDirectory () != dragExportFolder ())
        return false;
    if (!isUnlinkableEntry (target) || !target.deleteFile ())
        return false;
    return source.copyFileTo (target);
}
#else
namespace
{
bool ensureOwnDirectory (const juce::File& dir, bool ownerOnly)
{
    // An existing entry is acceptable here because the lstat below decides whether it is a real
    // directory owned by this user.
    if (::mkdir (dir.getFullPathName ().toRawUTF8 (), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    if (::lstat (dir.getFullPathName ().toRawUTF8 (), &info) != 0 || !S_ISDIR (info.st_mode) ||
        info.st_uid != ::getuid ())
        return false;
    // Any group or other permission bit triggers the tightening: 0755 & 077 is 055, so the mode is
    // set to 0700.
    if (ownerOnly && (info.st_mode & 077) != 0)
        return ::chmod (dir.getFullPathName ().toRawUTF8 (), 0700) == 0;
    return true;
}

bool copyInto (const juce::File& source, int fd)
{
    juce::FileInputStream in (source);
    if (!in.openedOk ())
        return false;
    juce::HeapBlock<char> chunk (kCopyChunkBytes);
    for (;;)
    {
        const auto got = in.read (chunk.get (), kCopyChunkBytes);
        if (got < 0)
            return false;
        // A read of 0 bytes is success only at the end of the stream; anywhere else the copy would
        // be cut short.
        if (got == 0)
            return in.isExhausted ();
        for (int done = 0; done < got;)
        {
            // write may take fewer bytes than offered. If 40000 of 65536 are taken, the next call
            // starts at 40000 with 25536 left.
            const auto wrote = ::write (fd, chunk.get () + done, (size_t)(got - done));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return false;
            done += (int)wrote;
        }
    }
}
} // namespace

bool prepareDragExportFolder ()
{
    const auto folder = dragExportFolder ();
    const auto parent = folder.getParentDirectory ();
    // mkdir makes one level at a time, so the folders are handled from the outside in. The
    // outermost may be shared with other programs and keeps its permissions.
    return ensureOwnDirectory (parent.getParentDirectory (), false) && ensureOwnDirectory (parent, true) &&
           ensureOwnDirectory (folder, true);
}

bool writeDragCopy (const juce::File& source, const juce::File& target)
{
    // Everything is checked before the old copy is removed, so a missing source leaves it in
    // place.
    if (!source.existsAsFile () || !prepareDragExportFolder () || target.getParentDirectory () != dragExportFolder ())
        return false;
    const auto path = target.getFullPathName ().toStdString ();
    if (!isUnlinkableEntry (target) || (::unlink (path.c_str ()) != 0 && errno != ENOENT))
        return false;

    // O_EXCL makes the open fail if anything, even a link, has appeared at the path since the
    // unlink.
    const int fd = ::open (path.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool copied = copyInto (source, fd);
    // close can report a delayed write error, so it counts towards success. A failed copy is
    // unlinked below so that no partial file remains.
    const bool closed = ::close (fd) == 0;
    if (copied && closed)
        return true;
    ::unlink (path.c_str ());
    return false;
}
#endif
} // namespace quillbeat
