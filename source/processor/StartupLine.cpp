/*
 * Joins product name, version, build number, host and record engine into one line, the last two
 * derived from the same host kind.
 */
#include "processor/StartupLine.h"

#include "common/ProductInfo.h"
#include "common/UiTexts.h"

namespace quillbeat
{
juce::String startupLogLine (HostKind kind)
{
    return juce::String (kProductName) + " " + kVersionString + " buildId=" + buildNumber () +
           " host=" + hostKindName (kind) + " recordEngine=" + recordEngineName (kind);
}
} // namespace quillbeat
