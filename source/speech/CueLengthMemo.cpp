#include "speech/CueLengthMemo.h"

#include "speech/CueLengthMeasure.h"

#include <cstring>

namespace quillbeat
{
namespace
{
// Far more than a song's distinct cues at all steps; a bound so a long session cannot grow without end.
constexpr size_t kMaxRememberedLengths = 200000;
} // namespace

// FNV-1a over the atoms' UTF-8 bytes, each atom closed by its terminating zero, then the step.
uint64_t CueLengthMemo::keyOf (const CueEvent& cue, int32_t rateStep)
{
    constexpr uint64_t kPrime = 0x100000001b3ULL;
    uint64_t key = 0xcbf29ce484222325ULL;
    for (const auto& atom : cue.atomIds)
    {
        for (auto* c = atom.toRawUTF8 (); *c != 0; ++c)
            key = (key ^ static_cast<unsigned char> (*c)) * kPrime;
        key *= kPrime;
    }
    return (key ^ static_cast<uint32_t> (rateStep)) * kPrime;
}

bool CueLengthMemo::sameAtoms (const std::vector<juce::String>& a, const std::vector<juce::String>& b)
{
    if (a.size () != b.size ())
        return false;
    for (size_t i = 0; i < a.size (); ++i)
        if (std::strcmp (a[i].toRawUTF8 (), b[i].toRawUTF8 ()) != 0)
            return false;
    return true;
}

std::optional<int64_t> CueLengthMemo::find (const CueEvent& cue, int32_t rateStep) const
{
    const auto key = keyOf (cue, rateStep);
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = lengths.find (key);
    if (found == lengths.end () || found->second.rateStep != rateStep || !sameAtoms (found->second.atoms, cue.atomIds))
        return std::nullopt;
    return found->second.length;
}

void CueLengthMemo::remember (const CueEvent& cue, int32_t rateStep, int64_t length)
{
    const auto key = keyOf (cue, rateStep);
    const std::lock_guard<std::mutex> lock (mutex);
    if (lengths.size () >= kMaxRememberedLengths)
        lengths.clear ();
    lengths.insert_or_assign (key, Entry{cue.atomIds, rateStep, length});
}

size_t CueLengthMemo::size () const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return lengths.size ();
}

int64_t measureCueLengthRemembered (CueRenderContext& context, const CueEvent& cue, int32_t rateStep,
                                    juce::String& error, CueLengthMemo* memo)
{
    error.clear ();
    if (cue.atomIds.empty () || !cue.enabled)
        return 0;
    if (memo != nullptr)
        if (const auto known = memo->find (cue, rateStep))
            return *known;
    const auto length = measureCueAudioLength (context, cue, rateStep, error, {}, nullptr);
    if (memo != nullptr && length > 0)
        memo->remember (cue, rateStep, length);
    return length;
}
} // namespace quillbeat
