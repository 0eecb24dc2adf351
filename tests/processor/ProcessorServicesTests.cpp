#include "processor/QuillbeatAudioProcessor.h"

#include "common/DiagnosticLog.h"
#include "common/MessageLoop.h"
#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"
#include "processor/ProcessorTestAccess.h"
#include "processor/RecordingDesktop.h"
#include "processor/services/BreadcrumbCount.h"
#include "processor/services/FeedbackFiles.h"
#include "processor/services/FeedbackReport.h"
#include "processor/services/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
using Access = ProcessorTestAccess;

// The three paths are listed in the order in which a manual check asks them; an automatic check
// stops after the first.
const juce::String kEndpoint1 = "/v1/release/latest";
const juce::String kEndpoint2 = "/release-latest.json";
const juce::String kEndpoint3 = "/wp-json/quillbeat/v1/release/latest";
constexpr const char* kMailbox = "help@maker.tld";

// The answer offers just a Windows download, so a test can tell whether the check passes that link
// on or replaces it.
juce::String release (const juce::String& version)
{
    return "{\"version\": \"" + version + "\", \"download_url_win\": \"https://dl.maker.tld/qb-" + version +
           "-win-setup.exe\"}";
}

juce::File home ()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// Gives each test a fresh server, recorder and processor, and does not end until the update
// threads begun during the test have exited.
class ProcessorServicesTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        // Without a listening server the host and port below would be of no use, so the set-up
        // stops here.
        ASSERT_TRUE (server.isRunning ());
        services.scheme = "http";
        services.makerDomain = "maker.tld";
        // Both hosts lead to the same server, so its single hit list shows the order of requests
        // across the two services.
        services.releaseServiceHost = server.hostAndPort ();
        services.webSiteHost = server.hostAndPort ();
        services.supportMailboxAddress = kMailbox;
        // Reports left by an earlier run would be mistaken for new ones by the tests that look for
        // files in this folder.
        feedbackFolder ().deleteRecursively ();
        processor = std::make_unique<QuillbeatAudioProcessor> (services, desktop.handOff ());
    }

    // No worker or job outlives its test.
    void TearDown () override
    {
        // The processor goes first, so that its workers are told to stop before the fixture waits
        // for them.
        processor.reset ();
        // The breadcrumbs count for the whole process, so the starting values are subtracted. If
        // two threads began during this test, the exit count must reach exitsBefore + 2.
        const int started = countBreadcrumbs ("update-thread-begin") - threadsBefore;
        EXPECT_TRUE (waitForBreadcrumbs ("update-thread-exit", exitsBefore + started, 10000));
        settle (50);
        feedbackFolder ().deleteRecursively ();
    }

    // Waits up to five seconds (1000 times 5 ms) with plain sleeps. The message loop stands still
    // meanwhile, so no callback can run before the test goes on.
    bool waitForHits (int n)
    {
        for (int i = 0; i < 1000 && server.hits ().size () < n; ++i)
            juce::Thread::sleep (5);
        return server.hits ().size () >= n;
    }

    // Runs the message loop a little longer, so a stray late delivery would show.
    static void settle (int ms)
    {
        const auto until = juce::Time::getMillisecondCounter () + (juce::uint32)ms;
        // The condition is nothing but the clock, so the result is not needed.
        dispatchMessagesUntil ([&] { return juce::Time::getMillisecondCounter () > until; });
    }

    // Submits a report and waits for the callback; the callback's result.
    FeedbackSubmitResult submit (const juce::String& description)
    {
        int calls = 0;
        FeedbackSubmitResult received;
        // The callback writes to locals of this method by reference, so the method has to see it
        // run before returning.
        processor->submitFeedbackReport (description,
                                         [&] (FeedbackSubmitResult result)
                                         {
                                             EXPECT_TRUE (
                                                 juce::MessageManager::getInstance ()->isThisTheMessageThread ());
                                             // The pending mark is already down when the callback
                                             // runs.
                                             EXPECT_FALSE (processor->takeEditorSnapshot ().taskPending);
                                             received = result;
                                             ++calls;
                                         });
        // The callback needs the message loop, which has not run since the submission, so the task
        // must still be pending at this point.
        EXPECT_TRUE (processor->takeEditorSnapshot ().taskPending);
        EXPECT_TRUE (dispatchMessagesUntil ([&] { return calls > 0; }));
        // The extra time would reveal a second call, which the exact count below would then
        // report.
        settle (50);
        EXPECT_EQ (calls, 1);
        return received;
    }

    // Members are destroyed in reverse order, so the server and the recorder declared here outlive
    // the processor declared last.
    LocalHttpServer server;
    ServiceSettings services;
    RecordingDesktop desktop;
    // Both counts are taken while the fixture is constructed, before SetUp creates the processor,
    // so they do not include its threads.
    int threadsBefore = countBreadcrumbs ("update-thread-begin");
    int exitsBefore = countBreadcrumbs ("update-thread-exit");
    std::unique_ptr<QuillbeatAudioProcessor> processor;
};
} // namespace

