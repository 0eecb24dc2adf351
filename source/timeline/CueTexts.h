#pragma once

// The words of the cues in English and Chinese, and the caption of a bar. The texts say in letters what the
// speech atoms of the same cue say in sound, so some look odd on purpose: English digit words run together
// ("onetwo"), zero is "o", the radio words are "tree", "fife" and "niner", and a Chinese meter names its
// note value first.

#include "timeline/CueEvent.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace quillbeat
{

struct ProjectTimeline;

// Digit words, indexed by the digit character '0' to '9'; empty for any other character.
juce::String englishRadioDigitWord (juce::juce_wchar digit);
juce::String englishPlainDigitWord (juce::juce_wchar digit);
juce::String chineseRadioDigitWord (juce::juce_wchar digit);
juce::String chinesePlainDigitWord (juce::juce_wchar digit);

// Number words of a time signature for 1 to 16; any other number in decimal digits.
juce::String englishCardinal (int32_t n);
juce::String chineseNumberWord (int32_t n);

juce::String barNumberText (int32_t n, BarReadingMode readingMode, AnnouncementLanguage language, bool cardinal);
juce::String chineseCardinal (int32_t n);
juce::String chineseDigitsText (int32_t n);
juce::String meterText (int32_t num, int32_t den, AnnouncementLanguage language);
juce::String tempoChangeWord (double oldBpm, double newBpm, AnnouncementLanguage language);

// "tempo | num/den" of a bar, e.g. "120 | 4/4" or "92.5 | 6/8"; empty for an unusable timeline or bar.
juce::String barCaptionText (const ProjectTimeline& timeline, int32_t bar);

} // namespace quillbeat
