#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quillbeat
{

// The progress line of a render on a terminal's standard error: the bar written of all bars, the speed
// and the time left, drawn at the first bar, redrawn a few times a second and cleared at the end.
class RenderProgress
{
public:
    using Write = std::function<void (const std::string&)>;
    using Clock = std::function<double ()>; // seconds, from any start

    RenderProgress (Write write, Clock clock);

    void barWritten (std::int32_t bar, std::int32_t totalBars);
    // Clears the line, when one was drawn.
    void finish ();

    // "bar 1234 of 20000, 310 bars/s, 0:56 left"; speed and time left once a tenth of a second has passed.
    static std::string line (std::int32_t bar, std::int32_t totalBars, double elapsedSeconds);

    static constexpr double kRedrawSeconds = 0.25;

private:
    Write write;
    Clock clock;
    double startSeconds = 0.0;
    double drawnSeconds = 0.0;
    bool started = false;
    bool drawn = false;
};

} // namespace quillbeat
