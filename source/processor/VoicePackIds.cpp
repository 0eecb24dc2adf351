/*
 * Translates between voice index and identifier through one table, whose order defines the
 * indices.
 */
#include "processor/VoicePackIds.h"

namespace quillbeat
{
namespace
{
const char* const kVoiceIds[] = {"builtin.male", "builtin.female", "beta.vantrel", "beta.toven"};
constexpr int32_t kVoiceCount = 4;
} // namespace

juce::String voicePackIdForIndex (int32_t index)
{
    return index >= 1 && index < kVoiceCount ? kVoiceIds[index] : kVoiceIds[0];
}

int32_t voicePackIndexForId (const juce::String& id)
{
    // Starts at 1 because index 0 is also the answer for an unknown identifier.
    for (int32_t i = 1; i < kVoiceCount; ++i)
        if (id == kVoiceIds[i])
            return i;
    return 0;
}
} // namespace quillbeat
