/*
 * Serves JSON requests, one per line, over a Unix domain socket to programs of the same user.
 * startLocalIpcServer prepares the folder, Impl::listen claims the socket and starts the accept
 * thread, and that thread gives each client a thread of its own running a ConnectionSession.
 * Threads signal each other through three eventfds: stop, a connection ended, clients are waiting.
 * The handler can be called from several connection threads at once and has to cope with that.
 * Destroying the server stops it and blocks until its threads have ended.
 */
#include "processor/automation/LocalIpcServer.h"

#include "processor/automation/AutomationEnvelope.h"

#include "common/JsonWriter.h"
#include "common/PrivateFolder.h"
#include "common/StrictJson.h"
#include "common/SystemErrorText.h"
#include "common/UserPrefs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillbeat::Automation
{

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kListenBacklog = 16;
constexpr std::size_t kReadChunkBytes = 65536;
// How long the accept loop rests when the process is out of file descriptors, instead of spinning.
constexpr auto kDescriptorShortagePause = std::chrono::milliseconds (10);

const juce::String kFrameTooLong = "Request line is longer than 1 MiB";
const juce::String kDispatchFailed = "Standalone dispatch failed";

bool fail (ErrorInfo& error, const juce::String& path, const juce::String& message)
{
    return setError (error, "io_error", path, message, 0);
}

// Compares the user id the kernel recorded for the connecting process with this process's
// effective user. A failed query counts as another user.
bool peerIsThisUser (int fd)
{
    ucred peer{};
    socklen_t size = sizeof (peer);
    return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof (peer) &&
           peer.uid == ::geteuid ();
}

int millisecondsUntil (Clock::time_point deadline)
{
    // Never hands on a negative number, which poll would take as waiting for ever; a deadline
    // already passed gives 0, a look without waiting. Parts of a millisecond are dropped, and the
    // cap keeps the value inside an int.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now ()).count ();
    return left <= 0 ? 0 : static_cast<int> (std::min<long long> (left, 1 << 30));
}

// A socket file that nothing answers on is what an earlier run left behind; anything else stays.
bool removeStaleSocket (const std::string& path, const sockaddr_un& address, ErrorInfo& error)
{
    struct stat info
    {
    };
    // lstat examines the name itself, so a symbolic link is refused as a foreign file instead of
    // being followed. ENOENT means the name is free and there is nothing to remove.
    if (::lstat (path.c_str (), &info) != 0)
        return errno == ENOENT ||
               fail (error, path, withSystemReason ("The local automation socket cannot be checked", errno));
    if (!S_ISSOCK (info.st_mode))
        return fail (error, path, "Another file is in the place of the local automation socket");

    // Non-blocking, so a live server with a full backlog answers EAGAIN instead of holding this call.
    const int probe = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0)
        return fail (error, path, withSystemReason ("The local automation socket cannot be checked", errno));
    const bool answered = ::connect (probe, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    // Kept before the close below, which may overwrite errno.
    const int connectError = errno;
    ::close (probe);
    if (answered || connectError == EAGAIN)
        return fail (error, path, "Another Quillbeat standalone program already serves local automation");
    // A refused connection is the one result that lets the file be removed; any other error leaves
    // it in place and fails the start.
    if (connectError != ECONNREFUSED)
        return fail (error, path, withSystemReason ("The local automation socket cannot be checked", connectError));
    // ENOENT is accepted, because the file being gone already is the result wanted.
    if (::unlink (path.c_str ()) != 0 && errno != ENOENT)
        return fail (error, path, withSystemReason ("The stale local automation socket cannot be removed", errno));
    return true;
}
} // namespace

struct LocalIpcServer::Impl
{
    Impl (std::string socketPath, LocalIpcHandler requestHandler, const LocalIpcLimits& serverLimits)
        : path (std::move (socketPath)), handler (std::move (requestHandler)), limits (serverLimits)
    {
    }

    // Also runs after a listen that failed halfway, so each step first checks what exists. The
    // accept thread is joined first, since it alone touches the connection list until then. The
    // eventfds are closed last, because connection threads poll wakeFd and write to slotFd until
    // they end.
    ~Impl ()
    {
        stopping = true;
        if (wakeFd >= 0)
        {
            // Never read: it stays readable and wakes every poll of the server for good.
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
        }
        if (acceptThread.joinable ())
            acceptThread.join ();
        if (listenFd >= 0)
            ::close (listenFd);
        removeOwnSocketFile ();
        // Waits for a handler call still in progress. Each entry left in the list has a joinable
        // thread: startConnection drops an entry whose thread did not start, and reaping erases
        // those it joined.
        for (auto& connection : connections)
            connection.thread.join ();
        for (const int fd : {wakeFd, slotFd, waitingFd})
            if (fd >= 0)
                ::close (fd);
    }

