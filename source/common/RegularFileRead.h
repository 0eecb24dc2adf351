#pragma once

// Reading a whole file that comes from outside the program: opened without blocking (a FIFO or a device
// would otherwise stall the open or the read forever), required to be a regular file, read within a
// size limit, and refused when it changes while it is read.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace quillbeat
{

enum class FileReadStatus
{
    ok,
    missing,             // nothing at the path
    folder,              // a folder
    notRegular,          // a FIFO, device or socket; or a link when links are not followed
    cannotOpen,          // present but not readable (permissions)
    sizeOutsideLimit,    // checked before anything is allocated
    shortRead,           // the read failed or ended early
    changedWhileReading, // size or modification time changed, or more bytes than the size said
};

struct FileReadRules
{
    std::int64_t minBytes = 0;
    std::int64_t maxBytes = 0;
    bool followLinks = true;
    std::size_t pieceBytes = 65536;
};

// Fills bytes with the whole file on ok; leaves it empty otherwise. afterEachPiece, when set, runs after
// every piece is read (tests change the file there).
FileReadStatus readRegularFile (const juce::File& file, const FileReadRules& rules, std::vector<std::uint8_t>& bytes,
                                const std::function<void ()>& afterEachPiece = {});

} // namespace quillbeat
