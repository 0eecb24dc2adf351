#include "common/DiagnosticLog.h"

namespace quillbeat
{
DiagnosticLog& DiagnosticLog::instance ()
{
    // Never destroyed: a detached job (an update check) may still log while the process's statics are torn
    // down at exit. Its lines are held outside JUCE's leak-counted classes for that reason.
    static auto& log = *new DiagnosticLog ();
    return log;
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

    const juce::ScopedLock scope (lock);
    lines.push_back (std::move (line));
    while (lines.size () > static_cast<size_t> (kMaxLines))
        lines.pop_front ();
}

void DiagnosticLog::setLineMirror (LineMirror mirror)
{
    lineMirror.store (mirror, std::memory_order_release);
}

juce::String DiagnosticLog::joined () const
{
    const juce::ScopedLock scope (lock);
    juce::String text;
    for (size_t i = 0; i < lines.size (); ++i)
        text << (i == 0 ? "" : "\n") << lines[i];
    return text;
}
} // namespace quillbeat
