#include "processor/GenerationRequest.h"

#include "common/FileReplace.h"
#include "speech/CueFiles.h"

namespace quillbeat
{
namespace
{
constexpr const char* kRenderSuffix = ".wav";
constexpr const char* kPartialSuffix = ".partial";

// What an earlier version's renderer left: "." + the render file's name + "." + hex + ".partial", without
// its writer; only this project ever renders into its slot, so none of them is still being written.
bool isWriterlessPartialOfRenderFile (const juce::String& name)
{
    if (!name.startsWith (".") || !name.endsWith (kPartialSuffix) || replacementTargetName (name).isNotEmpty ())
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
    return kCueRenderPrefix + juce::String::toHexString (uuid.getRawData (), 16, 0).toLowerCase () + kRenderSuffix;
}

bool isPassRenderFileName (const juce::String& name)
{
    return isCueRenderFileName (name);
}

void removeLeftoverRenderFiles (const juce::File& slotFolder)
{
    if (!slotFolder.isDirectory () || slotFolder.isSymbolicLink ())
        return;
    for (const auto& entry : juce::RangedDirectoryIterator (slotFolder, false, "*", juce::File::findFiles))
    {
        const auto& file = entry.getFile ();
        const auto name = file.getFileName ();
        if (isPassRenderFileName (replacementTargetName (name)))
            removeIfAbandoned (file);
        else if ((isPassRenderFileName (name) || isWriterlessPartialOfRenderFile (name)) && !file.isSymbolicLink ())
            file.deleteFile ();
    }
}
} // namespace quillbeat