TEST_F (ProcessorServicesTest, AnUpdateCheckAsksTheConfiguredServiceAndAnswersOnTheMessageThread)
{
    // One row per kind of check: the paths that must be asked, in order, and whether an answer is
    // expected in the end.
    struct Case
    {
        const char* name;
        bool tryAllEndpoints;
        juce::StringArray asked;
        bool reachable;
    };
    // The first endpoint answers 503, the second 404 and the third 200. The automatic check gives
    // up after the 503 and reports the service as unreachable; the manual one goes on to the third
    // and finds version 2.6.0.
    const Case cases[] = {
        {"automatic", false, {kEndpoint1}, false},
        {"manual", true, {kEndpoint1, kEndpoint2, kEndpoint3}, true},
    };
    for (const auto& c : cases)
    {
        // A new server for each case starts with an empty hit list, so the requests of one case do
        // not show up in the next.
        LocalHttpServer caseServer;
        ASSERT_TRUE (caseServer.isRunning ());
        // The settings are copied, which leaves the fixture's own hosts unchanged.
        auto caseServices = services;
        caseServices.releaseServiceHost = caseServer.hostAndPort ();
        caseServices.webSiteHost = caseServer.hostAndPort ();
        caseServer.answer (kEndpoint1, 503, "busy");
        caseServer.answer (kEndpoint2, 404, "gone");
        caseServer.answer (kEndpoint3, 200, release ("2.6.0"));
        QuillbeatAudioProcessor caseProcessor (caseServices, desktop.handOff ());

        int calls = 0;
        UpdateCheckResult received;
        caseProcessor.checkForUpdates (
            [&] (UpdateCheckResult result)
            {
                EXPECT_TRUE (juce::MessageManager::getInstance ()->isThisTheMessageThread ());
                received = result;
                ++calls;
            },
            c.tryAllEndpoints);
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return calls > 0; })) << c.name;
        settle (50);
        EXPECT_EQ (calls, 1) << c.name;
        EXPECT_EQ (caseServer.hitPaths (), c.asked) << c.name;
        EXPECT_EQ (received.reachable, c.reachable) << c.name;
        // The one usable answer names a version above the running 2.5.0, so here an update is
        // available exactly when the service was reachable.
        EXPECT_EQ (received.updateAvailable, c.reachable) << c.name;
        EXPECT_EQ (received.info.version, c.reachable ? "2.6.0" : "") << c.name;
        // This platform offers the configured product page, never the Windows installer.
        EXPECT_EQ (received.info.downloadUrl, c.reachable ? productPageUrl (caseServices) : "") << c.name;
    }
}

TEST_F (ProcessorServicesTest, AnEmptyUpdateCallbackAsksNobody)
{
    server.answer (kEndpoint1, 200, release ("2.6.0"));
    const int begins = countBreadcrumbs ("update-thread-begin");
    // Even a manual check, which may ask three endpoints, must not start a thread when there is
    // nobody to tell.
    processor->checkForUpdates ({}, true);
    settle (200);
    EXPECT_EQ (countBreadcrumbs ("update-thread-begin"), begins);
    EXPECT_TRUE (server.hits ().isEmpty ());
}

