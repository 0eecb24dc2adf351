#pragma once

#include "speech/ClipCache.h"
#include "speech/SpeechAssetLibrary.h"

#include <memory>

namespace quillbeat
{

// The speech library, the render rate and the prepared clips of one render, audition or analysis, so
// that the length measurements of the rate-step choice and the rendering that follows share clips.
struct CueRenderContext
{
    CueRenderContext (SpeechAssetLibrary* libraryToUse, double rate);

    // The same library object and the same rate; a NaN rate never matches.
    bool matches (const SpeechAssetLibrary* otherLibrary, double otherRate) const noexcept;

    SpeechAssetLibrary* library = nullptr; // not owned
    double sampleRate = 0.0;
    ClipCache clipCache{ClipCache::kDefaultMaxCost, ClipCache::kDefaultMaxEntries};
};

std::unique_ptr<CueRenderContext> createCueRenderContext (SpeechAssetLibrary* library, double sampleRate);
void destroyCueRenderContext (std::unique_ptr<CueRenderContext>& context);

} // namespace quillbeat
