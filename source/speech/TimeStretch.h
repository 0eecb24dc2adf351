#pragma once

#include "speech/TimeStretchTransform.h"
#include "timeline/StretchRatio.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>

namespace quillbeat
{

// The buffer cut or zero-padded to length samples; no channels at all when length <= 0.
juce::AudioBuffer<float> fitToLength (const juce::AudioBuffer<float>& buffer, int length);

// Changes a clip's duration without changing its pitch (phase vocoder). A ratio above 1 shortens:
// 1.25 gives 1 / 1.25 of the length. Belongs to one thread at a time.
class TimeStretcher
{
public:
    TimeStretcher ();
    explicit TimeStretcher (StretchTransformKind transformKind);
    ~TimeStretcher ();

    TimeStretcher (const TimeStretcher&) = delete;
    TimeStretcher& operator= (const TimeStretcher&) = delete;

    // stretchedLength (source length, ratio) samples; one channel whenever a pass runs.
    juce::AudioBuffer<float> stretch (const juce::AudioBuffer<float>& source, double ratio);
    // The same, polling shouldStop every few dozen frames: once it answers true, a buffer of no samples.
    juce::AudioBuffer<float> stretch (const juce::AudioBuffer<float>& source, double ratio,
                                      const std::function<bool ()>& shouldStop);

    // Frees the engine; the next stretch that needs it builds it again.
    void release ();

    bool hasEngine () const noexcept { return engine != nullptr; }
    StretchTransformKind getTransformKind () const noexcept { return transformKind; }

    static constexpr int kHopSize = 512;
    static constexpr int kPadding = 1024;
    static constexpr double kBypassTolerance = 0.001;
    static constexpr double kMaxPassRatio = 1.85;
    static constexpr double kMinPassRatio = 0.55;

private:
    class Engine;

    juce::AudioBuffer<float> passes (const juce::AudioBuffer<float>& source, double ratio,
                                     const std::function<bool ()>& shouldStop);

    StretchTransformKind transformKind;
    std::unique_ptr<Engine> engine;
    bool stopped = false; // a pass of the current stretch saw shouldStop answer true
};

} // namespace quillbeat
