/*
 * Turns the raw texts of a file drag into local paths and picks the MIDI files among them. Both
 * list functions send each text through normaliseDroppedPath, which strips quotes, decodes file
 * URLs and gives an empty string for what it cannot use. An empty path has no extension, so
 * hasMidiExtension filters such entries out without a separate check.
 */
#include "ui/editor/DroppedMidiPaths.h"

namespace quillbeat
{
namespace
{
bool isQuote (juce::juce_wchar c)
{
    return c == '"' || c == '\'';
}

int hexValue (juce::juce_wchar c)
{
    if (c >= '0' && c <= '9')
        return (int)(c - '0');
    if (c >= 'a' && c <= 'f')
        return (int)(c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return (int)(c - 'A') + 10;
    return -1;
}

// Decodes %XX as UTF-8 bytes; '+' stays a plus, as in any path. Empty when an escape is malformed, decodes
// to a NUL or the bytes are no UTF-8: such a URL names no file we could open.
juce::String percentDecoded (const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    const auto utf8 = text.toStdString ();
    for (size_t i = 0; i < utf8.size (); ++i)
    {
        const char c = utf8[i];
        if (c != '%')
        {
            bytes.writeByte (c);
            continue;
        }
        // An escape needs two characters after the percent sign, so one cut off by the end of the
        // text gives -1 here. "%20" gives 2 and 0, hence byte 32, a space.
        const int high = i + 2 < utf8.size () ? hexValue ((juce::juce_wchar)utf8[i + 1]) : -1;
        const int low = i + 2 < utf8.size () ? hexValue ((juce::juce_wchar)utf8[i + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return {};
        bytes.writeByte ((char)(high * 16 + low));
        i += 2;
    }
    const auto block = bytes.getMemoryBlock ();
    if (!juce::CharPointer_UTF8::isValidString (static_cast<const char*> (block.getData ()), (int)block.getSize ()))
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData ()), (int)block.getSize ());
}

// The path of a local file URL; empty for any other host or form.
juce::String localPathOfFileUrl (const juce::String& url)
{
    for (const char* prefix : {"file://localhost/", "file:///"})
    {
        const juce::String head (prefix);
        if (url.startsWithIgnoreCase (head))
            return percentDecoded ("/" + url.substring (head.length ()));
    }
    return {};
}
} // namespace

juce::String normaliseDroppedPath (const juce::String& text)
{
    auto path = text.trim ();
    // Quotes go first, so that a quoted URL is still recognised below.
    if (path.isNotEmpty () && isQuote (path[0]))
    {
        path = path.substring (1);
        if (path.isNotEmpty () && isQuote (path.getLastCharacter ()))
            path = path.dropLastCharacters (1);
    }
    if (path.startsWithIgnoreCase ("file:"))
        path = localPathOfFileUrl (path);
    if (!path.startsWithChar ('/'))
        return {};
    return path;
}

bool hasMidiExtension (const juce::String& path)
{
    const int nameStart = path.lastIndexOfChar ('/') + 1;
    const int dot = path.lastIndexOfChar ('.');
    // A dot in a folder name does not count: in "/a.mid/song" the name starts at 7 and the dot is
    // at 2.
    if (dot < nameStart)
        return false;
    const auto extension = path.substring (dot).toLowerCase ();
    return extension == ".mid" || extension == ".midi";
}

bool containsMidiFile (const juce::StringArray& paths)
{
    for (const auto& path : paths)
        if (hasMidiExtension (normaliseDroppedPath (path)))
            return true;
    return false;
}

juce::String firstMidiFilePath (const juce::StringArray& paths)
{
    for (const auto& text : paths)
    {
        const auto path = normaliseDroppedPath (text);
        // Also keeps empty paths away from juce::File, which expects an absolute one.
        if (!hasMidiExtension (path))
            continue;
        const juce::File file (path);
        if (file.existsAsFile ())
            return file.getFullPathName ();
    }
    return {};
}
} // namespace quillbeat
