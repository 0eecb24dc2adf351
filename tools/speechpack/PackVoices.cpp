#include "PackVoices.h"

namespace quillbeat::speechpack
{
namespace
{
constexpr double kEspeakPace = 220.0 / 175.0; // 220 words a minute: short atoms stretch less
// English spoken a little slower than the engines' own pace is understood better on the rendered track,
// although its cues are stretched more.
constexpr double kEnglishPace = 0.8;

// English comes from the voices a speech recogniser understands best on the rendered cue track (Flite's rms
// over Festival's kal_diphone, Festival's HTS voice of slt over Flite's slt); Chinese from espeak-ng, the one
// Mandarin synthesiser at hand, whose cmn-latn-pinyin reads the characters with their tones (plain cmn reads
// the pinyin with English rules).
const std::array<PackVoice, 2> kPackVoices{{
    {0, {SynthEngine::flite, "rms", kEnglishPace}, {SynthEngine::espeak, "cmn-latn-pinyin", kEspeakPace}},
    {1,
     {SynthEngine::festival, "cmu_us_slt_arctic_hts", kEnglishPace},
     {SynthEngine::espeak, "cmn-latn-pinyin+f3", kEspeakPace}},
}};
} // namespace

const std::array<PackVoice, 2>& packVoices ()
{
    return kPackVoices;
}

} // namespace quillbeat::speechpack
