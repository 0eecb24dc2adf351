// The standalone program's automation endpoint as the processor opens and closes it.
#include "processor/GenerationFixture.h"
#include "processor/automation/LocalIpcServer.h"

#include <cstring>
#include <future>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// The AudioProcessor base constructor picks up the pending wrapper type, so the type is set before
// the object is built. Setting it back to undefined afterwards keeps a later processor from being
// built as this type by accident.
std::unique_ptr<QuillbeatAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto made = std::make_unique<QuillbeatAudioProcessor> ();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return made;
}

// One request line over the socket, answered while the test's message thread is pumped.
juce::var askOverSocket (const juce::File& socketFile, const std::string& line)
{
    // The blocking socket calls run on a second thread. On this thread they would hold up the
    // message loop, and an answer that needs the loop would not come.
    auto answer = std::async (
        std::launch::async,
        [path = socketFile.getFullPathName ().toStdString (), line]
        {
            const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The + 1 copies the terminating zero along with the path.
            std::memcpy (address.sun_path, path.c_str (), path.size () + 1);
            std::string received;
            // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE
            // that would end the test program. A refused connection or a short send leaves the
            // answer empty.
            if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0 &&
                ::send (fd, line.data (), line.size (), MSG_NOSIGNAL) == static_cast<ssize_t> (line.size ()))
            {
                char chunk[4096];
                ssize_t got = 0;
                // A stream socket may deliver one line in several pieces, so pieces are joined
                // until a newline shows up. A closed connection (0) or an error (-1) ends the loop
                // too.
                while (received.find ('\n') == std::string::npos && (got = ::recv (fd, chunk, sizeof (chunk), 0)) > 0)
                    received.append (chunk, static_cast<std::size_t> (got));
            }
            ::close (fd);
            return received;
        });
    // A wait of zero seconds just polls the future, which leaves the time to the message loop.
    pumpUntil ([&answer] { return answer.wait_for (std::chrono::seconds (0)) == std::future_status::ready; });
    return juce::JSON::parse (juce::String (answer.get ()));
}

class ProcessorAutomation : public ProcessorFixture
{
};
} // namespace

TEST_F (ProcessorAutomation, APlugInKeepsTheEndpointClosed)
{
    processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    p ().prepareToPlay (48000.0, 512);
    // An opening that was posted rather than done inside prepareToPlay gets 100 ms to show itself.
    pumpFor (100);
    EXPECT_EQ (Access::localAutomationSocket (p ()), juce::File ());
    EXPECT_FALSE (Automation::localIpcFolder ().getChildFile ("standalone.sock").exists ());
}

TEST_F (ProcessorAutomation, TheStandaloneOpensItAfterItsFirstPrepareAndClosesItWhenItEnds)
{
    processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    // Construction alone must not open the endpoint, even for the standalone type.
    pumpFor (50);
    EXPECT_EQ (Access::localAutomationSocket (p ()), juce::File ());

    p ().prepareToPlay (48000.0, 512);
    // The endpoint may open after prepareToPlay has returned, hence the wait. A default File means
    // that no socket is open.
    ASSERT_TRUE (pumpUntil ([this] { return Access::localAutomationSocket (p ()) != juce::File (); }, 5000));
    const auto socket = Access::localAutomationSocket (p ());
    EXPECT_EQ (socket, Automation::localIpcFolder ().getChildFile ("standalone.sock"));

    // A restart of the device keeps the endpoint and its instance.
    const auto first = askOverSocket (socket, R"({"schemaVersion":1,"operation":"capabilities","requestId":"a"})"
                                              "\n");
    // The new rate and block size stand for a changed device. The second request goes to the same
    // socket path and carries the instance id learnt before the change.
    p ().prepareToPlay (44100.0, 256);
    pumpFor (100);
    const auto instanceId = first["instanceId"].toString ();
    EXPECT_TRUE (instanceId.startsWith ("standalone-"));
    const auto answer = askOverSocket (socket, R"({"schemaVersion":1,"operation":"capabilities","requestId":"b",)"
                                               R"("instanceId":")" +
                                                   instanceId.toStdString () + "\"}\n");
    EXPECT_EQ (answer["ok"], juce::var (true));
    // The processor is the owner: its document is the one served.
    EXPECT_EQ (answer["result"]["documentId"].toString (), p ().getDocumentSnapshot ().documentId);

    // No messages are pumped between these two lines, so the socket file must be gone by the time
    // the destructor returns.
    processor.reset ();
    EXPECT_FALSE (socket.exists ());
}

TEST_F (ProcessorAutomation, AnEndpointThatCannotOpenIsLoggedAndTriedAgainAtTheNextPrepare)
{
    const auto folder = Automation::localIpcFolder ();
    const auto target = folder.getSiblingFile ("ipc-elsewhere");
    ASSERT_TRUE (target.createDirectory ());
    // The link is created at the endpoint's folder and points to the target, so the folder's path
    // leads elsewhere.
    ASSERT_TRUE (target.createSymbolicLink (folder, true));
    processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);

    const auto unavailableLines = []
    {
        int count = 0;
        for (const auto& line : logLines ())
            count += line.contains ("Local automation unavailable: The local automation folder") ? 1 : 0;
        return count;
    };
    // Lines logged earlier may already match, so the attempts are counted from here: the first
    // must give before + 1, the second before + 2.
    const auto before = unavailableLines ();
    for (int attempt = 1; attempt <= 2; ++attempt)
    {
        p ().prepareToPlay (48000.0, 512);
        ASSERT_TRUE (pumpUntil ([&] { return unavailableLines () == before + attempt; }, 5000));
        EXPECT_EQ (Access::localAutomationSocket (p ()), juce::File ());
    }
    // Nothing may have been created through the link.
    EXPECT_FALSE (target.getChildFile ("standalone.sock").exists ());
}
