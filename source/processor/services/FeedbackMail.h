#pragma once

#include "processor/services/AliveToken.h"
#include "processor/services/DiagnosticsSnapshot.h"
#include "processor/services/LocalPathRedaction.h"
#include "processor/services/ServiceSettings.h"

#include <juce_core/juce_core.h>

#include <functional>

// Hands a saved feedback report to the user's mail program through a "mailto:" link, or, when
// none opens, to the clipboard with instructions. The product itself sends nothing.
namespace quillbeat
{
inline constexpr int kMaxMailLinkCharacters = 12000;
inline constexpr int kMaxMailAttempts = 8;
inline constexpr int kMinMailLogCharacters = 400;

struct FeedbackSubmitResult
{
    bool ok = false;         // the mail program was opened with the report
    juce::String message;    // what to show the user
    juce::String reportPath; // full path of the saved report; empty when none was made
};

using FeedbackCallback = std::function<void (FeedbackSubmitResult)>;

// How the hand-off reaches the desktop; tests replace both.
struct FeedbackHandOff
{
    std::function<bool (const juce::String& link)> openLink; // true when a handler was started
    std::function<bool (const juce::String& text)> copyText; // true when the clipboard took it

    // The product's: the desktop launcher and the system clipboard.
    static FeedbackHandOff ofThisSystem ();
};

// Every byte of the UTF-8 text except A-Z a-z 0-9 - . _ ~ as "%XX" (upper-case hex).
juce::String percentEncode (const juce::String& text);

// "Quillbeat feedback", the description (or "(none)") and the log.
juce::String buildFeedbackMailBody (const juce::String& description, const juce::String& logText);

// Tries links of at most kMaxMailLinkCharacters, cutting the log to two thirds per try (never
// below kMinMailLogCharacters, at most kMaxMailAttempts tries, each cut noting where the full
// report lies). No handler on the first try ends it at once.
bool openFeedbackMail (const juce::String& description, const juce::String& reportText, const juce::File& reportFile,
                       const FeedbackHandOff& handOff, const ServiceSettings& settings, const LocalFolders& folders);

// False for an empty text; else the system clipboard receives it.
bool copyTextToClipboard (const juce::String& text);

// Message thread: checks the saved file, opens the mail or falls back to the clipboard, and says
// which in the result.
FeedbackSubmitResult finishFeedbackSubmission (const juce::String& description, const juce::String& reportText,
                                               const juce::File& reportFile, const FeedbackHandOff& handOff,
                                               const ServiceSettings& settings, const LocalFolders& folders);
} // namespace quillbeat
