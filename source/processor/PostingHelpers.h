#pragma once

#include "processor/services/AliveToken.h"

#include <atomic>
#include <functional>
#include <memory>

// Ties background work and message-thread completions to the life of their owner: the owner holds a
// shared flag and clears it when it closes; work that finds the flag cleared does nothing.
namespace quillbeat
{
// The owner's side of a token: the owner alone clears it.
using AliveFlag = std::shared_ptr<std::atomic<bool>>;

AliveFlag makeAliveToken ();

// True when the token exists and is still set.
bool isTokenAlive (const AliveToken& token);

// Posts the function to the message thread with a copy of the token; it runs there only if the token is
// still set on delivery. With a missing or cleared token (or no message thread) the function is
// destroyed without running and false is returned.
bool postIfAlive (const AliveToken& token, std::function<void ()> function);

// Pins the module, then runs the function on a new detached thread, which returns at once when the token
// is cleared by then. False when no thread could be started (the function is then destroyed unrun).
bool launchIfAlive (AliveToken token, std::function<void ()> function);
} // namespace quillbeat
