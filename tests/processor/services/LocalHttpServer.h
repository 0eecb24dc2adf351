#pragma once

#include <juce_core/juce_core.h>

// The python3 test server of this folder, on 127.0.0.1 and a port it picks itself, answering
// from a routes file and recording every request it receives.
namespace quillbeat::testing
{
class LocalHttpServer
{
public:
    LocalHttpServer ();
    ~LocalHttpServer ();

    bool isRunning () const { return port > 0; }
    juce::String baseUrl () const { return "http://127.0.0.1:" + juce::String (port); }
    juce::String hostAndPort () const { return "127.0.0.1:" + juce::String (port); }

    // route: {"status", "body", "repeat", "mode"} (see http_test_server.py).
    void setRoute (const juce::String& path, const juce::var& route);
    void answer (const juce::String& path, int status, const juce::String& body);

    // The requests received so far, oldest first: {"method", "path", "body", "headers"}.
    juce::Array<juce::var> hits () const;
    juce::StringArray hitPaths () const;

private:
    juce::File folder;
    juce::ChildProcess process;
    juce::DynamicObject::Ptr routes = new juce::DynamicObject ();
    int port = 0;
};

// A JSON object with the members in the order given.
juce::var jsonObject (std::initializer_list<std::pair<const char*, juce::var>> members);

// A port on 127.0.0.1 where nothing listens (bound and released again).
int closedLocalPort ();
} // namespace quillbeat::testing