TEST_F (ProcessorServicesTest, DestroyingTheProcessorDuringASilentRequestReturnsPromptlyAndNeverCallsBack)
{
    // In this mode the server accepts the request and does not answer, which holds the check
    // inside its request.
    server.setRoute (kEndpoint1, jsonObject ({{"mode", "silent"}}));
    int calls = 0;
    processor->checkForUpdates ([&] (UpdateCheckResult) { ++calls; }, true);
    // The request must have arrived first; otherwise the processor might be destroyed before the
    // check has sent anything.
    ASSERT_TRUE (waitForHits (1));

    // The count is read before the reset, because the thread may exit while the destructor is
    // still running.
    const int exits = countBreadcrumbs ("update-thread-exit");
    const auto start = std::chrono::steady_clock::now ();
    processor.reset ();
    // The destructor must not sit out the pending request; half a second is well below its
    // time-out.
    EXPECT_LT (std::chrono::steady_clock::now () - start, std::chrono::milliseconds (500));
    // Long before the request's own two-second time-out.
    EXPECT_TRUE (waitForBreadcrumbs ("update-thread-exit", exits + 1, 1000));
    // A callback that had been queued in spite of the cancellation would be delivered now and
    // raise the count.
    settle (300);
    EXPECT_EQ (calls, 0);
    // Cancelled, so the manual check asked no further endpoint.
    EXPECT_EQ (server.hitPaths (), juce::StringArray{kEndpoint1});
}

TEST_F (ProcessorServicesTest, ClosingTheEditorEndsTheCheckButNotTheProcessor)
{
    server.setRoute (kEndpoint1, jsonObject ({{"mode", "silent"}}));
    int calls = 0;
    processor->checkForUpdates ([&] (UpdateCheckResult) { ++calls; }, false);
    // As in the previous test, the check has to be waiting for its answer before it is cancelled.
    ASSERT_TRUE (waitForHits (1));

    const int exits = countBreadcrumbs ("update-thread-exit");
    const int cancels = countBreadcrumbs ("startup-cancel");
    processor->cancelStartupWork ();
    EXPECT_EQ (countBreadcrumbs ("startup-cancel"), cancels + 1);
    // One second is shorter than the request's own time-out, so an exit in that time comes from
    // the cancellation.
    EXPECT_TRUE (waitForBreadcrumbs ("update-thread-exit", exits + 1, 1000));
    settle (200);
    EXPECT_EQ (calls, 0);

    // The next editor's check still answers.
    server.answer (kEndpoint1, 200, release ("2.5.0"));
    // A reachable answer adds 1 and an unreachable one 100. A final value of 1 therefore means a
    // single good answer; two good ones would give 2 and a failed one 100.
    processor->checkForUpdates ([&] (UpdateCheckResult result) { calls += result.reachable ? 1 : 100; }, false);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return calls > 0; }));
    settle (50);
    EXPECT_EQ (calls, 1);
}

TEST_F (ProcessorServicesTest, DiagnosticsCopyTheSessionAsTheEditorShowsIt)
{
    {
        // The values are written straight into the processor's state. The workflow numbers all
        // differ, so two fields swapped on the way into the diagnostics would fail the test.
        auto& status = Access::status (*processor);
        status.sessionState = SessionState::Ready;
        status.statusText = "Cue track ready";
        status.hasTimeline = true;
        status.barEventCount = 9;
        status.tempoChangeCount = 2;
        status.timeSigChangeCount = 1;
        status.analysisStartBar = 3;
        status.totalBars = 8;
        status.totalSamples = 352800;
        status.sampleRate = 48000.0;
        status.emittedCueCount = 12;
        status.outputPath = home ().getChildFile ("cues/cue.wav").getFullPathName ();
        // The end bar shows up in the options text as "customEnd=7" with its switch on; the two
        // settings turned off below must come out as "off".
        status.settings.barCues.useCustomEndBar = true;
        status.settings.barCues.customEndBar = 7;
        status.settings.barCues.useCardinalBarReading = false;
        status.settings.announceTimeSigPreview = false;
        status.announceRateStep = 4;

        // The tempo and the time signature each carry a valid mark, set here so that the labels
        // read "128.5" and "7/8".
        auto& transport = Access::hostTransport (*processor);
        transport.displayedBar = 5;
        transport.tempo = 128.5;
        transport.tempoValid = true;
        transport.numerator = 7;
        transport.denominator = 8;
        transport.timeSignatureValid = true;
    }

    const auto d = processor->collectDiagnostics ();
    // The version and build number are written out, so raising either one in the program means
    // changing it here too.
    EXPECT_EQ (d.appVersion, "2.5.0");
    EXPECT_EQ (d.buildNumber, "56");
    EXPECT_EQ (d.operatingSystem, juce::SystemStats::getOperatingSystemName ());
    EXPECT_EQ (d.hostName, juce::PluginHostType ().getHostDescription ());
    EXPECT_EQ (d.engineSampleRate, Access::engineSampleRate (*processor));
    EXPECT_EQ (d.displayedBar, 5);
    EXPECT_EQ (d.tempoLabel, "128.5");
    EXPECT_EQ (d.timeSignatureLabel, "7/8");

    const auto& w = d.workflow;
    EXPECT_EQ (w.stateName, "Ready");
    EXPECT_EQ (w.statusText, "Cue track ready");
    EXPECT_TRUE (w.hasTimeline);
    EXPECT_EQ (w.barEventCount, 9);
    EXPECT_EQ (w.tempoChangeCount, 2);
    EXPECT_EQ (w.timeSigChangeCount, 1);
    EXPECT_EQ (w.analysisStartBar, 3);
    EXPECT_EQ (w.totalBars, 8);
    EXPECT_EQ (w.totalSamples, 352800);
    EXPECT_EQ (w.sampleRate, 48000.0);
    EXPECT_EQ (w.emittedCueCount, 12);
    EXPECT_EQ (w.outputPath, home ().getChildFile ("cues/cue.wav").getFullPathName ());
    EXPECT_EQ (formatBarOptions (w), "announceBars=on, cardinal=off, customEnd=7");
    EXPECT_EQ (formatPreviewOptions (w.announceTempoPreview, w.announceTimeSigPreview), "tempo=on, timesig=off");
    EXPECT_EQ (w.announceRateStep, 4);
}

