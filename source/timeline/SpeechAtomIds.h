#pragma once

// The grammar of speech atom ids: the names of the prerecorded clips that voice a cue. Every id the
// planner, the renderer or the speech pack builder uses is made, parsed or listed here, nowhere else.

#include "timeline/CueEvent.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace quillbeat
{

using AtomIdList = std::vector<juce::String>;

// Builders: the atom ids of a cue, in speaking order.
AtomIdList barNumberAtoms (int32_t n, BarReadingMode readingMode, AnnouncementLanguage language, bool cardinal);
AtomIdList cardinalAtoms (int32_t n);
AtomIdList chineseNumberAtoms (int32_t n);
AtomIdList timeSigPhraseAtoms (int32_t num, int32_t den, AnnouncementLanguage language);
AtomIdList tempoPhraseAtoms (double oldBpm, double newBpm, AnnouncementLanguage language);

// Single ids; empty when the input is out of range.
juce::String conciseDigitAtom (int32_t digit);
juce::String runAtom (int32_t digit, int32_t length);
juce::String cardinalPhraseAtom (int32_t n);
// The position-marked form ("/ini", "/mid", "/fin") of a Chinese concise digit id that is the index-th of
// count ids; empty for a count below 2 and for every other kind of id.
juce::String positionalDigitAtom (const juce::String& id, int32_t index, int32_t count);

// Appenders; an empty id is never added.
void appendDigitAtom (AtomIdList& list, int32_t digit);
void appendRunChunks (AtomIdList& list, int32_t maxRun, int32_t digit, int32_t count);
void appendDigitRunAtoms (AtomIdList& list, int32_t maxRun, int32_t n);

// Parsers; each returns false and leaves its outputs alone when the id does not match.
bool parseRunAtom (const juce::String& id, int32_t& digit, int32_t& count);
bool parseConciseDigitsAtom (const juce::String& id, juce::String& baseId);
bool parseCardinalPhraseAtom (const juce::String& id, int32_t& n);

// True for the numbers that have a phrase id: 11 to 19, the whole tens to 90, the whole hundreds to 900.
bool hasCardinalPhrase (int32_t n);

// Length estimate in atom units: a run weighs its count, a phrase 2, any other id 1, the empty id 0.
int32_t atomWeight (const juce::String& id);
int32_t sumAtomWeights (const AtomIdList& ids);

// The ranges for which listSpeechAtomIds enumerates ids.
struct SpeechAtomIdRanges
{
    int32_t firstBar = 1; // spoken bar numbers firstBar..lastBar (values below 1 are skipped)
    int32_t lastBar = 9999;
    int32_t maxMeterNumerator = 255;    // meter numerators 1..maxMeterNumerator
    int32_t maxMeterDenominator = 64;   // meter denominators 1..maxMeterDenominator
    bool includePositionalForms = true; // also the "/ini", "/mid", "/fin" forms the renderer asks for first
};

// Every atom id a speech pack should hold so that any cue within the ranges can be voiced: the ids the
// builders produce for every bar number in both reading modes, both languages, with and without cardinal
// reading; for every meter in both languages; both tempo words in both languages; and the parts from which
// the renderer composes run and phrase ids. With includePositionalForms, also the position-marked digit
// forms; those are optional in a pack (the renderer falls back to the plain digit). Sorted, no duplicates.
AtomIdList listSpeechAtomIds (const SpeechAtomIdRanges& ranges = {});

} // namespace quillbeat
