/*
 * Draws a single terminal line for a running render, each drawing wiping the one before.
 * barWritten reads the injected clock, skips calls that come too soon and hands the text made by
 * line to the injected writer; finish wipes what is left.
 */
#include "RenderProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace quillbeat
{
namespace
{
constexpr double kSpeedAfterSeconds = 0.1;
// Back to the start of the line and erase it: the next line, or the tool's last words, start clean.
const char* const kClearLine = "\r\x1b[K";
} // namespace

RenderProgress::RenderProgress (Write writeTo, Clock clockToUse)
    : write (std::move (writeTo)), clock (std::move (clockToUse))
{
}

std::string RenderProgress::line (std::int32_t bar, std::int32_t totalBars, double elapsedSeconds)
{
    char text[128];
    int length =
        std::snprintf (text, sizeof (text), "bar %d of %d", static_cast<int> (bar), static_cast<int> (totalBars));
    // A zero bar would give a zero speed to divide by. Bar 100 of 400 after 20 s makes 5.0 bars/s,
    // and the other 300 bars need 60 s, shown as 1:00.
    if (elapsedSeconds >= kSpeedAfterSeconds && bar > 0)
    {
        const auto barsPerSecond = bar / elapsedSeconds;
        const auto left = static_cast<long long> (std::lround (std::max (0, totalBars - bar) / barsPerSecond));
        length += std::snprintf (text + length, sizeof (text) - static_cast<size_t> (length),
                                 ", %.*f bars/s, %lld:%02lld left", barsPerSecond < 10.0 ? 1 : 0, barsPerSecond,
                                 left / 60, left % 60);
    }
    return std::string (text, static_cast<size_t> (std::max (0, length)));
}

void RenderProgress::barWritten (std::int32_t bar, std::int32_t totalBars)
{
    const auto now = clock ();
    // Time runs from the first bar reported, so that bar's line shows no speed.
    if (!started)
    {
        started = true;
        startSeconds = now;
    }
    if (drawn && now - drawnSeconds < kRedrawSeconds)
        return;
    write (kClearLine + line (bar, totalBars, now - startSeconds));
    drawn = true;
    drawnSeconds = now;
}

void RenderProgress::finish ()
{
    if (drawn)
        write (kClearLine);
    drawn = false;
}

} // namespace quillbeat
