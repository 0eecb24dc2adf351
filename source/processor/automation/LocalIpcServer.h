#pragma once

// The transport of the local automation endpoint: a Unix stream socket in a folder only this user can
// enter, one compact JSON request per line and one answer line back. Connections of other users are
// closed unanswered; no frame, however long, malformed or slow, stops the server serving the next client.

#include "processor/automation/ErrorInfo.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace quillbeat::Automation
{

// Called on the server's connection threads, never on the message thread, with the parsed request (void
// when the line was not strict JSON); returns the answer. Must return promptly once its owner stops.
using LocalIpcHandler = std::function<juce::var (const juce::var& request)>;

struct LocalIpcLimits
{
    int maxConnections = 8; // further clients wait in the listen backlog
    std::size_t maxFrameBytes = 1 << 20;
    std::chrono::milliseconds readTimeout{10000}; // for each whole request line, idle time included
    std::chrono::milliseconds writeTimeout{10000};
    // While further clients wait for a place: how long a connection may stay idle between requests, in
    // all, before it is closed for them.
    std::chrono::milliseconds idleWhileOthersWait{2000};
};

class LocalIpcServer
{
public:
    struct Impl;
    explicit LocalIpcServer (std::unique_ptr<Impl> impl);
    // Stops accepting, ends every connection once its handler returns and removes the socket file.
    ~LocalIpcServer ();

    juce::File getSocketFile () const;

private:
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (LocalIpcServer)
};

// <application data>/Quillbeat/ipc
juce::File localIpcFolder ();

// Listens on <folder>/<kind>.sock. The folder is created owner-only and must be a real folder of this
// user; a socket file left by an earlier run is removed only when nothing answers on it. Null on failure,
// with error naming the file and the reason.
std::unique_ptr<LocalIpcServer> startLocalIpcServer (const juce::String& kind, const juce::File& folder,
                                                     LocalIpcHandler handler, ErrorInfo& error,
                                                     const LocalIpcLimits& limits = {});

} // namespace quillbeat::Automation
