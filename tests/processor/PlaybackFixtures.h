#pragma once

// What the playback tests and benchmarks play from: a plain 4/4 timeline, a real cue WAV on disk, a host
// play-head that says what the test tells it, and a processor prepared as a host would prepare it.

#include "processor/ProcessorTestAccess.h"
#include "processor/QuillbeatAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <thread>
#include <vector>

namespace quillbeat::testing
{
constexpr double kPlaybackRate = 48000.0;
constexpr int kPlaybackBlock = 512;
constexpr juce::int64 kBarSamples = 96000; // 4/4 at 120 BPM and 48 kHz

// Bars of two seconds each; bar 1 starts at analysisStart, which the host's sample 0 stands for.
inline ProjectTimeline plainTimeline (int bars, juce::int64 analysisStart = 0, double rate = kPlaybackRate)
{
    ProjectTimeline t;
    t.sampleRate = rate;
    t.totalBars = bars;
    t.analysisStartSample = analysisStart;
    t.totalSamples = analysisStart + bars * kBarSamples;
    for (int bar = 1; bar <= bars; ++bar)
        t.barSampleMap.push_back ({bar, analysisStart + (bar - 1) * kBarSamples});
    t.buildLookupIndex ();
    return t;
}

inline PlaybackSnapshot snapshotOf (const ProjectTimeline& timeline, juce::int64 revision = 0)
{
    PlaybackSnapshot snapshot;
    snapshot.timeline = timeline;
    snapshot.timeline.buildLookupIndex ();
    snapshot.timelineRevision = revision;
    return snapshot;
}

// A mono 16-bit cue track of distinct-looking samples, as the renderer writes one.
inline juce::File writeCueWavTo (const juce::File& file, juce::int64 length, double rate = kPlaybackRate)
{
    file.deleteFile ();
    juce::AudioBuffer<float> audio (1, static_cast<int> (length));
    juce::Random random (static_cast<juce::int64> (length));
    for (int i = 0; i < audio.getNumSamples (); ++i)
        audio.setSample (0, i, random.nextFloat () * 1.6f - 0.8f);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream ().release (), rate, 1, 16, {}, 0));
    if (writer == nullptr || !writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples ()))
        return {};
    return file;
}

// The same in the test's own temporary folder.
inline juce::File writeCueWav (const juce::String& name, juce::int64 length, double rate = kPlaybackRate)
{
    return writeCueWavTo (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name), length, rate);
}

// The samples of the file as any reader of it sees them.
inline std::vector<float> readCueWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream ().release (), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio (1, static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples (), 0, true, false);
    return {audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples ()};
}

// Opens the file in the processor's preview stream as the output loading would, waits until the stream
// thread has it and (optionally) until the first blocks are ready, then marks the output ready.
inline bool openOutput (QuillbeatAudioProcessor& p, const juce::File& file, double rate = kPlaybackRate,
                        int readyBlocks = 0)
{
    auto& stream = ProcessorTestAccess::player (p).getStream ();
    stream.setSourceFile (file.getFullPathName (), rate);
    const auto snapshot = stream.waitForStreamSnapshot ();
    if (snapshot.lengthInSamples <= 0)
        return false;
    std::vector<float> probe (kStreamBlockSamples);
    for (int block = 0; block < readyBlocks; ++block)
    {
        const auto position = static_cast<juce::int64> (block) * kStreamBlockSamples;
        if (position >= snapshot.lengthInSamples)
            break;
        const auto count =
            static_cast<juce::int32> (std::min<juce::int64> (kStreamBlockSamples, snapshot.lengthInSamples - position));
        if (stream.readStreamWaiting (snapshot, position, probe.data (), count) != 0)
            return false;
    }
    stream.setReadPosition (0);
    ProcessorTestAccess::player (p).setOutputReady (true);
    return true;
}

// A host's play-head: says whatever the test last set.
class ScriptedPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition () const override { return info; }
    PositionInfo info;
};

// A host playing 4/4 at 120 BPM at the host sample, with its ppq, bar count and meter.
inline juce::AudioPlayHead::PositionInfo hostAt (juce::int64 sample, bool playing = true)
{
    juce::AudioPlayHead::PositionInfo p;
    const auto ppq = static_cast<double> (sample) / (kPlaybackRate / 2.0);
    const auto barIndex = std::floor (ppq / 4.0 + 1.0e-9);
    p.setIsPlaying (playing);
    p.setTimeInSamples (sample);
    p.setTimeInSeconds (static_cast<double> (sample) / kPlaybackRate);
    p.setPpqPosition (ppq);
    p.setPpqPositionOfLastBarStart (barIndex * 4.0);
    p.setBpm (120.0);
    p.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
    p.setBarCount (static_cast<juce::int64> (barIndex) + 1);
    return p;
}

// One block as a host hands it over: a stereo buffer with junk in it, a MIDI buffer with room reserved.
struct HostBlock
{
    explicit HostBlock (int samples = kPlaybackBlock) : audio (2, samples) { midi.ensureSize (2048); }

    void run (QuillbeatAudioProcessor& p)
    {
        for (int channel = 0; channel < audio.getNumChannels (); ++channel)
            juce::FloatVectorOperations::fill (audio.getWritePointer (channel), 0.25f, audio.getNumSamples ());
        midi.clear ();
        p.processBlock (audio, midi);
    }

    // The MIDI of the last block as bytes, event after event.
    std::vector<std::vector<juce::uint8>> midiEvents () const
    {
        std::vector<std::vector<juce::uint8>> events;
        for (const auto metadata : midi)
        {
            if (metadata.samplePosition != 0)
                events.push_back ({0xff}); // never expected: every transport message goes at sample 0
            events.emplace_back (metadata.data, metadata.data + metadata.numBytes);
        }
        return events;
    }

    bool isSilent () const
    {
        for (int channel = 0; channel < audio.getNumChannels (); ++channel)
            if (audio.getMagnitude (channel, 0, audio.getNumSamples ()) != 0.0f)
                return false;
        return true;
    }

    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
};

// Runs the body on a thread of its own, as the host's audio callback runs, and waits for it.
template<typename Body> void onAudioThread (Body&& body)
{
    std::thread audio (std::forward<Body> (body));
    audio.join ();
}

inline std::unique_ptr<QuillbeatAudioProcessor> makeProcessorOfWrapper (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<QuillbeatAudioProcessor> ();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}
} // namespace quillbeat::testing