TEST_F (ProcessorServicesTest, TheFormsPreviewNamesTheMailboxAndTheTimelineOnlyWhenThereIsOne)
{
    const auto description = "It skips bar 4";
    EXPECT_EQ (processor->describeFeedbackContents (description),
               textIssueReportPreview (description, kMailbox, false));

    // The length is 44100 * 8 = 352800 samples, eight seconds at this rate, or two seconds for
    // each of the four bars.
    RecordedTimeline timeline;
    timeline.totalBars = 4;
    timeline.totalSamples = 44100 * 8;
    timeline.sampleRate = 44100.0;
    timeline.recordedAtMs = 1714557600000;
    timeline.barEventCount = 4;
    Access::setTimeline (*processor, timeline);
    // The time in milliseconds is far beyond the range of 32 bits, so it must pass through the
    // diagnostics as a 64-bit number.
    EXPECT_EQ (processor->collectDiagnostics ().timeline.recordedAtMs, 1714557600000);
    EXPECT_EQ (processor->collectDiagnostics ().timeline.barEventCount, 4);
    // The description and mailbox are the same as before; the last argument alone changes now that
    // a timeline exists.
    EXPECT_EQ (processor->describeFeedbackContents (description), textIssueReportPreview (description, kMailbox, true));
}

TEST_F (ProcessorServicesTest, AReportIsSavedRedactedAndItsMailLinkGoesToTheDesktop)
{
    // Paths below the home folder go into both the status text and the log. The report may show
    // "~/Documents/songs/", but neither the full home path nor the song file names.
    const auto songs = home ().getChildFile ("Documents/songs");
    Access::status (*processor).statusText = "Imported " + songs.getChildFile ("demo.mid").getFullPathName ();
    DiagnosticLog::instance ().add ("Reading " + songs.getChildFile ("secret-song.mid").getFullPathName (), "import");
    Access::hostTransport (*processor).displayedBar = 3;

    // The spaces around the description must be gone in the report and in the mail.
    const auto result = submit ("  It stops at bar 5  ");
    ASSERT_TRUE (result.ok) << result.message;

    const juce::File report (result.reportPath);
    ASSERT_TRUE (report.existsAsFile ());
    EXPECT_EQ (report.getParentDirectory (), feedbackFolder ());
    EXPECT_TRUE (report.getFileName ().matchesWildcard ("quillbeat-feedback-????????"
                                                        "-??????.txt",
                                                        false))
        << report.getFileName ();
    EXPECT_EQ (result.message, textMailClientOpened (displayReportPath (result.reportPath)));

    // The saved file ends its lines with \r\n, while the mail body and the clipboard text use \n
    // alone.
    const auto saved = report.loadFileAsString ();
    EXPECT_TRUE (saved.startsWith ("Quillbeat Feedback Report\r\n")) << saved.substring (0, 60);
    EXPECT_TRUE (saved.contains ("[User]\r\nIt stops at bar 5\r\n"));
    EXPECT_TRUE (saved.contains ("support: " + juce::String (kMailbox) + "\r\n"));
    EXPECT_TRUE (saved.contains ("displayBar: 3\r\n"));
    EXPECT_TRUE (saved.contains ("status: Imported ~/Documents/songs/"));
    EXPECT_FALSE (saved.contains (home ().getFullPathName ()));
    EXPECT_FALSE (saved.contains ("secret-song"));
    EXPECT_FALSE (saved.contains ("demo.mid"));

    // An assertion rather than an expectation, since the first link is read right after it.
    ASSERT_EQ (desktop.links.size (), 1);
    const auto& link = desktop.links[0];
    EXPECT_TRUE (link.startsWith ("mailto:" + juce::String (kMailbox) + "?subject=Quillbeat%20Feedback&body="));
    // The body is percent-encoded inside the link and has to be decoded before its text can be
    // compared.
    const auto body = juce::URL::removeEscapeChars (link.fromFirstOccurrenceOf ("&body=", false, false));
    EXPECT_TRUE (body.startsWith ("Quillbeat feedback\n\nDescription:\nIt stops at bar 5\n\n")) << body;
    EXPECT_FALSE (body.contains (home ().getFullPathName ()));
    // The clipboard is the fallback and stays untouched when the mail link could be opened.
    EXPECT_TRUE (desktop.clipboard.isEmpty ());

    const auto log = DiagnosticLog::instance ().joined ();
    EXPECT_TRUE (log.contains ("[feedback] Submitted feedback report: " + displayReportPath (result.reportPath)));
}

