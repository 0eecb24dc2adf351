/*
 * Saves feedback reports as text files under names not yet taken and keeps their number bounded.
 * saveFeedbackReport builds a time-stamped stem, converts the line ends, lets writeNewReport claim
 * a file, and then prunes the folder by last write time.
 */
#include "processor/services/FeedbackFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace quillbeat
{
namespace
{
constexpr const char* kReportPrefix = "quillbeat-feedback-";
constexpr const char* kReportPattern = "quillbeat-feedback-*.txt";
constexpr int kMaxNameAttempts = 1000;

// lstat reads a link's own time, not its target's. A file that cannot be read gives 0, so it sorts
// as the oldest and is pruned first.
juce::int64 lastWriteMs (const juce::File& file)
{
    struct stat info
    {
    };
    if (::lstat (file.getFullPathName ().toRawUTF8 (), &info) != 0)
        return 0;
    return (juce::int64)info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000;
}

// Adds a CR only where one is missing: "a\nb\r\nc" becomes "a\r\nb\r\nc", so text that already has
// CR LF is not doubled.
std::string withCrLf (const juce::String& text)
{
    std::string out;
    const std::string utf8 = text.toStdString ();
    out.reserve (utf8.size () + utf8.size () / 16);
    for (size_t i = 0; i < utf8.size (); ++i)
    {
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            out += '\r';
        out += utf8[i];
    }
    return out;
}

// write may take only part of the bytes or be interrupted by a signal, so the loop resumes at done
// until everything is out.
bool writeAll (int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size ())
    {
        const auto n = ::write (fd, bytes.data () + done, bytes.size () - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

// Claims a fresh name (never following a link planted in the folder) and writes the report.
juce::File writeNewReport (const juce::File& folder, const juce::String& stem, const std::string& bytes)
{
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt)
    {
        // The first try has no counter, so the names run stem.txt, stem-2.txt, stem-3.txt. O_EXCL
        // makes the test and the creation one step, so two writers cannot claim the same name.
        const auto name = stem + (attempt == 1 ? juce::String () : "-" + juce::String (attempt)) + ".txt";
        const auto file = folder.getChildFile (name);
        const int fd =
            ::open (file.getFullPathName ().toRawUTF8 (), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        // Only a taken name is worth another try; an error such as a missing folder would meet the
        // next name too.
        if (fd < 0)
            return file;
        const bool written = writeAll (fd, bytes);
        // Closed even after a failed write, and checked because close can report a late write
        // error. Either failure removes the partial report.
        const bool closed = ::close (fd) == 0;
        if (!written || !closed)
            file.deleteFile ();
        return file;
    }
    return folder.getChildFile (stem + ".txt");
}
} // namespace

juce::File feedbackFolder ()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Quillbeat")
                            .getChildFile ("feedback");
    // The mode is set only when this call creates the folder; an existing one keeps its own.
    if (!folder.isDirectory () && folder.createDirectory ())
        ::chmod (folder.getFullPathName ().toRawUTF8 (), 0700);
    return folder;
}

juce::File saveFeedbackReport (const juce::String& reportText, const juce::File& folder)
{
    const auto stem = kReportPrefix + juce::Time::getCurrentTime ().formatted ("%Y%m%d-%H%M%S");
    const auto file = writeNewReport (folder, stem, withCrLf (reportText));
    // Pruning after the write counts the new report among those kept.
    pruneFeedbackReports (folder);
    return file;
}

juce::File saveFeedbackReport (const juce::String& reportText)
{
    return saveFeedbackReport (reportText, feedbackFolder ());
}

// Negative when a is newer, positive when b is, 0 for equal milliseconds.
int compareFilesNewestFirst (const juce::File& a, const juce::File& b)
{
    const auto ta = lastWriteMs (a), tb = lastWriteMs (b);
    return ta > tb ? -1 : (ta < tb ? 1 : 0);
}

void pruneFeedbackReports (const juce::File& folder)
{
    auto reports = folder.findChildFiles (juce::File::findFiles, false, kReportPattern);
    if (reports.size () <= kKeptFeedbackReports)
        return;
    // Equal times (a coarse clock) fall back to the name, which carries the time and the counter.
    std::sort (reports.begin (), reports.end (),
               [] (const juce::File& a, const juce::File& b)
               {
                   if (const int order = compareFilesNewestFirst (a, b); order != 0)
                       return order < 0;
                   return a.getFileName () > b.getFileName ();
               });
    // The list is newest first, so everything from this index on is the surplus of oldest reports.
    for (int i = kKeptFeedbackReports; i < reports.size (); ++i)
        reports.getReference (i).deleteFile ();
}
} // namespace quillbeat
