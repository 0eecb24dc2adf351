#include "processor/services/LocalPathRedaction.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace quillbeat
{
namespace
{
constexpr const char* kFeedbackPlaceholder = "[Quillbeat feedback]";
constexpr const char* kMidiPlaceholder = "[MIDI file]";
constexpr const char* kUserPlaceholder = "[user]";
// Extensions a song file goes by; a name with one of them is a song's name whatever follows it.
constexpr const char* kSongExtensions[] = {".midi", ".mid", ".kar", ".smf", ".rmi"};
// The import's log line: "MIDI " + the file's name + " | bars=..."; the name may end in anything.
constexpr const char* kImportLinePrefix = "MIDI ";
constexpr const char* kImportLineFields = " | bars=";

// Characters that can continue a file or folder name in running text.
bool isNameCharacter (juce::juce_wchar c)
{
    return c >= 128 || juce::CharacterFunctions::isLetterOrDigit (c) || juce::String ("._-~+@#%&$!").containsChar (c);
}

juce::String withoutTrailingSlash (juce::String path)
{
    while (path.length () > 1 && path.endsWithChar ('/'))
        path = path.dropLastCharacters (1);
    return path;
}

// Replaces the folder where it stands as a whole path prefix: not inside a longer path, not the
// front of a longer name.
juce::String replaceFolder (const juce::String& text, const juce::String& folder, const juce::String& replacement)
{
    const auto prefix = withoutTrailingSlash (folder);
    if (prefix.length () < 2 || !prefix.startsWithChar ('/'))
        return text;

    juce::String out;
    int from = 0;
    for (int i = text.indexOf (prefix); i >= 0; i = text.indexOf (from, prefix))
    {
        const int end = i + prefix.length ();
        const bool startsPath = i == 0 || (!isNameCharacter (text[i - 1]) && text[i - 1] != '/');
        const bool endsFolder = end == text.length () || text[end] == '/' || !isNameCharacter (text[end]);
        if (startsPath && endsFolder)
        {
            out << text.substring (from, i) << replacement;
            from = end;
        }
        else
        {
            out << text.substring (from, i + 1);
            from = i + 1;
        }
    }
    return out + text.substring (from);
}

// Where the file name ending at extensionStart begins: after the last path separator, quote,
// "MIDI " or ": " of its line, else after the last white space.
int midiNameStart (const juce::String& text, int extensionStart)
{
    const int lineStart = text.substring (0, extensionStart).lastIndexOfChar ('\n') + 1;
    const auto before = text.substring (lineStart, extensionStart);
    int start = 0;
    for (const auto* mark : {"/", "\\", "\"", "'", "MIDI ", ": "})
        if (const int at = before.lastIndexOf (mark); at >= 0)
            start = std::max (start, at + (int)std::strlen (mark));
    if (start == 0)
        start = before.lastIndexOfAnyOf (" \t") + 1;
    return lineStart + start;
}

// The length of the song extension at i ("song.mid" at the dot), or 0.
int songExtensionAt (const juce::String& text, int i)
{
    for (const auto* extension : kSongExtensions)
        if (text.substring (i, i + (int)std::strlen (extension)).equalsIgnoreCase (extension))
            return (int)std::strlen (extension);
    return 0;
}

// Further suffixes after a song's extension ("a.mid.bak"): the name goes on over name characters.
int endOfName (const juce::String& text, int end)
{
    while (end < text.length () && text[end] == '.' && end + 1 < text.length () && isNameCharacter (text[end + 1]))
        for (++end; end < text.length () && isNameCharacter (text[end]) && text[end] != '.';)
            ++end;
    return end;
}

juce::String redactSongFileNames (const juce::String& text)
{
    juce::String out;
    int from = 0;
    for (int i = text.indexOfChar ('.'); i >= 0; i = text.indexOfChar (i + 1, '.'))
    {
        const int length = songExtensionAt (text, i);
        if (length == 0)
            continue;
        const int end = endOfName (text, i + length);
        // A name starts after the one replaced before it.
        const int start = from + midiNameStart (text.substring (from), i - from);
        if (start < from || start >= i || (end < text.length () && isNameCharacter (text[end])))
            continue;
        out << text.substring (from, start) << kMidiPlaceholder;
        from = end;
        i = end - 1;
    }
    return out + text.substring (from);
}

// The name in the import's log line, whatever its extension.
juce::String redactImportedFileName (const juce::String& line)
{
    const int fields = line.indexOf (kImportLineFields);
    if (fields < 0)
        return line;
    const int name = line.substring (0, fields).indexOf (kImportLinePrefix);
    if (name < 0)
        return line;
    const int start = name + (int)std::strlen (kImportLinePrefix);
    return line.substring (0, start) + kMidiPlaceholder + line.substring (fields);
}

juce::String redactMidiFileNames (const juce::String& text)
{
    juce::StringArray lines;
    lines.addTokens (text, "\n", "");
    for (auto& line : lines)
        line = redactImportedFileName (line);
    return redactSongFileNames (lines.joinIntoString ("\n"));
}

// A path as the system resolves its spelling: repeated slashes as one, "." left out, ".." taking the
// folder before it away. Links are not followed: the text is all there is.
juce::String normalisedPath (const juce::String& path)
{
    juce::StringArray parts;
    parts.addTokens (path, "/", "");
    juce::StringArray kept;
    for (const auto& part : parts)
    {
        if (part.isEmpty () || part == ".")
            continue;
        if (part == "..")
            kept.remove (kept.size () - 1);
        else
            kept.add (part);
    }
    return "/" + kept.joinIntoString ("/") + (path.endsWithChar ('/') && !kept.isEmpty () ? "/" : "");
}

juce::String redactFolders (const juce::String& text, const LocalFolders& folders)
{
    auto result = text;
    if (folders.settings.isNotEmpty ())
        result = replaceFolder (result, withoutTrailingSlash (folders.settings) + "/Quillbeat/feedback",
                                kFeedbackPlaceholder);
    result = replaceFolder (result, folders.documents, "~/Documents");
    result = replaceFolder (result, folders.settings, "~/.config");
    result = replaceFolder (result, folders.home, "~");
    if (folders.userName.isNotEmpty ())
    {
        result = replaceFolder (result, "/home/" + folders.userName, "~");
        result = replaceFolder (result, "/Users/" + folders.userName, "~");
        // Where removable media and network shares are mounted for the user.
        result = replaceFolder (result, "/media/" + folders.userName, "/media/" + juce::String (kUserPlaceholder));
        result =
            replaceFolder (result, "/run/media/" + folders.userName, "/run/media/" + juce::String (kUserPlaceholder));
        if (folders.userName == "root")
            result = replaceFolder (result, "/root", "~");
    }
    return result;
}

// Each path in the text that names one of the folders only once it is normalised ("//home/al",
// "/home/./al", "/home/bo/../al", "file:///home/al") is written normalised and redacted; other paths stay
// as they are written.
juce::String redactUnnormalisedPaths (const juce::String& text, const LocalFolders& folders)
{
    juce::String out;
    int from = 0;
    for (int i = text.indexOfChar ('/'); i >= 0; i = text.indexOfChar (from, '/'))
    {
        int end = i;
        while (end < text.length () && (text[end] == '/' || isNameCharacter (text[end])))
            ++end;
        const bool startsPath = i == 0 || !isNameCharacter (text[i - 1]);
        if (startsPath)
        {
            const auto written = text.substring (i, end);
            const auto normalised = normalisedPath (written);
            // A path written plainly is left to the folder pass, which also knows folders with spaces.
            if (const auto redacted = redactFolders (normalised, folders);
                normalised != written && redacted != normalised)
            {
                out << text.substring (from, i) << redacted;
                from = end;
                continue;
            }
        }
        out << text.substring (from, end);
        from = end;
    }
    return out + text.substring (from);
}

juce::String thisUserName ()
{
    if (const auto* entry = ::getpwuid (::getuid ()); entry != nullptr && entry->pw_name != nullptr)
        return juce::String::fromUTF8 (entry->pw_name);
    return juce::SystemStats::getLogonName ();
}
} // namespace

LocalFolders LocalFolders::ofThisUser ()
{
    using juce::File;
    return {File::getSpecialLocation (File::userHomeDirectory).getFullPathName (),
            File::getSpecialLocation (File::userDocumentsDirectory).getFullPathName (),
            File::getSpecialLocation (File::userApplicationDataDirectory).getFullPathName (), thisUserName ()};
}

juce::String redactLocalPaths (const juce::String& text, const LocalFolders& folders)
{
    return redactMidiFileNames (redactFolders (redactUnnormalisedPaths (text, folders), folders));
}

juce::String redactLocalPaths (const juce::String& text)
{
    return redactLocalPaths (text, LocalFolders::ofThisUser ());
}

juce::String displayReportPath (const juce::String& path, const LocalFolders& folders)
{
    if (path.isEmpty ())
        return "(none)";

    const auto documents = withoutTrailingSlash (folders.documents);
    const auto home = withoutTrailingSlash (folders.home);
    if (documents.length () > 1 && path.startsWith (documents + "/"))
        return redactLocalPaths ("~/Documents/" + path.substring (documents.length () + 1), folders);
    if (home.length () > 1 && path.startsWith (home + "/"))
        return redactLocalPaths ("~" + path.substring (home.length ()), folders);
    return redactLocalPaths (path.fromLastOccurrenceOf ("/", false, false), folders);
}

juce::String displayReportPath (const juce::String& path)
{
    return displayReportPath (path, LocalFolders::ofThisUser ());
}
} // namespace quillbeat
