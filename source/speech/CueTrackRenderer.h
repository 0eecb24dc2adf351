#pragma once

#include "speech/CueRenderContext.h"
#include "speech/CueRenderLimits.h"
#include "speech/CueRenderReport.h"
#include "speech/CueWavWriter.h"
#include "speech/SpeechAssetLibrary.h"
#include "speech/TimeStretch.h"
#include "timeline/BarCueOverrides.h"
#include "timeline/CueEvent.h"
#include "timeline/ProjectTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

// Renders the planned cues of a timeline into the verified mono cue track, bar by bar, streaming to the file.
namespace quillbeat
{
// Takes a stretched cue and its start; it may keep the clip's samples by moving them out.
using CuePlacer = std::function<bool (juce::AudioBuffer<float>&, std::int64_t)>;

// What differs between the track's and the audition's use of one bar's work. The audition leaves
// everything but the cancel predicate, the rate step, the override and the origin empty.
struct BarCueRenderOptions
{
    std::function<bool ()> shouldCancel;
    std::int32_t rateStep = -1; // the global announce step, -1 automatic
    const BarCueOverride* override = nullptr;
    std::int64_t originSample = 0; // sample of barBuffer[0]; with a placer, where offsets count from
    bool* unfit = nullptr;         // with it, a bar that cannot fit at the fastest rate is not an error
    std::vector<CueRenderEvent*> barEvents;
    const CueRenderLimits* limits = nullptr;
    CuePlacer placer; // empty: mix into barBuffer
    CueRenderReport* report = nullptr;
};

// How a track render spreads its work. Bars are prepared (assembled, laid out, stretched) by `workers`
// threads, each with its own copy of the voice, clip cache and stretcher, a bounded window ahead of the
// calling thread, which alone writes the file, in order; the track is the same byte for byte whatever
// the count. With workers the cancel predicate is polled from them too, so it must be safe on any thread.
struct CueTrackRenderOptions
{
    int workers = 0;                  // 0 or 1: every bar is prepared on the calling thread
    bool belowNormalPriority = false; // the workers give way to the host's and the desktop's threads
    // The bytes of stretched cues prepared bars may hold ahead of the writer; 0: the queue's own bound.
    std::size_t windowBytes = 0;
    // After each bar with cues is written, on the calling thread: that bar and the timeline's bar count.
    std::function<void (std::int32_t bar, std::int32_t totalBars)> onBarWritten;
    // When given, the SHA-256 and size of the track as its read-back check read it; set once it is verified.
    CueTrackDigest* digest = nullptr;
};

// The track is written beside outputFile and takes its place only once verified: on any failure, a
// cancel included, a file already there stays as it was. Never throws; what is caught becomes the error.
bool renderCueTrack (const juce::File& outputFile, const ProjectTimeline& timeline, const std::vector<CueEvent>& cues,
                     SpeechAssetLibrary& library, juce::String& error, const std::function<bool ()>& shouldCancel,
                     std::int32_t rateStep, const std::vector<BarCueOverride>& overrides,
                     std::vector<std::int32_t>* unfitBars, CueRenderReport* report,
                     const CueTrackRenderOptions& options = {});

// Lays out, stretches and places the cues of one bar; the core shared by the track and the audition.
bool renderBarCues (juce::AudioBuffer<float>& barBuffer, const ProjectTimeline& timeline, std::int32_t bar,
                    const std::vector<const CueEvent*>& barCues, CueRenderContext& context, TimeStretcher& stretcher,
                    juce::String& error, const BarCueRenderOptions& options);

// Adds the clip x 0.9 into the buffer at offset; count <= 0 or above the clip's length means the whole clip.
// Returns how many samples were added.
std::int32_t mixScaledInto (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& clip, std::int64_t offset,
                            std::int32_t count);

// A bar's cues in voicing order: (order, kind).
void sortBarCues (std::vector<const CueEvent*>& barCues);
} // namespace quillbeat
