/*
 * Stores, reads and applies the per-bar edits of spoken cues. JSON is read into override records
 * with values clamped, empty records dropped and only the last record of each bar kept. Grid
 * indexes from the older form do not move a cue by themselves: migrateGridPlacements must first
 * turn them into tick placements, which applyOverridesToCues then uses to shift a planned cue
 * list. The per-kind getters, the slots and the loops over the three kinds rest on one switch, so
 * a new kind has to be added there and in the key tables.
 */
#include "timeline/BarCueOverrides.h"

#include "common/JsonReading.h"
#include "timeline/CueList.h"
#include "timeline/ProjectTimeline.h"
#include "timeline/RateGrid.h"
#include "timeline/SpeechTextOverrides.h"
#include "timeline/StretchRatio.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace quillbeat
{
namespace
{
// Written into each object as "v"; readOverride does not look at it and tells the forms apart by
// their keys.
constexpr int kCueOverridesFormat = 3;
constexpr double kRatioTolerance = 1.0e-9;

// These tables run parallel to kKinds: index i must mean the same kind in all of them, or one
// kind's values would be stored under another's key.
const char* const kPlacementKeys[] = {"barPlacement", "timeSigPlacement", "tempoPlacement"};
const char* const kRateKeys[] = {"barRate", "timeSigRate", "tempoRate"};
const char* const kStretchKeys[] = {"barStretch", "timeSigStretch", "tempoStretch"};
const char* const kMuteKeys[] = {"muteBar", "muteTimeSig", "muteTempo"};
const int32_t kKinds[] = {CueKind::Bar, CueKind::TimeSig, CueKind::Tempo};

// T is deduced as const in the const getters and as non-const in the slot methods, so one switch
// serves both reading and editing.
template<typename T> T* pickByKind (int32_t kind, T& bar, T& timeSig, T& tempo)
{
    switch (kind)
    {
    case CueKind::Bar:
        return &bar;
    case CueKind::TimeSig:
        return &timeSig;
    case CueKind::Tempo:
        return &tempo;
    default:
        return nullptr;
    }
}

// A leftover durationTicks without hasDuration does not count, so two placements that differ only
// there are equal.
bool samePlacement (const std::optional<CuePlacement>& a, const std::optional<CuePlacement>& b)
{
    if (a.has_value () != b.has_value ())
        return false;
    if (!a)
        return true;
    if (a->startTicks != b->startTicks || a->hasDuration != b->hasDuration)
        return false;
    return !a->hasDuration || a->durationTicks == b->durationTicks;
}

// Ratios may differ by less than 1e-9, so 1.25 and 1.2500000001 match, while the source must be
// identical.
bool sameStretch (const std::optional<CueStretch>& a, const std::optional<CueStretch>& b)
{
    if (a.has_value () != b.has_value ())
        return false;
    if (!a)
        return true;
    return std::abs (a->ratio - b->ratio) < kRatioTolerance && a->source == b->source;
}

double clampRatio (double ratio)
{
    return std::clamp (ratio, kMinCueRatio, kMaxCueRatio);
}

// -1 stays automatic; other negatives become 0 and values above 5 become 5.
int32_t clampStoredRate (int32_t step)
{
    return step == -1 ? -1 : std::clamp (step, 0, 5);
}

// Any JSON value as an int32 without undefined conversions: numbers beyond the range saturate (the clamps
// that follow bring them into their field's range anyway), non-finite ones read 0.
int32_t readInt (const juce::var& value)
{
    if (const auto exact = jsonInt32 (value))
        return *exact;
    const auto number = jsonDouble (value);
    if (!number)
        return 0;
    return *number < 0.0 ? std::numeric_limits<int32_t>::min () : std::numeric_limits<int32_t>::max ();
}

juce::var placementJson (const CuePlacement& placement)
{
    auto* object = new juce::DynamicObject ();
    object->setProperty ("startTicks", placement.startTicks);
    // At least 1, because readPlacement drops a duration of 0 or less and the placement would come
    // back without one.
    if (placement.hasDuration)
        object->setProperty ("durationTicks", std::max (1, placement.durationTicks));
    return juce::var (object);
}

juce::var stretchJson (const CueStretch& stretch)
{
    auto* object = new juce::DynamicObject ();
    // std::clamp passes NaN through, so a non-finite ratio is replaced by natural speed before it
    // can reach the JSON.
    object->setProperty ("ratio", std::isfinite (stretch.ratio) ? clampRatio (stretch.ratio) : 1.0);
    object->setProperty ("source", cueStretchSourceName (stretch.source));
    return juce::var (object);
}

juce::var gridIndexJson (int32_t index)
{
    auto* object = new juce::DynamicObject ();
    object->setProperty ("gridIndex", index);
    return juce::var (object);
}

// Writes only the fields that are set, so an absent key means "not set" when the object is read
// back. Rates go out as they are; their clamp is applied on reading.
juce::var overrideJson (const BarCueOverride& o)
{
    auto* object = new juce::DynamicObject ();
    object->setProperty ("v", kCueOverridesFormat);
    object->setProperty ("bar", o.bar);
    if (o.speechTextOverride.isNotEmpty ())
        object->setProperty ("speechTextOverride", o.speechTextOverride);
    if (o.rateOverride)
        object->setProperty ("rateOverride", *o.rateOverride);
    for (int i = 0; i < 3; ++i)
        if (const auto placement = o.placementFor (kKinds[i]))
            object->setProperty (kPlacementKeys[i], placementJson (*placement));
    for (int i = 0; i < 3; ++i)
        if (const auto rate = o.rateFor (kKinds[i]))
            object->setProperty (kRateKeys[i], *rate);
    for (int i = 0; i < 3; ++i)
        if (const auto stretch = o.stretchFor (kKinds[i]))
            object->setProperty (kStretchKeys[i], stretchJson (*stretch));
    for (int i = 0; i < 3; ++i)
        if (o.isMuted (kKinds[i]))
            object->setProperty (kMuteKeys[i], true);
    // The older grid form replaces a placement under the same key, which keeps its place in the object.
    for (int i = 0; i < 3; ++i)
        if (const auto index = o.gridIndexFor (kKinds[i]))
            object->setProperty (kPlacementKeys[i], gridIndexJson (*index));
    return juce::var (object);
}

// Fills at most one of the two outputs. Tick positions win over a grid index in the same object,
// and "startTicks" wins over "ticks". An object with none of these keys, or a value that is no
// object, leaves both outputs untouched.
void readPlacement (const juce::var& value, std::optional<CuePlacement>& placement, std::optional<int32_t>& gridIndex)
{
    auto* object = value.getDynamicObject ();
    if (object == nullptr)
        return;

    const bool hasStart = object->hasProperty ("startTicks");
    if (hasStart || object->hasProperty ("ticks"))
    {
        CuePlacement read;
        read.startTicks = std::max (0, readInt (object->getProperty (hasStart ? "startTicks" : "ticks")));
        if (object->hasProperty ("durationTicks"))
        {
            const int32_t duration = readInt (object->getProperty ("durationTicks"));
            // A duration of 0 or less is dropped while the start is kept, so hasDuration is set
            // only together with a positive length.
            if (duration > 0)
            {
                read.durationTicks = duration;
                read.hasDuration = true;
            }
        }
        placement = read;
    }
    else if (object->hasProperty ("gridIndex"))
    {
        gridIndex = std::max (0, readInt (object->getProperty ("gridIndex")));
    }
}

void readStretch (const juce::var& value, std::optional<CueStretch>& stretch)
{
    auto* object = value.getDynamicObject ();
    if (object == nullptr || !object->hasProperty ("ratio"))
        return;
    // Without a numeric ratio the whole stretch stays unset, even if a source is present.
    const auto ratio = jsonDouble (object->getProperty ("ratio"));
    if (!ratio)
        return;
    const auto& source = object->getProperty ("source");
    stretch = CueStretch{clampRatio (*ratio), parseCueStretchSource (source.isString () ? source.toString () : "")};
}

// Numbers are accepted as text, so a stored 12 reads as "12"; booleans, arrays and objects give an
// empty string.
juce::String readText (const juce::var& value)
{
    if (value.isString () || value.isInt () || value.isInt64 () || value.isDouble ())
        return value.toString ();
    return {};
}

BarCueOverride readOverride (const juce::DynamicObject& object)
{
    BarCueOverride o;
    o.bar = readInt (object.getProperty ("bar"));
    o.speechTextOverride = readText (object.getProperty ("speechTextOverride"));
    if (object.hasProperty ("rateOverride"))
        o.rateOverride = clampStoredRate (readInt (object.getProperty ("rateOverride")));

    for (int i = 0; i < 3; ++i)
    {
        // The slots can be dereferenced unchecked because kKinds holds only kinds that pickByKind
        // knows.
        const int32_t kind = kKinds[i];
        if (object.hasProperty (kPlacementKeys[i]))
            readPlacement (object.getProperty (kPlacementKeys[i]), *o.placementSlot (kind), *o.gridIndexSlot (kind));
        if (object.hasProperty (kRateKeys[i]))
            *o.rateSlot (kind) = clampStoredRate (readInt (object.getProperty (kRateKeys[i])));
        if (object.hasProperty (kStretchKeys[i]))
            readStretch (object.getProperty (kStretchKeys[i]), *o.stretchSlot (kind));
        *o.muteSlot (kind) = jsonBool (object.getProperty (kMuteKeys[i]));
    }
    return o;
}

// The rate step whose grid a stored grid index counts in.
int gridRateStep (const BarCueOverride& o, int globalRateStep)
{
    if (o.rateOverride)
        return clampStoredRate (*o.rateOverride);
    if (globalRateStep < 0)
        return 0;
    return std::min (globalRateStep, 5);
}

bool hasGridIndex (const BarCueOverride& o)
{
    return o.barGridIndex || o.timeSigGridIndex || o.tempoGridIndex;
}

} // namespace

// An out-of-range enum value shares the "follow" branch, so what is written can be parsed again.
juce::String cueStretchSourceName (CueStretchSource source)
{
    switch (source)
    {
    case CueStretchSource::discreteRate:
        return "discreteRate";
    case CueStretchSource::endpointCustom:
        return "endpointCustom";
    case CueStretchSource::automatic:
        return "auto";
    case CueStretchSource::follow:
    default:
        return "follow";
    }
}

CueStretchSource parseCueStretchSource (const juce::String& name)
{
    if (name == "discreteRate")
        return CueStretchSource::discreteRate;
    if (name == "endpointCustom")
        return CueStretchSource::endpointCustom;
    if (name == "auto")
        return CueStretchSource::automatic;
    return CueStretchSource::follow;
}

// The bar number does not count: an override that carries only a bar is empty. A rateOverride of
// -1 does count, since the optional holds a value. A new field must be added here too, or
// overrides holding only that field would be dropped on writing and reading.
bool BarCueOverride::isEmpty () const
{
    return speechTextOverride.isEmpty () && !rateOverride && !barPlacement && !timeSigPlacement && !tempoPlacement &&
           !barRate && !timeSigRate && !tempoRate && !barStretch && !timeSigStretch && !tempoStretch && !muteBar &&
           !muteTimeSig && !muteTempo && !barGridIndex && !timeSigGridIndex && !tempoGridIndex;
}

// A placement without duration paired with an `automatic` stretch counts as the layout's own
// result, not as an edit. For example, start 480 with an automatic ratio of 1.2 gives false, while
// start 480 with no stretch, or with a `follow` stretch, gives true.
bool BarCueOverride::hasEdits () const
{
    if (speechTextOverride.isNotEmpty () || rateOverride)
        return true;
    for (const int32_t kind : kKinds)
    {
        if (rateFor (kind) || isMuted (kind) || gridIndexFor (kind))
            return true;
        const auto placement = placementFor (kind);
        const auto stretch = stretchFor (kind);
        if (placement && placement->hasDuration)
            return true;
        if (stretch && stretch->source != CueStretchSource::automatic)
            return true;
        if (placement && !stretch)
            return true;
    }
    return false;
}

bool BarCueOverride::operator== (const BarCueOverride& other) const
{
    // Placements and stretches go through the helpers so that unused durations and tiny ratio
    // differences do not make two overrides unequal.
    return bar == other.bar && speechTextOverride == other.speechTextOverride && rateOverride == other.rateOverride &&
           samePlacement (barPlacement, other.barPlacement) &&
           samePlacement (timeSigPlacement, other.timeSigPlacement) &&
           samePlacement (tempoPlacement, other.tempoPlacement) && barRate == other.barRate &&
           timeSigRate == other.timeSigRate && tempoRate == other.tempoRate &&
           sameStretch (barStretch, other.barStretch) && sameStretch (timeSigStretch, other.timeSigStretch) &&
           sameStretch (tempoStretch, other.tempoStretch) && muteBar == other.muteBar &&
           muteTimeSig == other.muteTimeSig && muteTempo == other.muteTempo && barGridIndex == other.barGridIndex &&
           timeSigGridIndex == other.timeSigGridIndex && tempoGridIndex == other.tempoGridIndex;
}

std::optional<CuePlacement> BarCueOverride::placementFor (int32_t kind) const
{
    const auto* slot = pickByKind (kind, barPlacement, timeSigPlacement, tempoPlacement);
    return slot != nullptr ? *slot : std::nullopt;
}

std::optional<int32_t> BarCueOverride::rateFor (int32_t kind) const
{
    const auto* slot = pickByKind (kind, barRate, timeSigRate, tempoRate);
    return slot != nullptr ? *slot : std::nullopt;
}

std::optional<CueStretch> BarCueOverride::stretchFor (int32_t kind) const
{
    const auto* slot = pickByKind (kind, barStretch, timeSigStretch, tempoStretch);
    return slot != nullptr ? *slot : std::nullopt;
}

bool BarCueOverride::isMuted (int32_t kind) const
{
    const auto* slot = pickByKind (kind, muteBar, muteTimeSig, muteTempo);
    return slot != nullptr && *slot;
}

std::optional<int32_t> BarCueOverride::gridIndexFor (int32_t kind) const
{
    const auto* slot = pickByKind (kind, barGridIndex, timeSigGridIndex, tempoGridIndex);
    return slot != nullptr ? *slot : std::nullopt;
}

// The slots point into this object, so they are valid only as long as it stays where it is;
// growing a vector that holds it can invalidate them.
std::optional<CuePlacement>* BarCueOverride::placementSlot (int32_t kind)
{
    return pickByKind (kind, barPlacement, timeSigPlacement, tempoPlacement);
}

std::optional<int32_t>* BarCueOverride::rateSlot (int32_t kind)
{
    return pickByKind (kind, barRate, timeSigRate, tempoRate);
}

std::optional<CueStretch>* BarCueOverride::stretchSlot (int32_t kind)
{
    return pickByKind (kind, barStretch, timeSigStretch, tempoStretch);
}

bool* BarCueOverride::muteSlot (int32_t kind)
{
    return pickByKind (kind, muteBar, muteTimeSig, muteTempo);
}

std::optional<int32_t>* BarCueOverride::gridIndexSlot (int32_t kind)
{
    return pickByKind (kind, barGridIndex, timeSigGridIndex, tempoGridIndex);
}

const BarCueOverride* findBarOverride (const std::vector<BarCueOverride>& overrides, int32_t bar)
{
    // Searching from the back makes the first hit the latest one. An empty override is passed
    // over, so it does not hide an earlier one for the same bar. The returned pointer goes into
    // the vector and does not survive its reallocation.
    for (auto it = overrides.rbegin (); it != overrides.rend (); ++it)
        if (it->bar == bar && !it->isEmpty ())
            return &*it;
    return nullptr;
}

BarOverrideIndex latestOverridesByBar (const std::vector<BarCueOverride>& overrides)
{
    BarOverrideIndex index;
    // Going forward and overwriting leaves the last non-empty override of each bar, the same
    // choice findBarOverride makes from the back.
    for (const auto& o : overrides)
        if (!o.isEmpty ())
            index[o.bar] = &o;
    return index;
}

juce::var writeCueOverrides (const std::vector<BarCueOverride>& overrides)
{
    juce::Array<juce::var> entries;
    for (const auto& o : overrides)
        if (!o.isEmpty ())
            entries.add (overrideJson (o));
    return juce::var (entries);
}

std::vector<BarCueOverride> readCueOverrides (const juce::var& json)
{
    std::vector<BarCueOverride> read;
    const auto* array = json.getArray ();
    if (array == nullptr)
        return read;

    // Elements that are not objects, and objects in which nothing usable was found, are left out
    // without failing the rest.
    for (const auto& element : *array)
        if (const auto* object = element.getDynamicObject ())
            if (auto o = readOverride (*object); !o.isEmpty ())
                read.push_back (std::move (o));

    // Of several overrides for one bar the later wins, as everywhere else.
    std::vector<BarCueOverride> kept;
    const auto latest = latestOverridesByBar (read);
    // Comparing addresses picks out the winners and keeps their list order: bars 4, 7, 4 leave 7
    // and the second 4. `read` must not change while `latest` points into it, and at() finds every
    // bar because `read` holds no empty overrides.
    for (const auto& o : read)
        if (latest.at (o.bar) == &o)
            kept.push_back (o);
    return kept;
}

bool migrateGridPlacements (std::vector<BarCueOverride>& overrides, const ProjectTimeline& timeline, int globalRateStep)
{
    // On an unusable timeline the grid indexes stay in place, so a later call can still convert
    // them. The negated comparison also turns away a NaN sample rate.
    if (timeline.totalBars < 1 || timeline.totalSamples < 1 || !(timeline.sampleRate > 0.0))
        return false;

    bool changed = false;
    for (auto& o : overrides)
    {
        if (!hasGridIndex (o))
            continue;
        // At least one cell, which keeps the division below defined and the upper clamp bound at 0
        // or more.
        const int cells = std::max (1, gridCellsPerBar (timeline, o.bar, gridRateStep (o, globalRateStep)));
        const int barTicks = std::max (1, timeline.meterAtBar (o.bar).num) * kTicksPerBeat;
        for (const int32_t kind : kKinds)
        {
            auto& gridIndex = *o.gridIndexSlot (kind);
            if (!gridIndex)
                continue;
            // With 16 cells in a 4-beat bar of 3840 ticks, index 5 lands on tick 1200; index 20 is
            // first cut to 15 and lands on 3600.
            const int line = std::clamp (*gridIndex, 0, cells - 1);
            // Grid lines round to the nearest tick, halves to even.
            const auto ticks = static_cast<int> (std::nearbyint (static_cast<double> (barTicks) * line / cells));
            *o.placementSlot (kind) = CuePlacement{std::clamp (ticks, 0, barTicks - 1), 0, false};
            // Clearing the index makes a second run a no-op and stops overrideJson from writing
            // the old form over the new placement.
            gridIndex.reset ();
            changed = true;
        }
    }
    return changed;
}

std::vector<CueEvent> applyOverridesToCues (std::vector<CueEvent> cues, const std::vector<BarCueOverride>& overrides,
                                            const ProjectTimeline& timeline, BarReadingMode readingMode,
                                            const CueListSettings& settings, AnnouncementLanguage language)
{
    if (overrides.empty ())
        return cues;
    const auto byBar = latestOverridesByBar (overrides);
    if (byBar.empty ())
        return cues;

    // Only mutes, text and start positions take effect here; rates, stretches, durations and
    // unconverted grid indexes leave the cues as they are.
    for (auto& cue : cues)
    {
        const auto found = byBar.find (cue.bar);
        if (found == byBar.end ())
            continue;
        const auto& o = *found->second;

        // A mute can only switch a cue off; one the planner disabled stays disabled. Text and
        // placement are still applied to a muted cue.
        if (o.isMuted (cue.kind))
            cue.enabled = false;

        if (cue.kind == CueKind::Bar && o.speechTextOverride.isNotEmpty ())
        {
            juce::String ignoredMessage;
            const auto result =
                overrideTextToAtoms (o.speechTextOverride, spokenBarNumber (cue.bar, settings), readingMode, language,
                                     settings.useCardinalBarReading, ignoredMessage);
            // Text that is not accepted leaves the planned text and atoms in place, and the
            // message is discarded. Both fields change together so that spokenText keeps matching
            // the atoms.
            if (result.accepted)
            {
                cue.spokenText = o.speechTextOverride;
                cue.atomIds = result.atomIds;
            }
        }

        if (const auto placement = o.placementFor (cue.kind))
        {
            const int32_t start = placement->startTicks;
            cue.startSample = timeline.sampleAtBarTick (cue.bar, start);
            const int beats = std::max (1, timeline.meterAtBar (cue.bar).num);
            // Beats count from 1: tick 1200 at 960 a beat gives 1200 / 960 + 1 = 2. In a 4-beat
            // bar tick 5000 would give 6 and is held at 4, but startSample above is computed from
            // the unclamped tick.
            cue.beat = std::clamp (start / kTicksPerBeat + 1, 1, beats);
        }
    }
    return cues;
}

} // namespace quillbeat
