#include "PackVoices.h"

namespace quillbeat::speechpack
{
namespace
{
constexpr double kEspeakPace = 220.0 / 175.0; // 220 words a minute: short atoms stretch less
// Flite's rms spoken a little slower than its own pace is understood better on the rendered track,
// although its cues are stretched more.
constexpr double kMaleEnglishPace = 0.8;
// Festival's HTS voice of slt is understood best at its own pace: slowed down, its isolated words drawn
// out get heard as two ("two" as "three o", an "eight" between words), most of all when the recogniser
// hears a cue alone. Measured on songs whose stretch ratios spread from 0.75 to 3.0 (bar words, automatic
// and fixed steps): pace 0.8 gave 92-94 % on the whole track and 81-82 % cue by cue, pace 1.0 93-96 % and
// 86-89 %, pace 1.15 89-93 % and 84-87 %.
constexpr double kFemaleEnglishPace = 1.0;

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
// over Festival's kal_diphone; Festival's HTS voice of slt over Flite's slt, 83-93 % of the bar words on
// the whole track, and espeak-ng's en-us+f3, 74-77 %); Chinese from espeak-ng, the one
// Mandarin synthesiser at hand, whose cmn-latn-pinyin reads the characters with their tones (plain cmn reads
// the pinyin with English rules).
const std::array<PackVoice, 2> kPackVoices{{
    {0, {SynthEngine::flite, "rms", kMaleEnglishPace, {}, 0.0}, {SynthEngine::espeak, "cmn-latn-pinyin", kEspeakPace}},
    {1,
     {SynthEngine::festival, "cmu_us_slt_arctic_hts", kFemaleEnglishPace, kHeldFricatives, kFemaleWeakSoundLiftDb},
     {SynthEngine::espeak, "cmn-latn-pinyin+f3", kEspeakPace}},
}};
} // namespace

const std::array<PackVoice, 2>& packVoices ()
{
    return kPackVoices;
}

} // namespace quillbeat::speechpack
