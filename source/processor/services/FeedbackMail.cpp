/*
 * Hands a saved feedback report over to the desktop. finishFeedbackSubmission checks that the file
 * exists and calls openFeedbackMail, which builds "mailto:" links and shortens the log until one
 * fits the length limit and a handler takes it. When that fails, the whole report goes to the
 * clipboard. The desktop is reached only through the two functions in FeedbackHandOff, so the flow
 * runs the same with replacements.
 */
#include "processor/services/FeedbackMail.h"

#include "common/DiagnosticLog.h"
#include "common/UiTexts.h"
#include "common/texts/TextLiterals.h"
#include "processor/services/FeedbackFiles.h"
#include "processor/services/FeedbackReport.h"
#include "processor/services/SystemLauncher.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace quillbeat
{
namespace
{
constexpr const char* kMailSubject = "Quillbeat Feedback";
constexpr const char* kTruncationNote = "\n...(log truncated in mail \xe2\x80\x94 full copy at ";

bool isUnreserved (unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

juce::String mailLink (const juce::String& prefix, const juce::String& description, const juce::String& log)
{
    return prefix + percentEncode (buildFeedbackMailBody (description, log));
}
} // namespace

FeedbackHandOff FeedbackHandOff::ofThisSystem ()
{
    return {openWithDesktopHandler, copyTextToClipboard};
}

juce::String percentEncode (const juce::String& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string utf8 = text.toStdString ();
    std::string out;
    out.reserve (utf8.size () * 3);
    for (const char ch : utf8)
    {
        // The cast keeps bytes from 0x80 up positive: where char is signed, 0xC3 would be negative
        // and kHex[c >> 4] would read before the array. As it is, "é" (bytes C3 A9) becomes
        // %C3%A9.
        const auto c = (unsigned char)ch;
        if (isUnreserved (c))
        {
            out += (char)c;
            continue;
        }
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return juce::String (out);
}

juce::String buildFeedbackMailBody (const juce::String& description, const juce::String& logText)
{
    const auto text = description.trim ();
    return "Quillbeat feedback\n\nDescription:\n" + (text.isEmpty () ? juce::String ("(none)") : text) +
           "\n\n---- diagnostic log ----\n\n" + logText;
}

bool openFeedbackMail (const juce::String& description, const juce::String& reportText, const juce::File& reportFile,
                       const FeedbackHandOff& handOff, const ServiceSettings& settings, const LocalFolders& folders)
{
    const auto prefix =
        "mailto:" + settings.supportMailboxAddress + "?subject=" + percentEncode (kMailSubject) + "&body=";
    auto log = reportText;
    // The limit applies to the encoded link, where a line feed counts three characters, so the log
    // is cut by trial and not by a computed amount. Only the log shrinks: a description that fills
    // the link by itself ends in false.
    for (int attempt = 0; attempt < kMaxMailAttempts; ++attempt)
    {
        const auto link = mailLink (prefix, description, log);
        if (link.length () <= kMaxMailLinkCharacters)
        {
            if (handOff.openLink (link))
                return true;
            // The uncut log fitted and still nothing opened, so a shorter link would not help.
            // After a cut, a refused link leads to another, shorter try.
            if (attempt == 0)
                return false;
        }
        if (log.length () <= kMinMailLogCharacters)
            return false;
        // Keeps the front of the log: 9000 characters become 6000 plus the note. The next cut
        // takes two thirds of that sum, which normally drops the old note, so notes do not pile
        // up.
        log = log.substring (0, log.length () * 2 / 3) + textliterals::utf8 (kTruncationNote) +
              displayReportPath (reportFile.getFullPathName (), folders) + ")\n";
    }
    return false;
}

bool copyTextToClipboard (const juce::String& text)
{
    if (text.isEmpty ())
        return false;
    juce::SystemClipboard::copyTextToClipboard (text);
    return true;
}

FeedbackSubmitResult finishFeedbackSubmission (const juce::String& description, const juce::String& reportText,
                                               const juce::File& reportFile, const FeedbackHandOff& handOff,
                                               const ServiceSettings& settings, const LocalFolders& folders)
{
    FeedbackSubmitResult result;
    result.reportPath = reportFile.getFullPathName ();
    if (result.reportPath.isEmpty () || !reportFile.existsAsFile ())
    {
        result.message = textCannotWriteLog ();
        return result;
    }

    if (openFeedbackMail (description, reportText, reportFile, handOff, settings, folders))
    {
        const auto shown = displayReportPath (result.reportPath, folders);
        DiagnosticLog::instance ().add ("Submitted feedback report: " + shown, "feedback");
        result.ok = true;
        result.message = textMailClientOpened (shown);
        return result;
    }

    // The full report, not the copy shortened for the mail; an empty one leaves the user's
    // clipboard as it was.
    if (reportText.isNotEmpty ())
        handOff.copyText (reportText);
    result.message = textCannotOpenMailClient (settings.supportMailboxAddress);
    return result;
}

} // namespace quillbeat
