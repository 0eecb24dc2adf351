/*
 * Checks the display names of cue kinds, the defaults of a new cue and two enum predicates, which
 * must answer false for the cast value 2.
 */
#include "timeline/CueEvent.h"

#include <gtest/gtest.h>

namespace quillbeat
{
namespace
{
TEST (CueEvent, KindNamesAndDefaults)
{
    // Numbers without a name of their own, here 3 and -1, fall back to "Cue".
    const std::pair<int32_t, const char*> names[] = {
        {CueKind::Bar, "Bar"}, {CueKind::TimeSig, "TimeSig"}, {CueKind::Tempo, "Tempo"}, {3, "Cue"}, {-1, "Cue"}};
    for (const auto& [kind, name] : names)
        EXPECT_EQ (cueKindName (kind), name) << kind;

    const CueEvent cue;
    EXPECT_TRUE (cue.enabled);
    EXPECT_EQ (cue.beat, 1);
    EXPECT_TRUE (isEnglish (AnnouncementLanguage::english));
    EXPECT_FALSE (isEnglish (static_cast<AnnouncementLanguage> (2)));
    EXPECT_TRUE (isMilitary (BarReadingMode::military));
    EXPECT_FALSE (isMilitary (static_cast<BarReadingMode> (2)));
}
} // namespace
} // namespace quillbeat
