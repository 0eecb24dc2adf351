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

juce::String redactMidiFileNames (const juce::String& text)
{
    juce::String out;
    int from = 0;
    for (int i = text.indexOfIgnoreCase (".mid"); i >= 0; i = text.indexOfIgnoreCase (i + 1, ".mid"))
    {
        int end = i + 4;
        if (text.substring (end, end + 1).equalsIgnoreCase ("i"))
            ++end;
        const int start = midiNameStart (text, i);
        if (start < from || start >= i || (end < text.length () && isNameCharacter (text[end])))
            continue;
        out << text.substring (from, start) << kMidiPlaceholder;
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
        if (folders.userName == "root")
            result = replaceFolder (result, "/root", "~");
    }
    return redactMidiFileNames (result);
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
