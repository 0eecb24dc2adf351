#pragma once

#include <memory>

// Counts the cue-plan analyses and audition renders from their launch until their closure is gone, so
// a process that ends (the standalone program, a test program) can let them finish before its statics are
// destroyed. A running job never waits for anything here; the processor does not wait either.
namespace quillbeat
{
class BackgroundJobMark
{
public:
    BackgroundJobMark ();
    ~BackgroundJobMark ();
    BackgroundJobMark (const BackgroundJobMark&) = delete;
    BackgroundJobMark& operator= (const BackgroundJobMark&) = delete;
};

// Held by a launched closure; the job counts as running until the last copy is destroyed.
inline std::shared_ptr<BackgroundJobMark> markBackgroundJob ()
{
    return std::make_shared<BackgroundJobMark> ();
}

int runningBackgroundJobs ();

// How long a program that ends waits for them: a job ends soon after its processor is gone.
inline constexpr int kBackgroundJobDrainMs = 10000;

// True once no job runs, or false after the timeout.
bool waitForBackgroundJobs (int timeoutMs);
} // namespace quillbeat
