#include "PackVoices.h"

namespace quillbeat::speechpack
{
namespace
{
constexpr double kEspeakPace = 220.0 / 175.0; // 220 words a minute: short atoms stretch less
// English spoken a little slower than the engines' own pace is understood better on the rendered track,
// although its cues are stretched more.
constexpr double kEnglishPace = 0.8;

// Festival's HTS voice of slt says its fricatives short: a "th" of 35 ms, which the compression of a cue to
// its slot (up to three times) smears into the vowel, so that "three" is heard as "eight" and a "fife"
// loses its "f". Its cue words start on a held fricative, as speakers do when they speak clearly.
const std::vector<Pronunciation> kHeldFricatives{
    {"three", "((th th r iy) 1)"}, {"four", "((f f ao r) 1)"},  {"five", "((f f ay v) 1)"},
    {"fife", "((f f ay f) 1)"},    {"six", "((s s ih k s) 1)"}, {"seven", "((s s eh) 1) ((v ax n) 0)"},
};
// The same voice ends its words softly: lifted, a weak consonant survives the compression and the
// product's trim of the clip's tail. Flite's rms needs neither, and is understood less with the lift.
constexpr double kFemaleWeakSoundLiftDb = 12.0;

// English comes from the voices a speech recogniser understands best on the rendered cue track (Flite's rms
// over Festival's kal_diphone, Festival's HTS voice of slt over Flite's slt); Chinese from espeak-ng, the one
// Mandarin synthesiser at hand, whose cmn-latn-pinyin reads the characters with their tones (plain cmn reads
// the pinyin with English rules).
const std::array<PackVoice, 2> kPackVoices{{
    {0, {SynthEngine::flite, "rms", kEnglishPace, {}, 0.0}, {SynthEngine::espeak, "cmn-latn-pinyin", kEspeakPace}},
    {1,
     {SynthEngine::festival, "cmu_us_slt_arctic_hts", kEnglishPace, kHeldFricatives, kFemaleWeakSoundLiftDb},
     {SynthEngine::espeak, "cmn-latn-pinyin+f3", kEspeakPace}},
}};
} // namespace

const std::array<PackVoice, 2>& packVoices ()
{
    return kPackVoices;
}

} // namespace quillbeat::speechpack
