#include "processor/GenerationRequest.h"

namespace quillbeat
{
namespace
{
constexpr const char* kRenderPrefix = ".render-";
constexpr const char* kRenderSuffix = ".wav";
constexpr const char* kPartialSuffix = ".partial";
constexpr int kRenderDigits = 32;

bool isLowerHex (const juce::String& text)
{
    return text.length () == kRenderDigits && text.containsOnly ("0123456789abcdef");
}

// The renderer writes "." + the render file's name + "." + a random suffix + ".partial" beside it.
bool isPartialOfRenderFile (const juce::String& name)
{
    if (!name.startsWith (".") || !name.endsWith (kPartialSuffix))
        return false;
    const auto inner = name.substring (1);
    const auto end = inner.indexOf (kRenderSuffix);
    return end > 0 && isPassRenderFileName (inner.substring (0, end + 4));
}
} // namespace

RenderResult::~RenderResult ()
{
    if (request != nullptr && request->renderPath.isNotEmpty ())
        juce::File (request->renderPath).deleteFile ();
}

juce::String makeRenderFileName ()
{
    const juce::Uuid uuid;
    return kRenderPrefix + juce::String::toHexString (uuid.getRawData (), 16, 0).toLowerCase () + kRenderSuffix;
}

bool isPassRenderFileName (const juce::String& name)
{
    if (!name.startsWith (kRenderPrefix) || !name.endsWith (kRenderSuffix))
        return false;
    return isLowerHex (name.substring (8, name.length () - 4));
}

void removeLeftoverRenderFiles (const juce::File& slotFolder)
{
    if (!slotFolder.isDirectory () || slotFolder.isSymbolicLink ())
        return;
    for (const auto& entry : juce::RangedDirectoryIterator (slotFolder, false, "*", juce::File::findFiles))
    {
        const auto& file = entry.getFile ();
        const auto name = file.getFileName ();
        if ((isPassRenderFileName (name) || isPartialOfRenderFile (name)) && !file.isSymbolicLink ())
            file.deleteFile ();
    }
}
} // namespace quillbeat
