/*
 * Finds the speech pack relative to the binary that holds this code, and loads it whole into
 * memory. The dynamic loader names the module; the kernel's link to the running program and then
 * JUCE's own lookup step in when that name is missing or not absolute. Reading is left to
 * readRegularFile, whose status is turned into a fixed message for the caller.
 */
#include "speech/SpeechPackPath.h"

#include "common/RegularFileRead.h"

#include <dlfcn.h>
#include <unistd.h>

namespace quillbeat
{
namespace
{
const char* const kMissingFile = "Speech pack file does not exist.";
const char* const kNotRegularFile = "Speech pack must be a readable regular file, not a link or device.";
const char* const kSizeOutsideLimit = "Speech pack file size is outside the supported limit.";
const char* const kShortRead = "Speech pack could not be read completely.";
const char* const kChangedWhileReading = "Speech pack changed while reading.";

juce::File fileFromLoaderName (const char* name)
{
    // The loader names the main program by how it was started, which may be relative: ask the kernel.
    if (name != nullptr && name[0] == '/')
        return juce::File (juce::CharPointer_UTF8 (name));

    char target[4096] = {};
    // readlink writes no terminating zero, so the returned length decides how many bytes form the
    // path. Zero or an error falls through to JUCE.
    const auto length = ::readlink ("/proc/self/exe", target, sizeof (target) - 1);
    if (length > 0)
        return juce::File (juce::String::fromUTF8 (target, static_cast<int> (length)));

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}
} // namespace

juce::File currentModuleFile ()
{
    Dl_info info{};
    // The function's own address is looked up, so a plug-in gets its library and not the host
    // program.
    if (::dladdr (reinterpret_cast<const void*> (&currentModuleFile), &info) != 0)
        return fileFromLoaderName (info.dli_fname);
    return fileFromLoaderName (nullptr);
}

juce::File speechPackPath ()
{
    // For example, /x/Contents/bin/a.so leads to /x/Contents/Resources/speech.pak.
    return currentModuleFile ()
        .getParentDirectory ()
        .getParentDirectory ()
        .getChildFile ("Resources")
        .getChildFile ("speech.pak");
}

std::optional<std::vector<std::uint8_t>> readSpeechPackFile (const juce::File& file, juce::String& error,
                                                             const std::function<void ()>& afterEachPiece)
{
    error.clear ();
    FileReadRules rules;
    rules.minBytes = kSpeechPackMinFileBytes;
    rules.maxBytes = kSpeechPackMaxFileBytes;
    rules.followLinks = false;
    rules.pieceBytes = kSpeechPackReadPieceBytes;
    std::vector<std::uint8_t> bytes;
    // The bytes leave this method only on ok; after any other status, whatever was read is
    // dropped.
    switch (readRegularFile (file, rules, bytes, afterEachPiece))
    {
    case FileReadStatus::ok:
        return bytes;
    case FileReadStatus::missing:
        error = kMissingFile;
        break;
    case FileReadStatus::folder:
    case FileReadStatus::notRegular:
    case FileReadStatus::cannotOpen:
        error = kNotRegularFile;
        break;
    case FileReadStatus::sizeOutsideLimit:
        error = kSizeOutsideLimit;
        break;
    case FileReadStatus::shortRead:
        error = kShortRead;
        break;
    case FileReadStatus::changedWhileReading:
        error = kChangedWhileReading;
        break;
    }
    return std::nullopt;
}

} // namespace quillbeat
