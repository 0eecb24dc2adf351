#include "processor/services/SystemLauncher.h"

#include "processor/services/DetachedJob.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

namespace quillbeat
{
namespace
{
constexpr const char* kHandlerProgram = "xdg-open";

// Handler output would land in the host's terminal or log; input is never needed.
struct QuietFileActions
{
    posix_spawn_file_actions_t actions{};
    bool ready = false;

    QuietFileActions ()
    {
        ready = posix_spawn_file_actions_init (&actions) == 0;
        if (!ready)
            return;
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    }

    ~QuietFileActions ()
    {
        if (ready)
            posix_spawn_file_actions_destroy (&actions);
    }
};
} // namespace

bool openWithDesktopHandler (const juce::String& target)
{
    if (target.isEmpty () || target.startsWithChar ('-'))
        return false;

    std::string program = kHandlerProgram;
    std::string argument = target.toStdString ();
    char* argv[] = {program.data (), argument.data (), nullptr};

    QuietFileActions files;
    pid_t pid = 0;
    if (posix_spawnp (&pid, kHandlerProgram, files.ready ? &files.actions : nullptr, nullptr, argv, environ) != 0)
        return false;

    // Reaps the handler so no zombie is left; the handler may run as long as it likes.
    launchDetachedJob (
        [pid]
        {
            int status = 0;
            while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        });
    return true;
}
} // namespace quillbeat
