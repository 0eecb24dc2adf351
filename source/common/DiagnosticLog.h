#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

// The process-wide in-memory log that every subsystem writes and the feedback report embeds.
// It keeps the newest kMaxLines lines; any thread may add but the audio thread, which hands its lines
// over through a queue (see RecordPassCapture), since adding builds text and takes the log's lock.
namespace quillbeat
{
class DiagnosticLog
{
public:
    static constexpr int kMaxLines = 800;

    static DiagnosticLog& instance ();

    // Appends "[%Y-%m-%d %H:%M:%S] [category] message" (no category brackets for an empty
    // category); an empty message is ignored.
    void add (const juce::String& message, const juce::String& category);

    // All lines, oldest first, joined with "\n" and no line feed after the last.
    juce::String joined () const;

    // A program may also send every added line elsewhere (the standalone program to its standard
    // error); null stops it. The mirror runs on the adding thread, outside the log's lock.
    using LineMirror = void (*) (const juce::String& line);
    void setLineMirror (LineMirror mirror);

private:
    DiagnosticLog () = default;
    ~DiagnosticLog ();

    // A detached job (an update check) may still log while the process's statics are torn down at exit:
    // the log is closed first, and std::mutex, unlike juce::CriticalSection, stays lockable once destroyed.
    mutable std::mutex lock;
    bool closed = false;
    juce::StringArray lines;
    std::atomic<LineMirror> lineMirror{nullptr};
};

// The local time of the given moment as "%Y-%m-%d %H:%M:%S".
juce::String formatDiagnosticStamp (juce::Time moment);
} // namespace quillbeat
