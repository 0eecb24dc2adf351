/*
 * Exercises per-bar cue overrides: what makes one empty or edited, how two compare, how a set
 * survives JSON, and how it changes a planned cue list. overrideFor and makeSong build inputs in
 * memory, while readJson and writeJson wrap the reader and writer so that cases can be given or
 * checked as text. Several tests walk a table whose rows hold a lambda that edits one override,
 * with the row name printed on failure. Placements are in ticks from the start of the bar, with
 * 960 ticks to a beat in 4/4. The tests share no mutable state, so they can run in any order.
 */
#include "timeline/BarCueOverrides.h"

#include "common/JsonWriter.h"
#include "timeline/CueList.h"
#include "timeline/ProjectTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace quillbeat
{
namespace
{
// The tests that build cue lists share this language and reading mode, which is why they expect
// words such as "three" and atom ids that begin with atom/en/concise.
constexpr auto en = AnnouncementLanguage::english;
constexpr auto concise = BarReadingMode::concise;

// Each meter entry gives the bar, the numerator and the denominator, so {1, 6, 8} means 6/8 from
// bar 1. No tempo changes are added, so the timeline's own default tempo applies.
ProjectTimeline makeSong (int bars, std::vector<TimeSigChange> meters = {})
{
    ProjectTimeline song;
    song.sampleRate = 48000.0;
    song.totalBars = bars;
    song.timeSigChanges = std::move (meters);
    // The copy has to come after the rate, bar count and meters are set, because they decide where
    // bars fall. The start of bar bars + 1 is the first sample after the last bar, which is the
    // song's length.
    const ProjectTimeline probe (song);
    song.totalSamples = probe.sampleAt (bars + 1, 1.0);
    return song;
}

// Starts from a default override, so a case names just the fields it is about and the rest stay
// unset.
BarCueOverride overrideFor (int bar, const std::function<void (BarCueOverride&)>& edit)
{
    BarCueOverride o;
    o.bar = bar;
    edit (o);
    return o;
}

// Parsing raw text lets a case hold values the writer would not produce, such as a null ratio or
// 1e400.
std::vector<BarCueOverride> readJson (const char* json)
{
    return readCueOverrides (juce::JSON::parse (json));
}

// The single-line form has fixed spacing and key order, so a test can compare the complete text.
juce::String writeJson (const std::vector<BarCueOverride>& overrides)
{
    return toSingleLineJson (writeCueOverrides (overrides));
}

// hasEdits is narrower than isEmpty. An automatic stretch makes an override non-empty but is not
// an edit, and the tests pin down where the two answers part.
TEST (BarCueOverrides, EmptinessAndEdits)
{
    struct Case
    {
        const char* name;
        std::function<void (BarCueOverride&)> edit;
        bool empty;
        bool edits;
    };
    const Case cases[] = {
        {"nothing", [] (BarCueOverride&) {}, true, false},
        {"text", [] (BarCueOverride& o) { o.speechTextOverride = "5"; }, false, true},
        {"rate override", [] (BarCueOverride& o) { o.rateOverride = -1; }, false, true},
        {"kind rate", [] (BarCueOverride& o) { o.tempoRate = 2; }, false, true},
        {"mute", [] (BarCueOverride& o) { o.muteTimeSig = true; }, false, true},
        {"grid index", [] (BarCueOverride& o) { o.barGridIndex = 0; }, false, true},
        {"placement with duration",
         [] (BarCueOverride& o) {
             // A start of 0 is a real pin and not a missing value, because the optional itself
             // says whether a placement exists.
             o.barPlacement = CuePlacement{0, 480, true};
         },
         false, true},
        {"start-only placement",
         [] (BarCueOverride& o) {
             o.barPlacement = CuePlacement{960, 0, false};
         },
         false, true},
        {"start-only placement with auto stretch",
         [] (BarCueOverride& o)
         {
             // The same start-only placement counts as an edit in the row before. Next to an
             // automatic stretch of its own kind it no longer does, although the override still is
             // not empty.
             o.tempoPlacement = CuePlacement{960, 0, false};
             o.tempoStretch = CueStretch{1.4, CueStretchSource::automatic};
         },
         false, false},
        {"auto stretch alone",
         [] (BarCueOverride& o) {
             o.barStretch = CueStretch{1.4, CueStretchSource::automatic};
         },
         false, false},
        {"manual stretch",
         [] (BarCueOverride& o) {
             // The ratio is the same 1.4 as in the automatic rows, so the source alone turns the
             // stretch into an edit.
             o.timeSigStretch = CueStretch{1.4, CueStretchSource::discreteRate};
         },
         false, true},
        {"follow stretch",
         [] (BarCueOverride& o) {
             // A ratio of 1.0 leaves the speed as it is, yet a stored follow source still counts
             // as an edit.
             o.barStretch = CueStretch{1.0, CueStretchSource::follow};
         },
         false, true},
    };
    for (const auto& c : cases)
    {
        // Bar 4 is set for the "nothing" row too, and that row must still be empty: a bar number
        // alone is not content.
        const auto o = overrideFor (4, c.edit);
        EXPECT_EQ (o.isEmpty (), c.empty) << c.name;
        EXPECT_EQ (o.hasEdits (), c.edits) << c.name;
    }
}

// Equality skips a duration that is not in force and tolerates tiny ratio differences, while a
// change of bar, source, start, text, mute or grid index makes two overrides differ.
TEST (BarCueOverrides, EqualityComparesWhatMatters)
{
    // The rows write through barPlacement and tempoStretch with the arrow operator, so both must
    // be set here. The duration of 7 is stored while hasDuration is false, which lets one row
    // change it to 99 without breaking equality.
    const auto base = overrideFor (3,
                                   [] (BarCueOverride& o)
                                   {
                                       o.barPlacement = CuePlacement{960, 7, false};
                                       o.tempoStretch = CueStretch{1.25, CueStretchSource::discreteRate};
                                   });
    struct Case
    {
        const char* name;
        std::function<void (BarCueOverride&)> edit;
        bool equal;
    };
    // The ratio tolerance is 1e-9: 1.25 + 1e-10 still equals 1.25, while 1.25 + 1e-8 does not.
    const Case cases[] = {
        {"same", [] (BarCueOverride&) {}, true},
        {"duration ignored without hasDuration", [] (BarCueOverride& o) { o.barPlacement->durationTicks = 99; }, true},
        {"ratio within 1e-9", [] (BarCueOverride& o) { o.tempoStretch->ratio += 1.0e-10; }, true},
        {"ratio beyond 1e-9", [] (BarCueOverride& o) { o.tempoStretch->ratio += 1.0e-8; }, false},
        {"source", [] (BarCueOverride& o) { o.tempoStretch->source = CueStretchSource::endpointCustom; }, false},
        {"start", [] (BarCueOverride& o) { o.barPlacement->startTicks = 961; }, false},
        {"has duration", [] (BarCueOverride& o) { o.barPlacement->hasDuration = true; }, false},
        {"bar", [] (BarCueOverride& o) { o.bar = 4; }, false},
        {"text", [] (BarCueOverride& o) { o.speechTextOverride = "x"; }, false},
        {"mute", [] (BarCueOverride& o) { o.muteTempo = true; }, false},
        {"grid", [] (BarCueOverride& o) { o.tempoGridIndex = 1; }, false},
    };
    for (const auto& c : cases)
    {
        // Each row edits a fresh copy, so changes do not pile up from one row to the next.
        auto changed = base;
        c.edit (changed);
        EXPECT_EQ (changed == base, c.equal) << c.name;
    }
}

TEST (BarCueOverrides, PerKindFieldsAndUnknownKinds)
{
    // Each kind of field is set for one cue kind only, so an accessor that picked the wrong kind
    // would return nothing or the wrong value.
    auto o = overrideFor (2,
                          [] (BarCueOverride& x)
                          {
                              x.timeSigPlacement = CuePlacement{480, 0, false};
                              x.tempoRate = 4;
                              x.barStretch = CueStretch{2.0, CueStretchSource::endpointCustom};
                              x.muteTempo = true;
                              x.barGridIndex = 3;
                          });
    EXPECT_EQ (o.placementFor (CueKind::TimeSig)->startTicks, 480);
    EXPECT_FALSE (o.placementFor (CueKind::Bar).has_value ());
    EXPECT_EQ (o.rateFor (CueKind::Tempo), 4);
    EXPECT_EQ (o.stretchFor (CueKind::Bar)->ratio, 2.0);
    EXPECT_TRUE (o.isMuted (CueKind::Tempo));
    EXPECT_FALSE (o.isMuted (CueKind::Bar));
    EXPECT_EQ (o.gridIndexFor (CueKind::Bar), 3);
    // Kinds outside the known ones must read as "nothing set" and give null slots, so callers have
    // to check a slot before writing through it.
    for (int32_t unknown : {-1, 3, 99})
    {
        EXPECT_FALSE (o.placementFor (unknown) || o.rateFor (unknown) || o.stretchFor (unknown) ||
                      o.gridIndexFor (unknown) || o.isMuted (unknown));
        EXPECT_EQ (o.placementSlot (unknown), nullptr);
        EXPECT_EQ (o.muteSlot (unknown), nullptr);
    }
    *o.muteSlot (CueKind::Bar) = true;
    // The slot points into the override itself, so the write above lands in muteBar, which was
    // false until then.
    EXPECT_TRUE (o.muteBar);
    // A source value outside the enum falls back to the name "follow", so the writer still has a
    // valid name to store.
    EXPECT_EQ (cueStretchSourceName (static_cast<CueStretchSource> (9)), "follow");
    // Keys order by their first member and then by the second: {2, 1} comes before {2, 2}, and {1,
    // 2} before {2, 0} even though 2 is greater than 0.
    EXPECT_TRUE ((CueBlockKey{2, 1}) < (CueBlockKey{2, 2}));
    EXPECT_TRUE ((CueBlockKey{1, 2}) < (CueBlockKey{2, 0}));
}

// Compares complete strings, so a change in key order, spacing, number format or the version field
// "v" fails here.
TEST (BarCueOverrides, WritesTheDocumentedForm)
{
    const auto example = overrideFor (12,
                                      [] (BarCueOverride& o)
                                      {
                                          o.barPlacement = CuePlacement{1920, 480, true};
                                          o.tempoStretch = CueStretch{1.25, CueStretchSource::discreteRate};
                                          o.muteTimeSig = true;
                                      });
    // The default override holds nothing and is left out, so two inputs give an array of one.
    // Unset fields are left out as well and not written as null.
    EXPECT_EQ (writeJson ({example, BarCueOverride{}}),
               "[{\"v\": 3, \"bar\": 12, \"barPlacement\": {\"startTicks\": 1920, \"durationTicks\": 480}, "
               "\"tempoStretch\": {\"ratio\": 1.25, \"source\": \"discreteRate\"}, \"muteTimeSig\": true}]");

    // Grid indexes replace a placement under the same key, in its place, or come last.
    const auto grid = overrideFor (5,
                                   [] (BarCueOverride& o)
                                   {
                                       // This placement is lost on writing, because the bar's grid
                                       // index takes over the "barPlacement" key where it stands.
                                       // The tempo kind has no placement to replace, so its grid
                                       // index ends up after "muteBar".
                                       o.barPlacement = CuePlacement{100, 0, true};
                                       o.barGridIndex = 2;
                                       o.tempoGridIndex = 7;
                                       o.muteBar = true;
                                       // Out-of-range values are repaired on the way out: ratio
                                       // 10.0 is written as 3.0 and the unknown source 7 as
                                       // "follow".
                                       o.timeSigStretch = CueStretch{10.0, static_cast<CueStretchSource> (7)};
                                       // NaN has no JSON form, so the writer stores 1.0 in its
                                       // place and keeps the source.
                                       o.tempoStretch = CueStretch{std::nan (""), CueStretchSource::automatic};
                                   });
    EXPECT_EQ (writeJson ({grid}), "[{\"v\": 3, \"bar\": 5, \"barPlacement\": {\"gridIndex\": 2}, "
                                   "\"timeSigStretch\": {\"ratio\": 3.0, \"source\": \"follow\"}, "
                                   "\"tempoStretch\": {\"ratio\": 1.0, \"source\": \"auto\"}, \"muteBar\": true, "
                                   "\"tempoPlacement\": {\"gridIndex\": 7}}]");

    // A duration of 0 with hasDuration set is written as 1. The reader takes 0 as "no duration",
    // so writing 0 would lose the flag on the next load.
    const auto shortDuration = overrideFor (1, [] (BarCueOverride& o) { o.tempoPlacement = CuePlacement{0, 0, true}; });
    EXPECT_EQ (writeJson ({shortDuration}),
               "[{\"v\": 3, \"bar\": 1, \"tempoPlacement\": {\"startTicks\": 0, \"durationTicks\": 1}}]");
    EXPECT_EQ (writeJson ({}), "[]");
}

// Fills the fields other than grid indexes, which are tested alone below because on writing they
// take over the key of a placement of the same kind.
TEST (BarCueOverrides, FullOverrideSurvivesTheRoundTrip)
{
    const auto full = overrideFor (37,
                                   [] (BarCueOverride& o)
                                   {
                                       // Non-ASCII text checks that the characters survive both
                                       // the writer and the parser.
                                       o.speechTextOverride = juce::String::fromUTF8 ("三七");
                                       o.rateOverride = -1;
                                       o.barPlacement = CuePlacement{0, 1440, true};
                                       o.timeSigPlacement = CuePlacement{1920, 0, false};
                                       o.tempoPlacement = CuePlacement{2880, 960, true};
                                       // Rate 0 is a stored choice and must come back as 0, not as
                                       // an unset field.
                                       o.barRate = 0;
                                       o.timeSigRate = 3;
                                       o.tempoRate = 5;
                                       o.barStretch = CueStretch{0.75, CueStretchSource::endpointCustom};
                                       // A ratio with many decimals checks that the text keeps
                                       // enough digits for the 1e-9 tolerance of the comparison.
                                       o.timeSigStretch = CueStretch{1.6129032258064517, CueStretchSource::automatic};
                                       o.tempoStretch = CueStretch{3.0, CueStretchSource::discreteRate};
                                       o.muteBar = true;
                                       o.muteTimeSig = true;
                                       o.muteTempo = true;
                                   });
    const auto text = writeJson ({full});
    const auto read = readCueOverrides (juce::JSON::parse (text));
    ASSERT_EQ (read.size (), 1u) << text;
    EXPECT_TRUE (read[0] == full) << text;

    auto gridOnly = overrideFor (8, [] (BarCueOverride& o) { o.timeSigGridIndex = 6; });
    const auto back = readCueOverrides (juce::JSON::parse (writeJson ({gridOnly})));
    ASSERT_EQ (back.size (), 1u);
    EXPECT_TRUE (back[0] == gridOnly);
}

// The reader repairs bad values inside an entry where it can, and drops entries that end up with
// nothing in them.
TEST (BarCueOverrides, ReadingClampsAndSkips)
{
    struct Case
    {
        const char* name;
        const char* json;
        std::function<void (BarCueOverride&)> expected; // applied to an override of bar 1
    };
    // Starts clamp to 0 or more, and a duration of 0 or less means none. Rates clamp to 0 to 5, so
    // -7 gives 0 and 9 gives 5, while rateOverride also accepts -1. Ratios clamp to 0.75 to 3.0.
    const Case cases[] = {
        {"ticks alias", R"([{"bar": 1, "barPlacement": {"ticks": 480}}])",
         [] (BarCueOverride& o) {
             o.barPlacement = CuePlacement{480, 0, false};
         }},
        {"negative start, no duration", R"([{"bar": 1, "tempoPlacement": {"startTicks": -5, "durationTicks": 0}}])",
         [] (BarCueOverride& o) {
             o.tempoPlacement = CuePlacement{0, 0, false};
         }},
        {"negative duration", R"([{"bar": 1, "barPlacement": {"startTicks": 10, "durationTicks": -3}}])",
         [] (BarCueOverride& o) {
             o.barPlacement = CuePlacement{10, 0, false};
         }},
        {"start beats ticks and grid",
         R"([{"bar": 1, "barPlacement": {"startTicks": 20, "ticks": 40, "gridIndex": 3, "durationTicks": 5}}])",
         [] (BarCueOverride& o) {
             // All three position keys are present and "startTicks" wins: the result is 20, not
             // 40, and no grid index is kept.
             o.barPlacement = CuePlacement{20, 5, true};
         }},
        {"grid index", R"([{"bar": 1, "timeSigPlacement": {"gridIndex": -4}}])",
         [] (BarCueOverride& o) { o.timeSigGridIndex = 0; }},
        {"stretch clamps",
         R"([{"bar": 1, "barStretch": {"ratio": 10}, "tempoStretch": {"ratio": null, "source": "auto"}}])",
         [] (BarCueOverride& o)
         {
             o.barStretch = CueStretch{3.0, CueStretchSource::follow};
             // A null ratio ends at the lower limit of 0.75 and the stretch is kept. A missing
             // ratio is different: it drops the stretch, as the dropped list below shows.
             o.tempoStretch = CueStretch{0.75, CueStretchSource::automatic};
         }},
        {"source names are case-sensitive",
         R"([{"bar": 1, "timeSigStretch": {"ratio": 1.5, "source": "Auto"}, "barStretch": {"ratio": 2, "source": "endpointCustom"}}])",
         [] (BarCueOverride& o)
         {
             // "Auto" is not "auto", so it falls back to follow while the ratio of 1.5 is kept.
             o.timeSigStretch = CueStretch{1.5, CueStretchSource::follow};
             o.barStretch = CueStretch{2.0, CueStretchSource::endpointCustom};
         }},
        {"rate clamps", R"([{"bar": 1, "rateOverride": -1, "barRate": -7, "timeSigRate": 9, "tempoRate": null}])",
         [] (BarCueOverride& o)
         {
             o.rateOverride = -1;
             o.barRate = 0;
             o.timeSigRate = 5;
             o.tempoRate = 0;
         }},
        {"huge numbers saturate", R"([{"bar": 1, "barRate": 1e300, "barPlacement": {"startTicks": -1e300}}])",
         [] (BarCueOverride& o)
         {
             // 1e300 does not fit an integer, so it saturates first and then clamps to the top
             // rate of 5. The start of -1e300 ends at 0 in the same way.
             o.barRate = 5;
             o.barPlacement = CuePlacement{0, 0, false};
         }},
        {"numbers the framework would convert with undefined results",
         R"([{"bar": "1", "barRate": "-99999999999999999999", "timeSigRate": 1e400, "muteBar": "-2147483648",
              "barStretch": {"ratio": "1e99999999999"}, "tempoStretch": {"ratio": "2.5e0"}}])",
         [] (BarCueOverride& o)
         {
             // Numbers given as strings are accepted: "1" is bar 1, "2.5e0" is 2.5, and a non-zero
             // "-2147483648" means true. The overlong negative rate ends at 0. The rate 1e400 also
             // gives 0 and not the maximum of 5, and the unusable barStretch ratio removes that
             // stretch altogether.
             o.barRate = 0;
             o.timeSigRate = 0;
             o.muteBar = true;
             o.tempoStretch = CueStretch{2.5, CueStretchSource::follow};
         }},
        {"mutes and text", R"([{"bar": 1, "muteTempo": true, "muteBar": false, "speechTextOverride": "21", "x": 1}])",
         [] (BarCueOverride& o)
         {
             // A mute of false leaves the field at its default, and the unknown key "x" is
             // ignored.
             o.muteTempo = true;
             o.speechTextOverride = "21";
         }},
    };
    // The size is asserted first, because read[0] does not exist when the entry was dropped.
    for (const auto& c : cases)
    {
        const auto read = readJson (c.json);
        ASSERT_EQ (read.size (), 1u) << c.name;
        EXPECT_TRUE (read[0] == overrideFor (1, c.expected)) << c.name << ": " << writeJson (read);
    }

    // Nothing survives from a top-level object in place of an array, an entry with only a version
    // and a bar, array items that are not objects, a stretch without a ratio, or a placement that
    // is not an object or has no start.
    const char* dropped[] = {
        R"({"bar": 1, "muteBar": true})",
        R"([{"v": 3, "bar": 4}])",
        R"([1, "x", null, [], {"bar": 2, "barStretch": {"source": "auto"}}, {"bar": 2, "barPlacement": 5}])",
        R"([{"bar": 2, "barPlacement": {"durationTicks": 5}}])",
    };
    for (const char* json : dropped)
        EXPECT_TRUE (readJson (json).empty ()) << json;
    // A missing bar reads as 0 and the entry is kept, so code that uses the result can meet bar 0.
    EXPECT_EQ (readJson (R"([{"muteBar": true}])").at (0).bar, 0);
}