    bool listen (ErrorInfo& error);
    void acceptLoop ();

    const std::string path;
    const LocalIpcHandler handler;
    const LocalIpcLimits limits;
    int listenFd = -1;
    int wakeFd = -1;
    int slotFd = -1; // counts connections that ended, so the accept loop takes the next client
    // Readable while clients wait for a place; written and drained by the accept thread only.
    int waitingFd = -1;
    std::atomic<bool> stopping{false};

private:
    // Held in a std::list because the connection's thread keeps a reference to its entry, which
    // must not move while others are added or erased.
    struct Connection
    {
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    void removeOwnSocketFile () const;
    void reapFinishedConnections ();
    void startConnection (int fd);
    void setClientsWaiting (bool waiting);

    bool clientsWaiting = false; // the accept thread's

    // Which file bind created, so that removeOwnSocketFile can tell it from a later one of the
    // same name.
    bool boundFile = false;
    dev_t boundDevice = 0;
    ino_t boundInode = 0;
    std::thread acceptThread;
    std::list<Connection> connections; // the accept thread's, then the destructor's after joining it
};

namespace
{
// One client connection: frames requests by line, answers each in turn, ends on anything unexpected.
class ConnectionSession
{
public:
    ConnectionSession (int socketFd, const LocalIpcServer::Impl& owningServer)
        : fd (socketFd), server (owningServer), chunk (kReadChunkBytes),
          idleLeft (owningServer.limits.idleWhileOthersWait)
    {
    }

    void serve ()
    {
        for (;;)
        {
            std::string frame;
            const auto read = readFrame (frame);
            if (read == Read::end)
                return;
            // The reply goes out, but the connection ends: the unread rest of the long line would
            // otherwise be taken for the next request.
            if (read == Read::tooLong)
            {
                sendLine (errorEnvelope ("invalid_request", "$", kFrameTooLong));
                return;
            }
            juce::var request; // stays void when the line is not strict JSON; the handler answers that
            parseStrictJson (frame.data (), frame.size (), request);
            if (!sendLine (handle (request)))
                return;
        }
    }

private:
    enum class Read
    {
        frame,
        tooLong,
        end
    };

    juce::var handle (const juce::var& request) const
    {
        // Turns an exception of the handler into an error reply, so the client still gets its
        // answer and can go on with the next request.
        try
        {
            return server.handler (request);
        }
        catch (...)
        {
            return errorEnvelope ("internal_error", "$", kDispatchFailed);
        }
    }

    // True when the socket is ready for events; false on time-out, stop or a poll failure.
    bool waitFor (short events, Clock::time_point deadline) const
    {
        for (;;)
        {
            pollfd watched[2] = {{fd, events, 0}, {server.wakeFd, POLLIN, 0}};
            const int ready = ::poll (watched, 2, millisecondsUntil (deadline));
            if (ready < 0 && errno == EINTR)
                continue;
            // The stop signal is looked at before the socket, so a stopping server takes up no
            // more work even when data is ready.
            if (ready <= 0 || watched[1].revents != 0)
                return false;
            // poll also reports hang-ups and errors unasked, so true can mean either; the recv or
            // send that follows finds out which.
            if (watched[0].revents != 0)
                return true;
        }
    }

    // Between requests: as waitFor, and while other clients wait for a place, only for what is left of
    // this connection's idle allowance.
    bool waitForRequest (Clock::time_point deadline)
    {
        for (;;)
        {
            const bool othersWait = isReadable (server.waitingFd);
            const auto start = Clock::now ();
            // With 300 ms of allowance left and the deadline 10 s away, the wait ends after 300 ms
            // if others wait, and after 10 s if nobody does.
            const auto until = othersWait ? std::min (deadline, start + idleLeft) : deadline;
            // poll skips a negative descriptor. waitingFd is watched only until it turns readable;
            // after that it would wake each poll at once and the loop would spin. Its first
            // wake-up sends the loop round again with the shorter limit.
            pollfd watched[3] = {
                {fd, POLLIN, 0}, {server.wakeFd, POLLIN, 0}, {othersWait ? -1 : server.waitingFd, POLLIN, 0}};
            const int ready = ::poll (watched, 3, millisecondsUntil (until));
            // Charged whatever ended the wait, and not renewed by a request: from an allowance of
            // 500 ms, idle waits of 200 ms and 300 ms while others wait use it up.
            if (othersWait)
                idleLeft -= std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now () - start);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || watched[1].revents != 0)
                return false;
            if (watched[0].revents != 0)
                return true;
            // Neither holds when the wake-up came from waitingFd, so the loop goes on and applies
            // the idle allowance from then on.
            if (Clock::now () >= deadline || (othersWait && idleLeft.count () <= 0))
                return false;
        }
    }

