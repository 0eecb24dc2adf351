// Receipt of a 100 MB rendered file beside the system's sha256sum on the same file, in the same run.
#include "processor/automation/ArtifactReceipt.h"

#include "processor/automation/Sha256Sum.h"

#include <juce_cryptography/juce_cryptography.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace quillbeat;

namespace
{
// A decimal 100 MB, not a multiple of the 1 MiB chunk written below: 95 full chunks make
// 99,614,720 bytes, and the last write carries the remaining 385,280. The throughput figures
// divide by this same constant, so the file must have exactly this size.
constexpr size_t kFileBytes = 100 * 1000 * 1000;

// One file for every benchmark of the run, in a folder of its own, removed at exit.
struct HashedFile
{
    // Returns early when no folder can be made, which leaves reference empty. The benchmarks read
    // an empty reference as a failed set-up, so no separate flag is kept.
    HashedFile ()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("quillbeat-hash-XXXXXX")
                           .getFullPathName ()
                           .toStdString ();
        // mkdtemp replaces the X's in place, so pattern has to be a writable string and holds the
        // real folder path only after this call.
        if (mkdtemp (pattern.data ()) == nullptr)
            return;
        folder = juce::File (pattern);
        file = folder.getChildFile ("cue.wav");

        juce::FileOutputStream out (file);
        juce::HeapBlock<char> chunk (1 << 20);
        // The fixed seed gives the same bytes in every run, so figures from different runs compare
        // the same input.
        juce::Random random (15);
        for (size_t written = 0; written < kFileBytes; written += 1 << 20)
        {
            random.fillBitsRandomly (chunk.get (), 1 << 20);
            out.write (chunk.get (), std::min<size_t> (1 << 20, kFileBytes - written));
        }
        // The stream is still open when the reference is taken. Without the flush, bytes left in
        // its buffer would be missing from the file that sha256sum reads.
        out.flush ();
        reference = testing::sha256sumOf (file);
    }
    ~HashedFile () { folder.deleteRecursively (); }

    juce::File folder, file;
    juce::String reference;
};

const HashedFile& hashedFile ()
{
    // Built on the first call and shared from then on. Each benchmark calls this before its timed
    // loop, so writing the file and taking the reference are never timed.
    static const HashedFile instance;
    return instance;
}

void receiptOf100MB (benchmark::State& state)
{
    const auto& fixture = hashedFile ();
    if (fixture.reference.isEmpty ())
    {
        state.SkipWithError ("cannot write the file or run sha256sum");
        return;
    }
    for (auto _ : state)
    {
        AutomationArtifacts::ArtifactReceipt receipt;
        ErrorInfo error;
        if (!AutomationArtifacts::makeArtifactReceipt (fixture.file.getFullPathName (), receipt, error,
                                                       [] { return false; }) ||
            receipt.sha256 != fixture.reference)
        {
            state.SkipWithError ("receipt differs from sha256sum");
            return;
        }
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations ()) * static_cast<int64_t> (kFileBytes));
}

// The hash alone, on bytes already in memory: what the receipt's stream adds is the difference.
void juceSha256InMemory100MB (benchmark::State& state)
{
    const auto& fixture = hashedFile ();
    juce::MemoryBlock bytes;
    // The file is read before the loop, so disk time stays out of this figure.
    if (!fixture.file.loadFileAsData (bytes))
    {
        state.SkipWithError ("cannot read the file");
        return;
    }
    for (auto _ : state)
        if (juce::SHA256 (bytes).toHexString () != fixture.reference)
        {
            state.SkipWithError ("in-memory hash differs from sha256sum");
            return;
        }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations ()) * static_cast<int64_t> (kFileBytes));
}

void sha256sumOf100MB (benchmark::State& state)
{
    const auto& fixture = hashedFile ();
    // The test for an empty reference is needed as well: if the set-up and this call both gave an
    // empty string, the comparison alone would find them equal and time a failure as a success.
    for (auto _ : state)
        if (testing::sha256sumOf (fixture.file) != fixture.reference || fixture.reference.isEmpty ())
        {
            state.SkipWithError ("sha256sum failed");
            return;
        }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations ()) * static_cast<int64_t> (kFileBytes));
}
} // namespace

// Wall time is used in all three so that they stay comparable: CPU time of this process would
// leave out work done in a separate sha256sum process.
BENCHMARK (receiptOf100MB)->Unit (benchmark::kMillisecond)->UseRealTime ();
BENCHMARK (juceSha256InMemory100MB)->Unit (benchmark::kMillisecond)->UseRealTime ();
BENCHMARK (sha256sumOf100MB)->Unit (benchmark::kMillisecond)->UseRealTime ();
