#include "processor/PostingHelpers.h"

#include "processor/ModulePin.h"

#include <juce_events/juce_events.h>

#include <system_error>
#include <thread>

namespace quillbeat
{
AliveToken makeAliveToken ()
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
            if (isTokenAlive (token))
                function ();
        });
}

bool launchIfAlive (AliveToken token, std::function<void ()> function)
{
    pinModuleOnce ();
    // Not juce::Thread::launch: in JUCE 7.0.5 the launching thread still unlocks a mutex inside the thread
    // object after a short job may already have deleted it.
    try
    {
        std::thread (
            [token = std::move (token), function = std::move (function)]
            {
                if (isTokenAlive (token))
                    function ();
            })
            .detach ();
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}
} // namespace quillbeat