// Lookup, map, JSON and cue building must agree on duplicates: the last non-empty override for a
// bar wins as a whole, and fields of earlier ones are not merged in.
TEST (BarCueOverrides, TheLaterOverrideForABarWinsEverywhere)
{
    const std::vector<BarCueOverride> overrides{
        overrideFor (3, [] (BarCueOverride& o) { o.muteBar = true; }),
        overrideFor (4, [] (BarCueOverride& o) { o.muteTempo = true; }),
        overrideFor (3,
                     [] (BarCueOverride& o) {
                         o.barPlacement = CuePlacement{960, 0, false};
                     }),
        overrideFor (3, [] (BarCueOverride&) {}), // empty: never counts
    };
    const auto* found = findBarOverride (overrides, 3);
    ASSERT_NE (found, nullptr);
    // The result points into the caller's vector and is not a copy, so it is valid only while that
    // vector stays unchanged.
    EXPECT_EQ (found, &overrides[2]);
    EXPECT_EQ (findBarOverride (overrides, 5), nullptr);
    EXPECT_EQ (latestOverridesByBar (overrides).at (3), &overrides[2]);
    // Bars 3 and 4 give one entry each. The trailing empty override neither adds an entry nor
    // hides the placement before it.
    EXPECT_EQ (latestOverridesByBar (overrides).size (), 2u);

    // The winner keeps its own position: the first mute for bar 3 disappears, so bar 4 now comes
    // before bar 3.
    const auto read = readCueOverrides (writeCueOverrides (overrides));
    ASSERT_EQ (read.size (), 2u);
    EXPECT_TRUE (read[0] == overrides[1]);
    EXPECT_TRUE (read[1] == overrides[2]);

    const auto song = makeSong (6);
    // Six bars in one meter put the cue of bar 3 at index 2. Its placement of 960 ticks is one
    // beat into the bar, hence beat 2.
    const auto cues = applyOverridesToCues (buildCueList (song, concise, {}, {}, en), overrides, song, concise, {}, en);
    EXPECT_TRUE (cues.at (2).enabled); // the earlier mute lost
    EXPECT_EQ (cues.at (2).beat, 2);
    EXPECT_EQ (cues.at (2).startSample, song.sampleAt (3, 2.0));
}