    static bool isReadable (int fd)
    {
        // Looks without reading the counter, so the signal stays up for the other sessions.
        pollfd watched{fd, POLLIN, 0};
        return ::poll (&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
    }

    // Takes the next line out of pending and receives more only when no complete line is there.
    // Bytes after the line feed stay for the next call, so requests sent together are answered one
    // after another. The one deadline covers the whole frame, including the wait for its first
    // byte, so a client that sends a byte now and then cannot extend it.
    Read readFrame (std::string& frame)
    {
        const auto deadline = Clock::now () + server.limits.readTimeout;
        for (;;)
        {
            // Requests already in pending are served without any poll, so without this test a long
            // queue of them would delay stopping.
            if (server.stopping)
                return Read::end;
            // Resumes where the last search ended, so a long line arriving in many chunks is not
            // searched from its start each time.
            const auto newline = pending.find ('\n', scanned);
            if (newline != std::string::npos)
            {
                // A single chunk can complete a line that is over the limit, so the length is
                // tested here as well as below. A line of exactly the limit passes, and a carriage
                // return counts towards it.
                if (newline > server.limits.maxFrameBytes)
                    return Read::tooLong;
                frame.assign (pending, 0, newline);
                if (!frame.empty () && frame.back () == '\r')
                    frame.pop_back ();
                pending.erase (0, newline + 1);
                scanned = 0;
                return Read::frame;
            }
            scanned = pending.size ();
            // Tested before each receive, which keeps pending from growing past the limit by more
            // than one chunk.
            if (pending.size () > server.limits.maxFrameBytes)
                return Read::tooLong;
            // Reached after the search for a line feed, so complete lines still in pending are
            // served before the end of the stream is acted on.
            if (peerClosed)
            {
                // A last request without its line feed, from a client that shut down its sending side.
                if (pending.empty ())
                    return Read::end;
                // The next call then finds pending empty with peerClosed set, and ends the
                // session.
                frame = std::move (pending);
                pending.clear ();
                scanned = 0;
                return Read::frame;
            }
            // The idle allowance applies before the first byte of a request; once part of a line
            // is here, just the frame's deadline counts.
            if (!(pending.empty () ? waitForRequest (deadline) : waitFor (POLLIN, deadline)))
                return Read::end;
            // The socket is non-blocking, so a wake-up without data gives EAGAIN and the loop
            // waits again.
            const auto received = ::recv (fd, chunk.data (), chunk.size (), 0);
            if (received > 0)
                pending.append (chunk.data (), static_cast<std::size_t> (received));
            else if (received == 0)
                peerClosed = true;
            else if (errno != EAGAIN && errno != EINTR)
                return Read::end;
        }
    }

    bool sendLine (const juce::var& response)
    {
        const auto line = toSingleLineJson (response).toStdString () + "\n";
        // One deadline for the whole reply, so a client that reads slowly cannot hold the thread
        // by taking a little at a time.
        const auto deadline = Clock::now () + server.limits.writeTimeout;
        std::size_t sent = 0;
        while (sent < line.size ())
        {
            // Sends first and waits only once the socket's buffer is full. MSG_NOSIGNAL is needed
            // because writing to a client that has gone would otherwise raise SIGPIPE, which by
            // default ends the whole process.
            const auto written = ::send (fd, line.data () + sent, line.size () - sent, MSG_NOSIGNAL);
            if (written > 0)
                sent += static_cast<std::size_t> (written);
            else if (written < 0 && errno == EINTR)
                continue;
            // While stopping, whatever the first attempt could not send is given up.
            else if (written < 0 && errno == EAGAIN && !server.stopping && waitFor (POLLOUT, deadline))
                continue;
            else
                return false;
        }
        return true;
    }

    const int fd;
    const LocalIpcServer::Impl& server;
    std::vector<char> chunk;
    std::string pending;
    std::size_t scanned = 0; // bytes of pending already searched for a line feed
    bool peerClosed = false;
    std::chrono::milliseconds idleLeft; // of the idle allowance while others wait
};
} // namespace

