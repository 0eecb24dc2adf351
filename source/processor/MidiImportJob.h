#pragma once

// The background part of a MIDI import: the file is read on a job of its own, and the result reaches the
// caller only while it still fits the project it was asked for (same timeline revision, same rate).

#include "processor/services/AliveToken.h"
#include "timeline/ProjectTimeline.h"
#include "timeline/TimelineServices.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace quillbeat
{

inline constexpr const char* kMidiImportLogCategory = "import";

struct MidiImportDelivery
{
    bool ok = false; // a timeline and no error
    std::optional<ProjectTimeline> timeline;
    juce::String message; // the error; empty when ok
    juce::StringArray warnings;
    // "MIDI <name> | bars=N | tempoChanges=N | tsChanges=N" (category kMidiImportLogCategory); empty
    // unless ok.
    juce::String logLine;
    MidiImportContext context;
};

using MidiImportCallback = std::function<void (MidiImportDelivery)>;

// The log line of an adopted import; the name is the file's name without its folder.
juce::String midiImportLogLine (const juce::String& path, const ProjectTimeline& timeline);

class MidiImportJob
{
public:
    struct Hooks
    {
        AliveToken aliveToken; // the job delivers nothing once it is cleared
        std::function<bool ()> isGenerating;
        // Asked on delivery; the processor takes its state lock in `post` before this runs.
        std::function<MidiImportContext ()> currentContext;
        // Runs the completion on the message thread; false when it will not run.
        std::function<bool (std::function<void ()>)> post;
    };

    explicit MidiImportJob (Hooks hooks);

    // While speech generates the callback is called at once (on this thread, with the caller's locks
    // still held) with "Speech is generating — please import again later" and a context of 0 and 0.0.
    // Otherwise the file is read at the context's rate on a detached job and the completion, posted back,
    // calls the callback with the result or with "The project or sample rate changed. Import MIDI
    // again." when the context no longer holds. True when a job was started; an empty callback starts
    // nothing.
    bool start (const juce::String& path, const MidiImportContext& context, MidiImportCallback callback) const;

private:
    Hooks hooks;
};

} // namespace quillbeat
