/*
 * Runs a Python HTTP server as a child process and exchanges data with it through a temporary
 * folder: routes.json carries the answers to the server, hits.log brings the received requests
 * back. The constructor starts the process and waits for its port, so routes can be set and
 * requests sent once isRunning is true. The destructor stops the process before deleting the
 * folder they share.
 */
#include "processor/services/LocalHttpServer.h"

#include "common/FileReplace.h"
#include "common/JsonWriter.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillbeat::testing
{
namespace
{
juce::File serverScript ()
{
    return juce::File (QUILLBEAT_SOURCE_DIR).getChildFile ("tests/processor/services/http_test_server.py");
}

// The first line the server prints is its port.
int readPort (juce::ChildProcess& process)
{
    std::string line;
    char c = 0;
    // Reads one byte at a time, because asking for more could block while the server waits for
    // requests. If the output ends early, the text is empty and the port becomes 0, which
    // isRunning reports as false.
    while (line.size () < 16 && process.readProcessOutput (&c, 1) == 1 && c != '\n')
        line += c;
    return juce::String (line).getIntValue ();
}
} // namespace

LocalHttpServer::LocalHttpServer ()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("http-server", ""))
{
    folder.createDirectory ();
    if (process.start (juce::StringArray{"python3", serverScript ().getFullPathName (), folder.getFullPathName ()},
                       juce::ChildProcess::wantStdOut))
        port = readPort (process);
}

LocalHttpServer::~LocalHttpServer ()
{
    process.kill ();
    // Waits for the process to end so that it is not still using the folder when that is deleted.
    process.waitForProcessToFinish (5000);
    folder.deleteRecursively ();
}

void LocalHttpServer::setRoute (const juce::String& path, const juce::var& route)
{
    // Routes add up over calls, and a repeated path replaces its earlier route. The file is
    // rewritten with the full set each time.
    routes->setProperty (path, route);
    replaceFileWithText (folder.getChildFile ("routes.json"), toSingleLineJson (juce::var (routes.get ())));
}

void LocalHttpServer::answer (const juce::String& path, int status, const juce::String& body)
{
    setRoute (path, jsonObject ({{"status", status}, {"body", body}}));
}

juce::Array<juce::var> LocalHttpServer::hits () const
{
    juce::Array<juce::var> result;
    juce::StringArray lines;
    // Before the first request there may be no log; it then loads as empty text and gives no hits.
    lines.addLines (folder.getChildFile ("hits.log").loadFileAsString ());
    for (const auto& line : lines)
        if (line.isNotEmpty ())
            result.add (juce::JSON::parse (line));
    return result;
}

juce::StringArray LocalHttpServer::hitPaths () const
{
    juce::StringArray paths;
    for (const auto& hit : hits ())
        paths.add (hit["path"].toString ());
    return paths;
}

juce::var jsonObject (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto object = std::make_unique<juce::DynamicObject> ();
    for (const auto& [name, value] : members)
        object->setProperty (name, value);
    // The var takes over the object by reference count, so the unique_ptr has to let go of it.
    return juce::var (object.release ());
}

int closedLocalPort ()
{
    // Port 0 in the zeroed address lets the system pick a free port, and getsockname reads back
    // which one it chose. The socket never listens, so connections to that port are refused.
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
    ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
    ::close (fd);
    return ntohs (address.sin_port);
}
} // namespace quillbeat::testing
