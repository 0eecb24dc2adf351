/*
 * Runs functions on the message thread or on a detached thread only while a shared flag is still
 * set. Each wrapper holds its own copy of the token, so the flag can still be read after the owner
 * has gone.
 */
#include "processor/PostingHelpers.h"

#include "processor/ModulePin.h"
#include "processor/services/DetachedJob.h"

#include <juce_events/juce_events.h>

namespace quillbeat
{
AliveFlag makeAliveToken ()
{
    return std::make_shared<std::atomic<bool>> (true);
}

bool isTokenAlive (const AliveToken& token)
{
    return token != nullptr && token->load (std::memory_order_acquire);
}

bool postIfAlive (const AliveToken& token, std::function<void ()> function)
{
    if (!isTokenAlive (token))
        return false;

    return juce::MessageManager::callAsync (
        [token, function = std::move (function)]
        {
            // The owner may have closed between posting and delivery.
            if (isTokenAlive (token))
                function ();
        });
}

bool launchIfAlive (AliveToken token, std::function<void ()> function)
{
    pinModuleOnce ();
    return launchDetachedJob (
        [token = std::move (token), function = std::move (function)]
        {
            if (isTokenAlive (token))
                function ();
        });
}
} // namespace quillbeat
