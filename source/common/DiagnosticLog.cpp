#include "common/DiagnosticLog.h"

namespace quillbeat
{
DiagnosticLog& DiagnosticLog::instance ()
{
    static DiagnosticLog log;
    return log;
}

DiagnosticLog::~DiagnosticLog ()
{
    const std::lock_guard<std::mutex> scope (lock);
    closed = true;
    lines.clear ();
}

juce::String formatDiagnosticStamp (juce::Time moment)
{
    // Built from the time's fields: strftime-style formatting depends on the process locale.
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%04d-%02d-%02d %02d:%02d:%02d", moment.getYear (), moment.getMonth () + 1,
                   moment.getDayOfMonth (), moment.getHours (), moment.getMinutes (), moment.getSeconds ());
    return juce::String (buffer);
}

void DiagnosticLog::add (const juce::String& message, const juce::String& category)
{
    if (message.isEmpty ())
        return;

    // The line is built before the lock so that the lock is held only to append and trim.
    auto line = "[" + formatDiagnosticStamp (juce::Time::getCurrentTime ()) + "]";
    if (category.isNotEmpty ())
        line << " [" << category << "]";
    line << " " << message;

    if (auto* mirror = lineMirror.load (std::memory_order_acquire))
        mirror (line);

    const std::lock_guard<std::mutex> scope (lock);
    if (closed)
        return;
    lines.add (std::move (line));
    if (lines.size () > kMaxLines)
        lines.removeRange (0, lines.size () - kMaxLines);
}

void DiagnosticLog::setLineMirror (LineMirror mirror)
{
    lineMirror.store (mirror, std::memory_order_release);
}

juce::String DiagnosticLog::joined () const
{
    const std::lock_guard<std::mutex> scope (lock);
    return closed ? juce::String () : lines.joinIntoString ("\n");
}
} // namespace quillbeat
