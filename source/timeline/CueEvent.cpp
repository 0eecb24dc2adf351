/*
 * Turns a cue kind into fixed text; the default branch makes every int32 value acceptable.
 */
#include "timeline/CueEvent.h"

namespace quillbeat
{

juce::String cueKindName (int32_t kind)
{
    switch (kind)
    {
    case CueKind::Bar:
        return "Bar";
    case CueKind::TimeSig:
        return "TimeSig";
    case CueKind::Tempo:
        return "Tempo";
    default:
        return "Cue";
    }
}

} // namespace quillbeat
