/*
 * Builds the two answer envelopes and holds the strict member and integer tests for requests. Both
 * errorEnvelope forms end in errorToVar, so an error always carries the same five members.
 */
#include "processor/automation/AutomationEnvelope.h"

#include "processor/automation/JsonObject.h"

#include <algorithm>

namespace quillbeat::Automation
{

juce::var okEnvelope (const juce::var& result)
{
    return makeJsonObject ({{"ok", true}, {"result", result}});
}

juce::var errorToVar (const ErrorInfo& error)
{
    // The cast picks one var constructor: where std::int64_t is long rather than long long, the
    // call would be ambiguous without it.
    return makeJsonObject ({{"code", error.code},
                            {"path", error.path},
                            {"message", error.message},
                            {"retryable", error.retryable},
                            {"observedDocumentRevision", static_cast<juce::int64> (error.observedDocumentRevision)}});
}

juce::var errorEnvelope (const ErrorInfo& error)
{
    return makeJsonObject ({{"ok", false}, {"error", errorToVar (error)}});
}

juce::var errorEnvelope (const juce::String& code, const juce::String& path, const juce::String& message,
                         bool retryable)
{
    ErrorInfo error;
    setError (error, code, path, message, 0, retryable);
    return errorEnvelope (error);
}

bool hasOnlyKeys (const juce::var& value, std::initializer_list<const char*> allowed)
{
    // Null for void, arrays, strings and numbers, which is how a non-object is refused even when
    // the allowed list is empty.
    auto* object = value.getDynamicObject ();
    if (object == nullptr)
        return false;
    for (const auto& member : object->getProperties ())
    {
        const auto name = member.name.toString ();
        const auto isAllowed = [&name] (const char* candidate) { return name == candidate; };
        if (std::none_of (allowed.begin (), allowed.end (), isAllowed))
            return false;
    }
    return true;
}

bool isJsonInteger (const juce::var& value)
{
    // JUCE's parser stores small whole numbers as int and larger ones as int64, so both types
    // count.
    return value.isInt () || value.isInt64 ();
}

} // namespace quillbeat::Automation
