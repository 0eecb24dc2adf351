/*
 * Keeps measured cue lengths in a hash table, so that a repeated question about the same atoms and
 * rate step skips the measuring. measureCueLengthRemembered asks find first, measures on a miss
 * and hands a positive length to remember. The table is keyed by a hash of the atoms, and the
 * stored atoms are compared as well before a length is used. Hashing happens before the mutex is
 * taken, which keeps the locked part short.
 */
#include "speech/CueLengthMemo.h"

#include "speech/CueLengthMeasure.h"

#include <cstring>

namespace quillbeat
{
namespace
{
// Far more than a song's distinct cues; a bound so a long session cannot grow without end.
constexpr size_t kMaxRememberedCues = 100000;
constexpr int32_t kSlowestKeptStep = -1; // the automatic step, measured as the renderer measures it
} // namespace

// FNV-1a over the atoms' UTF-8 bytes, each atom closed by its terminating zero.
uint64_t CueLengthMemo::keyOf (const CueEvent& cue)
{
    constexpr uint64_t kPrime = 0x100000001b3ULL;
    uint64_t key = 0xcbf29ce484222325ULL;
    for (const auto& atom : cue.atomIds)
    {
        for (auto* c = atom.toRawUTF8 (); *c != 0; ++c)
            key = (key ^ static_cast<unsigned char> (*c)) * kPrime;
        // XOR with a zero byte changes nothing, so closing an atom is just this multiplication. It
        // makes the atoms "ab", "c" and the atoms "a", "bc" different byte runs.
        key *= kPrime;
    }
    return key;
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

std::optional<size_t> CueLengthMemo::slotOf (int32_t rateStep)
{
    // Step -1 lands in slot 0 and step 5 in slot 6; step 6 would be slot 7 and is not kept. The
    // subtraction runs in 64 bits, so no int32 step can overflow it.
    const auto slot = static_cast<int64_t> (rateStep) - kSlowestKeptStep;
    if (slot < 0 || slot >= static_cast<int64_t> (kKeptSteps))
        return std::nullopt;
    return static_cast<size_t> (slot);
}

std::optional<int64_t> CueLengthMemo::find (const CueEvent& cue, int32_t rateStep) const
{
    const auto slot = slotOf (rateStep);
    if (!slot)
        return std::nullopt;
    const auto key = keyOf (cue);
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = lengths.find (key);
    if (found == lengths.end () || found->second.lengths[*slot] < 1 || !sameAtoms (found->second.atoms, cue.atomIds))
        return std::nullopt;
    return found->second.lengths[*slot];
}

void CueLengthMemo::remember (const CueEvent& cue, int32_t rateStep, int64_t length)
{
    const auto slot = slotOf (rateStep);
    if (!slot || length < 1)
        return;
    const auto key = keyOf (cue);
    const std::lock_guard<std::mutex> lock (mutex);
    auto entry = lengths.find (key);
    // A cue whose hash collides takes over the entry, and the fresh Entry also drops the old cue's
    // lengths at the other steps.
    if (entry == lengths.end () || !sameAtoms (entry->second.atoms, cue.atomIds))
    {
        // Clearing invalidates the iterator, which the next statement assigns anew.
        if (lengths.size () >= kMaxRememberedCues)
            lengths.clear ();
        entry = lengths.insert_or_assign (key, Entry{cue.atomIds, {}}).first;
    }
    entry->second.lengths[*slot] = length;
}

size_t CueLengthMemo::size () const
{
    const std::lock_guard<std::mutex> lock (mutex);
    size_t known = 0;
    for (const auto& [key, entry] : lengths)
        for (const auto length : entry.lengths)
            known += length > 0 ? 1 : 0;
    return known;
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
