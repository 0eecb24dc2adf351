/*
 * Builds, compares and releases the render context; matches compares the library by address and
 * the rate exactly, so an equal library at another address or a slightly different rate does not
 * match.
 */
#include "speech/CueRenderContext.h"

namespace quillbeat
{

CueRenderContext::CueRenderContext (SpeechAssetLibrary* libraryToUse, double rate)
    : library (libraryToUse), sampleRate (rate)
{
}

bool CueRenderContext::matches (const SpeechAssetLibrary* otherLibrary, double otherRate) const noexcept
{
    return library == otherLibrary && sampleRate == otherRate;
}

std::unique_ptr<CueRenderContext> createCueRenderContext (SpeechAssetLibrary* library, double sampleRate)
{
    return std::make_unique<CueRenderContext> (library, sampleRate);
}

void destroyCueRenderContext (std::unique_ptr<CueRenderContext>& context)
{
    context.reset ();
}

} // namespace quillbeat
