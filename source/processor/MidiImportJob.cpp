/*
 * Reads a MIDI file away from the calling thread and hands the timeline back only if the project
 * still matches the request. start either refuses at once or launches a detached job; the job
 * reads the file and posts a completion, which compares the context of the request with the
 * current one before it calls the callback. The callback is shared between job and completion.
 */
#include "processor/MidiImportJob.h"

#include "common/UiTexts.h"
#include "processor/PostingHelpers.h"
#include "processor/SameSampleRate.h"
#include "timeline/MidiTimelineImport.h"

#include <memory>

namespace quillbeat
{
namespace
{
MidiImportDelivery refusal (const juce::String& message, const MidiImportContext& context)
{
    MidiImportDelivery delivery;
    delivery.message = message;
    delivery.context = context;
    return delivery;
}

MidiImportDelivery deliveryOf (MidiImportResult result, const juce::String& path, const MidiImportContext& context)
{
    MidiImportDelivery delivery;
    // A timeline that arrives together with an error text is still passed on, but with ok false
    // and no log line.
    delivery.ok = result.timeline.has_value () && result.error.isEmpty ();
    // The log line reads the timeline, so it has to be built before the timeline is moved out of
    // the result.
    if (delivery.ok)
        delivery.logLine = midiImportLogLine (path, *result.timeline);
    delivery.timeline = std::move (result.timeline);
    delivery.message = std::move (result.error);
    delivery.warnings = std::move (result.warnings);
    delivery.context = context;
    return delivery;
}

bool stillFits (const MidiImportContext& asked, const MidiImportContext& now)
{
    // Both parts must hold: an import asked for at 48000 Hz is refused once the project runs at
    // 44100 Hz, even if the request id is unchanged.
    return asked.requestId == now.requestId && isSameSampleRate (asked.sampleRate, now.sampleRate);
}

MidiImportResult readMidi (const juce::String& path, double sampleRate)
{
    MidiImportResult result;
    // A dropped file always comes with an absolute path; anything else names no file.
    if (!juce::File::isAbsolutePath (path))
        result.error = textMIDIFileNotFound ();
    else
        importMidiTimeline (result, juce::File (path), sampleRate);
    return result;
}

// On the job's thread: reads the file, then posts the completion that checks the context and delivers.
void readAndPost (const MidiImportJob::Hooks& hooks, const juce::String& path, const MidiImportContext& context,
                  const std::shared_ptr<MidiImportCallback>& pending)
{
    auto result = readMidi (path, context.sampleRate);
    // If the owner closed while the file was being read, the result is dropped here and the
    // callback is not called.
    if (!isTokenAlive (hooks.aliveToken) || hooks.post == nullptr)
        return;
    hooks.post (
        [hooks, path, context, pending, result = std::move (result)] () mutable
        {
            // Without a currentContext hook the request is compared with a default context.
            const auto now = hooks.currentContext != nullptr ? hooks.currentContext () : MidiImportContext{};
            (*pending) (stillFits (context, now) ? deliveryOf (std::move (result), path, context)
                                                 : refusal (textProjectOrRateChanged (), context));
        });
}
} // namespace

juce::String midiImportLogLine (const juce::String& path, const ProjectTimeline& timeline)
{
    // juce::File expects an absolute path, so any other text is logged as it stands.
    const auto name = juce::File::isAbsolutePath (path) ? juce::File (path).getFileName () : path;
    return "MIDI " + name + " | bars=" + juce::String (timeline.totalBars) +
           " | tempoChanges=" + juce::String (static_cast<int> (timeline.tempoChanges.size ())) +
           " | tsChanges=" + juce::String (static_cast<int> (timeline.timeSigChanges.size ()));
}

MidiImportJob::MidiImportJob (Hooks h) : hooks (std::move (h)) {}

bool MidiImportJob::start (const juce::String& path, const MidiImportContext& context,
                           MidiImportCallback callback) const
{
    if (callback == nullptr)
        return false;
    if (hooks.isGenerating != nullptr && hooks.isGenerating ())
    {
        // The callback has already run when false is returned here, so false does not mean that
        // the caller heard nothing.
        callback (refusal (textSpeechGeneratingTryLater (), MidiImportContext{}));
        return false;
    }

    // One callback travels with the job and its completion; the wrappers share it instead of copying it.
    auto pending = std::make_shared<MidiImportCallback> (std::move (callback));
    // The hooks are copied into the job, which therefore does not depend on this object still
    // existing.
    return launchIfAlive (hooks.aliveToken,
                          [hooks = hooks, path, context, pending] { readAndPost (hooks, path, context, pending); });
}

} // namespace quillbeat