TEST_F (ProcessorServicesTest, WithoutAMailProgramTheReportGoesToTheClipboard)
{
    // The message is compared with its English wording, so the language is fixed for the duration
    // of this test.
    const ScopedUiLanguage english (kEnglish);
    // The recorder now reports that the link could not be opened; it still notes the attempt, as
    // the check on the links below shows.
    desktop.opens = false;
    const auto result = submit ("Crash on load");
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.message,
               juce::String::fromUTF8 ("Cannot open mail client. Log copied to clipboard \xe2\x80\x94 please send "
                                       "manually to help@maker.tld"));
    EXPECT_FALSE (desktop.links.isEmpty ());
    ASSERT_EQ (desktop.clipboard.size (), 1);
    EXPECT_TRUE (desktop.clipboard[0].startsWith ("Quillbeat Feedback Report\n"));
    EXPECT_TRUE (desktop.clipboard[0].contains ("[User]\nCrash on load\n"));
    // The result is not ok because no mail went out, yet the report itself was saved and its path
    // is valid.
    EXPECT_TRUE (juce::File (result.reportPath).existsAsFile ());
}

TEST_F (ProcessorServicesTest, AReportThatCannotBeWrittenSaysSo)
{
    const ScopedUiLanguage english (kEnglish);
    // A file where the feedback folder belongs.
    const auto folder = feedbackFolder ();
    ASSERT_TRUE (folder.deleteRecursively ());
    // With a plain file at that path the folder cannot be created, and so the report cannot be
    // written.
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    const auto result = submit ("desc");
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.message, "Cannot write log file.");
    EXPECT_FALSE (juce::File (result.reportPath).existsAsFile ());
    // With no saved report there is nothing to hand over, so neither the mail link nor the
    // clipboard fallback is used.
    EXPECT_TRUE (desktop.links.isEmpty ());
    EXPECT_TRUE (desktop.clipboard.isEmpty ());
    ASSERT_TRUE (folder.deleteFile ());
}

TEST_F (ProcessorServicesTest, AProcessorClosedWhileItsCompletionIsQueuedNeverCallsBack)
{
    int calls = 0;
    processor->submitFeedbackReport ("desc", [&] (FeedbackSubmitResult) { ++calls; });

    // The job saves the report and posts its completion; the message loop does not run meanwhile.
    const auto folder = feedbackFolder ();
    // The report file is the sign that the job has got this far. Polling the folder for up to ten
    // seconds (2000 times 5 ms) detects it without running the message loop.
    for (int i = 0; i < 2000 && folder.findChildFiles (juce::File::findFiles, false, "quillbeat-feedback-*").isEmpty ();
         ++i)
        juce::Thread::sleep (5);
    ASSERT_FALSE (folder.findChildFiles (juce::File::findFiles, false, "quillbeat-feedback-*").isEmpty ());
    // The file appears before the completion is posted, so the job gets a little longer to queue
    // it.
    juce::Thread::sleep (100);

    // The completion now waits in the queue for a processor that no longer exists. The settling
    // below delivers it, and it must neither call back nor touch the desktop.
    processor.reset ();
    settle (300);
    EXPECT_EQ (calls, 0);
    EXPECT_TRUE (desktop.links.isEmpty ());
    EXPECT_TRUE (desktop.clipboard.isEmpty ());
}

