#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Removing the last name of a long song's cue track frees its cached pages inside the call that removes
// it: about 140 ms for a 2,000-bar track, seconds for 20,000 bars, on the message thread. Files held here
// before they are removed or renamed over keep their data until the hold ends; the pages are then freed
// on a job of its own.
namespace quillbeat
{
class BackgroundFileRelease
{
public:
    BackgroundFileRelease () = default;
    ~BackgroundFileRelease ();

    BackgroundFileRelease (const BackgroundFileRelease&) = delete;
    BackgroundFileRelease& operator= (const BackgroundFileRelease&) = delete;

    // A regular file, never through a link; nothing when it cannot be opened (the removal then pays).
    void hold (const juce::File& file);
    // The regular files directly inside a folder that is not a link.
    void holdFilesIn (const juce::File& folder);

    int heldCount () const noexcept { return static_cast<int> (descriptors.size ()); }

private:
    std::vector<int> descriptors;
};
} // namespace quillbeat
