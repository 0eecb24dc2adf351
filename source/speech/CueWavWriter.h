#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Streams the cue track to its WAV file in fixed blocks, forward only, and proves the
// finished file complete by reading it back.
namespace quillbeat
{
struct CueTrackWriteState
{
    std::int64_t writtenSamples = 0;
    std::int64_t totalSamples = 0;
    juce::AudioBuffer<float> silenceBlock;
    std::vector<int> intBlock;
    std::vector<int> zeroBlock;                      // zeroed once and never written: every stretch of silence
    std::unique_ptr<juce::AudioFormatWriter> writer; // deleting it completes the header
    std::int32_t blockSamples = 0;
    std::function<bool ()> shouldCancel;
    juce::String* error = nullptr; // the render's error text
};

// Opens a mono 16-bit WAV writer on the stream at a whole-number rate (WAV headers hold no
// fractions) and prepares the blocks. False when the writer cannot be made.
bool openCueTrackWriter (CueTrackWriteState& state, std::unique_ptr<juce::OutputStream> stream, double sampleRate,
                         std::int64_t totalSamples, std::int32_t blockSamples);

// The whole-number rate a WAV file holds for a timeline rate (halves away from zero).
double wavHeaderSampleRate (double timelineRate);

// Float to the writer's left-justified 32-bit form, ties to even.
int floatToWriterSample (float x);

bool writeSamplesChunked (CueTrackWriteState& state, const juce::AudioBuffer<float>& source, std::int64_t count,
                          bool silence);

// Silence up to startSample, then the clip; refuses to go backwards or past the end.
bool placeRenderedCue (CueTrackWriteState& state, const juce::AudioBuffer<float>& clip, std::int64_t startSample);

// The SHA-256 and size of a verified track, taken from the bytes its read-back check read.
struct CueTrackDigest
{
    juce::String sha256; // 64 lowercase hexadecimal digits
    std::int64_t bytes = 0;
};

// Reads the file back once, start to end; with a digest, that pass also hashes it.
bool verifyRenderedWav (const juce::File& file, std::int64_t sampleCount, double sampleRate, juce::String& error,
                        const std::function<bool ()>& shouldCancel, CueTrackDigest* digest = nullptr);
} // namespace quillbeat
