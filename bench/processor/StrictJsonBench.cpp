// The strict request reader beside JUCE's own parser on the same text: a typical request, and a frame of the
// largest size the automation socket takes.
#include "common/StrictJson.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace quillbeat;

namespace
{
const std::string kRequest =
    R"({"schemaVersion":1,"operation":"settings.update","requestId":"update-0001",)"
    R"("instanceId":"standalone-0123456789abcdef0123456789abcdef","documentId":"document.0123456789abcdef0123456789abcdef",)"
    R"("expectedRevision":12,"params":{"patch":{"settings":{"language":"en","readingMode":"military","rateStep":2,)"
    R"("announceTempo":true,"cueEdits":[{"barId":"bar-17","kind":"bar","rateStep":-1,"mute":false},)"
    R"({"barId":"bar-18","kind":"tempo","pointId":"tempo-3","mute":true}],"desktop":{"startEnabled":true,)"
    R"("startBar":5,"endEnabled":true,"endBar":64},"label":"Verse \u00e9l\u00e8ve \ud83c\udfb5"}}}})";

// A mebibyte of events as a report page would hold them.
std::string mebibyteFrame ()
{
    std::string text = "[";
    // The size is checked before an event is added, so the margin of 128 bytes must exceed the
    // longest event. Events here stay well below that, and the finished frame ends just under
    // 1,048,576 bytes.
    for (int bar = 1; text.size () < (1 << 20) - 128; ++bar)
        text += R"({"bar":)" + std::to_string (bar) + R"(,"startSample":)" + std::to_string (bar * 96000LL) +
                R"(,"text":"bar )" + std::to_string (bar) + R"(","gain":0.875},)";
    // Every event ends with a comma; the last one is overwritten by the closing bracket, which
    // keeps the array valid without a special case in the loop.
    text.back () = ']';
    return text;
}

void run (benchmark::State& state, const std::string& text, bool strict)
{
    // Converted once outside the loop, so JUCE's parser is not charged for building its string
    // from UTF-8.
    const juce::String juceText (juce::CharPointer_UTF8 (text.c_str ()));
    for (auto _ : state)
    {
        // A new value in each pass, so both parsers start from an empty result and both pay for
        // freeing the parsed tree.
        juce::var value;
        if (strict)
            benchmark::DoNotOptimize (parseStrictJson (text.data (), text.size (), value));
        else
            value = juce::JSON::parse (juceText);
        benchmark::DoNotOptimize (value);
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations ()) * static_cast<int64_t> (text.size ()));
}

void BM_StrictJson_Request (benchmark::State& state)
{
    run (state, kRequest, true);
}

void BM_JuceJson_Request (benchmark::State& state)
{
    run (state, kRequest, false);
}

void BM_StrictJson_MebibyteFrame (benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count; the
    // static keeps the frame from being built again each time.
    static const auto frame = mebibyteFrame ();
    run (state, frame, true);
}

void BM_JuceJson_MebibyteFrame (benchmark::State& state)
{
    static const auto frame = mebibyteFrame ();
    run (state, frame, false);
}
} // namespace

BENCHMARK (BM_StrictJson_Request);
BENCHMARK (BM_JuceJson_Request);
BENCHMARK (BM_StrictJson_MebibyteFrame)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_JuceJson_MebibyteFrame)->Unit (benchmark::kMillisecond);
