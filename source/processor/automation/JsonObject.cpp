/*
 * Builds a JSON object from a member list; a repeated name keeps its first place and takes the
 * last value.
 */
#include "processor/automation/JsonObject.h"

namespace quillbeat
{

juce::var makeJsonObject (const JsonMembers& members)
{
    auto* object = new juce::DynamicObject ();
    for (const auto& [name, value] : members)
        object->setProperty (name, value);
    return juce::var (object);
}

} // namespace quillbeat
