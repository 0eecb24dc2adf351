// The standalone program: the framework's standalone window around the processor, in an application
// class of our own so that a termination or hang-up signal quits the way the window's close button does (state
// saved, processor destroyed) instead of killing the process.
#include "common/DiagnosticLog.h"
#include "common/ProductInfo.h"
#include "processor/BackgroundJobCount.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quillbeat
{
namespace
{
// The signal handler only writes a byte here; the message loop reads it and quits.
int quitPipe[2] = {-1, -1};
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onQuitSignal (int)
{
    const char byte = 'q';
    [[maybe_unused]] const auto written = ::write (quitPipe[1], &byte, 1);
}

void writeLineToStandardError (const juce::String& line)
{
    const auto text = line + "\n";
    // One call per line, so lines of different threads never mix.
    [[maybe_unused]] const auto written = ::write (STDERR_FILENO, text.toRawUTF8 (), text.getNumBytesAsUTF8 ());
}
} // namespace

class QuillbeatStandaloneApp final : public juce::JUCEApplication
{
public:
    QuillbeatStandaloneApp ()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName ();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName () override { return kProductName; }
    const juce::String getApplicationVersion () override { return kVersionString; }
    bool moreThanOneInstanceAllowed () override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        DiagnosticLog::instance ().setLineMirror (writeLineToStandardError);
        catchQuitSignals ();

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName (),
            juce::LookAndFeel::getDefaultLookAndFeel ().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings (), false);
        mainWindow->setVisible (true);
    }

    void shutdown () override
    {
        mainWindow = nullptr;
        // A cue-plan analysis or audition render of the closed processor may still be reading the pack:
        // let it end before the framework's statics go.
        waitForBackgroundJobs (kBackgroundJobDrainMs);
        appProperties.saveIfNeeded ();
        releaseQuitSignals ();
        DiagnosticLog::instance ().setLineMirror (nullptr);
    }

    void systemRequestedQuit () override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState ();

        // An open dialog is dismissed first; the quit is asked again once it has gone.
        if (juce::ModalComponentManager::getInstance ()->cancelAllModalComponents ())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance ())
                                                 app->systemRequestedQuit ();
                                         });
            return;
        }
        quit ();
    }

private:
    void catchQuitSignals ()
    {
        if (::pipe2 (quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;

        juce::LinuxEventLoop::registerFdCallback (quitPipe[0],
                                                  [this] (int fd)
                                                  {
                                                      char bytes[16];
                                                      while (::read (fd, bytes, sizeof (bytes)) > 0)
                                                      {
                                                      }
                                                      systemRequestedQuit ();
                                                  });

        struct sigaction action
        {
        };
        action.sa_handler = onQuitSignal;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // SIGHUP: the terminal it was started from closed.
        for (const int signal : kQuitSignals)
            ::sigaction (signal, &action, nullptr);
    }

    void releaseQuitSignals ()
    {
        if (quitPipe[0] < 0)
            return;
        for (const int signal : kQuitSignals)
            ::signal (signal, SIG_DFL);
        juce::LinuxEventLoop::unregisterFdCallback (quitPipe[0]);
        ::close (quitPipe[0]);
        ::close (quitPipe[1]);
        quitPipe[0] = quitPipe[1] = -1;
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace quillbeat

START_JUCE_APPLICATION (quillbeat::QuillbeatStandaloneApp)