TEST_F (ProcessorServicesTest, AnEmptyFeedbackCallbackStartsNothing)
{
    processor->submitFeedbackReport ("desc", {});
    // An empty callback is turned away before a task is marked as pending, and no report file may
    // appear later.
    EXPECT_FALSE (processor->takeEditorSnapshot ().taskPending);
    settle (200);
    EXPECT_TRUE (feedbackFolder ().findChildFiles (juce::File::findFiles, false, "*").isEmpty ());
}

TEST_F (ProcessorServicesTest, CommandsInTheReportRunNothingOnTheWayToTheDesktopHandler)
{
    // A recording "xdg-open" first on PATH: it keeps its argument count and first argument.
    const auto bin = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bin", "");
    ASSERT_TRUE (bin.createDirectory ());
    const auto script = bin.getChildFile ("xdg-open");
    // The script writes the count first and moves the argument file into place last, so once that
    // file exists both are complete. The line ending is given as "\n" because JUCE writes "\r\n"
    // by default, and the first line would then name an interpreter that does not exist.
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n"
                                         "printf '%s' \"$#\" > \"$0.count\"\n"
                                         "printf '%s' \"$1\" > \"$0.arg.tmp\"\n"
                                         "mv \"$0.arg.tmp\" \"$0.arg\"\n",
                                         false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));
    const juce::String savedPath (std::getenv ("PATH"));
    // The folder goes in front of the saved PATH, so a lookup by name finds the script before an
    // installed program.
    setenv ("PATH", (bin.getFullPathName () + ":" + savedPath).toRawUTF8 (), 1);

    // A shell that evaluated either text would create a file in the home folder. $IFS takes the
    // place of the space between command and argument.
    const juce::String dollar ("$(touch$IFS$HOME/.qbpwn)"), backtick ("`touch $HOME/.qbpwn2`");
    // This processor uses the system's real hand-off instead of the recorder and is built once
    // PATH leads to the script.
    processor = std::make_unique<QuillbeatAudioProcessor> (services, FeedbackHandOff::ofThisSystem ());
    Access::status (*processor).outputPath = home ().getChildFile (dollar + "/cues.wav").getFullPathName ();
    DiagnosticLog::instance ().add ("Reading " + home ().getChildFile (dollar + backtick + ".mid").getFullPathName (),
                                    "import");
    // The same texts also sit in the output path and in a log line, so they reach the report by
    // three routes.
    const auto description = "It breaks " + dollar + " and " + backtick;
    const auto result = submit (description);
    // PATH is restored before the assertion, which would otherwise leave it changed for later
    // tests when it fails.
    setenv ("PATH", savedPath.toRawUTF8 (), 1);
    ASSERT_TRUE (result.ok) << result.message;

    const auto argument = bin.getChildFile ("xdg-open.arg");
    // The handler is a separate process and may finish after the callback, so its file is waited
    // for up to five seconds.
    for (int i = 0; i < 1000 && !argument.existsAsFile (); ++i)
        juce::Thread::sleep (5);
    // A count of one shows that the link arrived whole and was not split into several arguments.
    EXPECT_EQ (bin.getChildFile ("xdg-open.count").loadFileAsString (), "1");
    const auto link = argument.loadFileAsString ();
    EXPECT_TRUE (link.startsWith ("mailto:" + juce::String (kMailbox) + "?subject=Quillbeat%20Feedback&body="));
    // After decoding, the description must read exactly as it was typed, with neither text
    // expanded or removed.
    EXPECT_TRUE (juce::URL::removeEscapeChars (link).contains (description));
    for (const auto* planted : {".qbpwn", ".qbpwn2"})
        EXPECT_FALSE (home ().getChildFile (planted).exists ()) << planted;
    bin.deleteRecursively ();
}