bool LocalIpcServer::Impl::listen (ErrorInfo& error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies the terminator as well; startLocalIpcServer has already refused a path that would not
    // fit with it.
    std::memcpy (address.sun_path, path.c_str (), path.size () + 1);
    if (!removeStaleSocket (path, address, error))
        return false;

    // Non-blocking, so accept4 returns at once if the client that woke the poll has left in the
    // meantime.
    listenFd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd < 0)
        return fail (error, path, withSystemReason ("The local automation socket cannot be created", errno));
    if (::bind (listenFd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        return fail (error, path, withSystemReason ("The local automation socket cannot be created", errno));

    struct stat info
    {
    };
    // Noted before the steps below that can still fail, so that the destructor also removes the
    // file after a start that failed halfway.
    if (::lstat (path.c_str (), &info) == 0)
    {
        boundFile = true;
        boundDevice = info.st_dev;
        boundInode = info.st_ino;
    }
    // The folder already keeps other users out; the socket's own mode says the same.
    if (::chmod (path.c_str (), 0600) != 0 || ::listen (listenFd, kListenBacklog) != 0)
        return fail (error, path, withSystemReason ("The local automation socket cannot be opened", errno));

    // Non-blocking, so draining a counter that is already 0 returns instead of hanging. If only
    // some of the three can be created, the destructor closes those.
    wakeFd = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    slotFd = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    waitingFd = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0 || slotFd < 0 || waitingFd < 0)
        return fail (error, path, withSystemReason ("The local automation server cannot start", errno));
    try
    {
        // Started last, because the accept loop uses the listening socket and the eventfds from
        // its first pass.
        acceptThread = std::thread ([this] { acceptLoop (); });
    }
    catch (const std::system_error& failure)
    {
        return fail (error, path,
                     withSystemReason ("The local automation server cannot start", failure.code ().value ()));
    }
    return true;
}

// Each pass joins ended connections, decides whether there is room, then sleeps without a time-out
// until a stop, an ended connection or a client wakes it.
void LocalIpcServer::Impl::acceptLoop ()
{
    for (;;)
    {
        reapFinishedConnections ();
        // At the cap, further clients wait in the listen backlog until a connection ends; once one is seen
        // waiting, the idle connections are told, and the backlog is left alone until a place frees.
        const bool hasRoom = connections.size () < static_cast<std::size_t> (limits.maxConnections);
        // Withdrawn as soon as a place is free, even if more clients are queued; if the place is
        // taken and another client is seen, the signal is raised again.
        if (hasRoom)
            setClientsWaiting (false);
        // A queued client keeps the listening socket readable, so watching it after the client has
        // been noted would turn this loop into a busy one.
        const bool watchBacklog = hasRoom || !clientsWaiting;
        pollfd watched[3] = {{wakeFd, POLLIN, 0}, {slotFd, POLLIN, 0}, {watchBacklog ? listenFd : -1, POLLIN, 0}};
        // The result fields start at 0, so after a failed poll the tests below find nothing and
        // the loop starts over.
        if (::poll (watched, 3, -1) < 0 && errno != EINTR)
            std::this_thread::sleep_for (kDescriptorShortagePause);
        if (stopping || watched[0].revents != 0)
            return;
        if (watched[1].revents != 0)
        {
            // Reading resets the counter to 0 however many connections ended. The number is not
            // needed, since the next pass goes by the finished flags.
            std::uint64_t endedCount = 0;
            [[maybe_unused]] const auto read = ::read (slotFd, &endedCount, sizeof (endedCount));
        }
        if ((watched[2].revents & POLLIN) == 0)
            continue;
        if (!hasRoom)
        {
            setClientsWaiting (true);
            continue;
        }

        const int fd = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
        {
            // Here the client is still queued and would wake the poll again at once, hence the
            // pause. Other failures go straight back to the poll.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                std::this_thread::sleep_for (kDescriptorShortagePause);
            continue;
        }
        // Another user's connection gets no answer at all.
        if (!peerIsThisUser (fd))
        {
            ::close (fd);
            continue;
        }
        startConnection (fd);
    }
}