// A grid index counts lines from the bar's start, and the step decides how far apart they are. A
// bar's own rateOverride picks the step before the global one does, and an automatic -1 from
// either source counts as step 0.
TEST (BarCueOverrides, GridIndexesBecomeTickPlacements)
{
    struct Case
    {
        const char* name;
        std::vector<TimeSigChange> meters;
        std::optional<int32_t> rateOverride;
        int globalStep;
        int32_t gridIndex;
        int32_t expectedTicks;
    };
    const Case cases[] = {
        {"4/4 step 0", {}, std::nullopt, 0, 3, 1440},
        {"index clamped to the last line", {}, std::nullopt, 0, 99, 3360},
        {"6/8 step 0", {{1, 6, 8}}, std::nullopt, 0, 2, 1920},
        {"automatic global step counts as 0", {}, std::nullopt, -1, 3, 1440},
        {"global step above 5 counts as 5", {}, std::nullopt, 9, 47, 3760},
        {"bar rate override wins", {}, 2, 0, 3, 720},
        {"automatic override counts as 0", {}, -1, 5, 3, 1440},
        {"rounded, not truncated", {{1, 5, 8}}, std::nullopt, 1, 1, 686},
        {"rounded down", {{1, 5, 8}}, std::nullopt, 1, 3, 2057},
    };
    for (const auto& c : cases)
    {
        const auto song = makeSong (4, c.meters);
        std::vector<BarCueOverride> overrides{overrideFor (2,
                                                           [&c] (BarCueOverride& o)
                                                           {
                                                               o.rateOverride = c.rateOverride;
                                                               o.tempoGridIndex = c.gridIndex;
                                                               // An older placement of the same kind must give way
                                                               // to the grid index, including its duration, which
                                                               // is why hasDuration is expected to be false
                                                               // afterwards.
                                                               o.tempoPlacement = CuePlacement{5, 5, true};
                                                           })};
        // The overrides are changed in place, and the return value tells whether anything was
        // converted.
        EXPECT_TRUE (migrateGridPlacements (overrides, song, c.globalStep)) << c.name;
        const auto& o = overrides[0];
        EXPECT_FALSE (o.tempoGridIndex.has_value ()) << c.name;
        ASSERT_TRUE (o.tempoPlacement.has_value ()) << c.name;
        EXPECT_EQ (o.tempoPlacement->startTicks, c.expectedTicks) << c.name;
        EXPECT_FALSE (o.tempoPlacement->hasDuration) << c.name;
    }

    std::vector<BarCueOverride> noGrid{overrideFor (1, [] (BarCueOverride& o) { o.muteBar = true; })};
    EXPECT_FALSE (migrateGridPlacements (noGrid, makeSong (4), 0));
    std::vector<BarCueOverride> grid{overrideFor (1, [] (BarCueOverride& o) { o.barGridIndex = 1; })};
    // A timeline without song data cannot place grid lines, so the index stays where it is and can
    // still be converted once a real song is there.
    EXPECT_FALSE (migrateGridPlacements (grid, ProjectTimeline (), 0));
    EXPECT_TRUE (grid[0].barGridIndex.has_value ());
}

// Applies text, mute and placement overrides to one planned list, and checks that each touches
// only its own kind of cue.
TEST (BarCueOverrides, ApplyingMutesTextsAndPlacements)
{
    // The change to 3/4 at bar 6 creates a time signature preview cue in bar 5, which the override
    // for bar 5 then mutes and moves.
    const auto song = makeSong (8, {{6, 3, 4}});
    CueListSettings settings;
    settings.useCustomStartBar = true;
    settings.customStartBar = 2; // bar 3 is spoken as 2
    const std::vector<BarCueOverride> overrides{
        overrideFor (3, [] (BarCueOverride& o) { o.speechTextOverride = "42"; }),
        overrideFor (4, [] (BarCueOverride& o) { o.speechTextOverride = "3"; }), // what bar 4 says anyway
        overrideFor (5,
                     [] (BarCueOverride& o)
                     {
                         o.speechTextOverride = "five"; // refused: cue unchanged
                         o.muteTimeSig = true;
                         o.timeSigPlacement = CuePlacement{2880, 0, false};
                         o.barPlacement = CuePlacement{5000, 0, false};
                     }),
        overrideFor (7,
                     [] (BarCueOverride& o) {
                         o.tempoPlacement = CuePlacement{1000, 0, false};
                     }),
    };
    const auto planned = buildCueList (song, concise, settings, {}, en);
    const auto cues = applyOverridesToCues (planned, overrides, song, concise, settings, en);
    // Muting disables a cue and does not remove it, so the list keeps its length.
    ASSERT_EQ (cues.size (), planned.size ());

    // Returns a copy. A miss records a failure and gives a default cue, so the remaining checks
    // still run.
    auto cueOf = [&cues] (int bar, int32_t kind)
    {
        for (const auto& cue : cues)
            if (cue.bar == bar && cue.kind == kind)
                return cue;
        ADD_FAILURE () << "no cue " << bar << "/" << kind;
        return CueEvent{};
    };
    EXPECT_EQ (cueOf (3, CueKind::Bar).spokenText, "42");
    // The text "42" is read digit by digit, 4 and then 2, and each digit has its own atom. The
    // displayed number stays 2.
    EXPECT_EQ (cueOf (3, CueKind::Bar).atomIds, (std::vector<juce::String>{"atom/en/concise/4", "atom/en/concise/2"}));
    EXPECT_EQ (cueOf (3, CueKind::Bar).displayText, "2");
    EXPECT_EQ (cueOf (4, CueKind::Bar).spokenText, "three");
    // Only the text is refused. "five" leaves "four" in place, while the bar placement of the same
    // override still takes effect below.
    EXPECT_EQ (cueOf (5, CueKind::Bar).spokenText, "four");
    EXPECT_TRUE (cueOf (5, CueKind::Bar).enabled);

    const auto preview = cueOf (5, CueKind::TimeSig);
    EXPECT_FALSE (preview.enabled);
    // 2880 ticks are three beats of 960, so the preview starts on beat 4. It is moved even though
    // it is muted.
    EXPECT_EQ (preview.beat, 4);
    EXPECT_EQ (preview.startSample, song.sampleAtBarTick (5, 2880));
    // A pinned start past the bar keeps the cue on the bar's last tick and its last beat.
    EXPECT_EQ (cueOf (5, CueKind::Bar).beat, 4);
    // The 4/4 bar has ticks 0 to 3839, so the pinned 5000 becomes 3839.
    EXPECT_EQ (cueOf (5, CueKind::Bar).startSample, song.sampleAtBarTick (5, 3839));

    // Bar 7 has no tempo preview to move, and its bar cue has no placement.
    EXPECT_EQ (cueOf (7, CueKind::Bar).startSample, song.sampleAt (7, 1.0));
    EXPECT_EQ (cueOf (7, CueKind::Bar).beat, 1);

    const auto unchanged = applyOverridesToCues (planned, {}, song, concise, settings, en);
    EXPECT_EQ (unchanged.size (), planned.size ());
}

} // namespace
} // namespace quillbeat