// Takes over the descriptor: the connection's thread closes it when the session ends, or this
// method does if no thread can be started.
void LocalIpcServer::Impl::startConnection (int fd)
{
    // Created before the thread, which receives a reference to it.
    auto& connection = connections.emplace_back ();
    try
    {
        connection.thread = std::thread (
            [this, fd, &connection]
            {
                try
                {
                    ConnectionSession (fd, *this).serve ();
                }
                catch (...) // out of memory for a request: this connection ends, the server goes on
                {
                }
                ::close (fd);
                // Set before the write to slotFd, so the accept loop that wakes up finds the flag
                // and frees the place. The entry outlives the thread's last statement, because it
                // is joined before it is erased.
                connection.finished = true;
                const std::uint64_t one = 1;
                [[maybe_unused]] const auto written = ::write (slotFd, &one, sizeof (one));
            });
    }
    catch (const std::system_error&)
    {
        ::close (fd);
        // The entry is still the last one, as only the accept thread adds any, and its thread
        // never started, so it can go without a join.
        connections.pop_back ();
    }
}

void LocalIpcServer::Impl::setClientsWaiting (bool waiting)
{
    // Acting on changes alone keeps the eventfd's counter at 0 or 1: one write makes it readable,
    // and one read clears it.
    if (waiting == clientsWaiting)
        return;
    clientsWaiting = waiting;
    std::uint64_t count = 1;
    [[maybe_unused]] const auto done =
        waiting ? ::write (waitingFd, &count, sizeof (count)) : ::read (waitingFd, &count, sizeof (count));
}

void LocalIpcServer::Impl::reapFinishedConnections ()
{
    for (auto it = connections.begin (); it != connections.end ();)
    {
        if (!it->finished)
        {
            ++it;
            continue;
        }
        // Must come before the erase, since destroying a thread that is still joinable terminates
        // the program. The finished flag is set near the thread's end, so the wait is short.
        it->thread.join ();
        it = connections.erase (it);
    }
}

void LocalIpcServer::Impl::removeOwnSocketFile () const
{
    struct stat info
    {
    };
    // Only the file this server bound: a later program may have taken the name over.
    if (boundFile && ::lstat (path.c_str (), &info) == 0 && info.st_dev == boundDevice && info.st_ino == boundInode)
        ::unlink (path.c_str ());
}

LocalIpcServer::LocalIpcServer (std::unique_ptr<Impl> serverImpl) : impl (std::move (serverImpl)) {}

// Defined here because Impl is complete at this point, which deleting it requires; the shutdown
// itself is done by Impl's destructor.
LocalIpcServer::~LocalIpcServer () = default;

juce::File LocalIpcServer::getSocketFile () const
{
    return juce::File (juce::String::fromUTF8 (impl->path.c_str ()));
}

juce::File localIpcFolder ()
{
    return userProductFolder ().getChildFile ("ipc");
}

// Returns null with the error filled on any failure, and otherwise a server that is already
// accepting clients.
std::unique_ptr<LocalIpcServer> startLocalIpcServer (const juce::String& kind, const juce::File& folder,
                                                     LocalIpcHandler handler, ErrorInfo& error,
                                                     const LocalIpcLimits& limits)
{
    error = {};
    juce::String problem;
    if (!ensurePrivateFolder (folder, problem))
    {
        fail (error, folder.getFullPathName (), "The local automation folder " + problem);
        return nullptr;
    }

    const auto path = folder.getChildFile (kind + ".sock").getFullPathName ().toStdString ();
    // One byte is kept for the terminator: on Linux sun_path holds 108 bytes, so a path may be 107
    // bytes long. Bytes are counted, not characters, so accented letters in a folder name take
    // more than one.
    constexpr auto kMaxPathBytes = sizeof (sockaddr_un::sun_path) - 1;
    if (path.size () > kMaxPathBytes)
    {
        fail (error, path,
              "The local automation socket path is " + juce::String (path.size ()) +
                  " bytes long; a Unix socket allows " + juce::String (kMaxPathBytes));
        return nullptr;
    }

    auto impl = std::make_unique<LocalIpcServer::Impl> (path, std::move (handler), limits);
    // Returning here destroys impl, which closes and removes whatever listen had set up before it
    // failed.
    if (!impl->listen (error))
        return nullptr;
    return std::make_unique<LocalIpcServer> (std::move (impl));
}

} // namespace quillbeat::Automation
