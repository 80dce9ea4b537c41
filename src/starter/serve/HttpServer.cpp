// The server's event loops. Each connection reads one request head at a
// time (bounded by MaxRequestHead), answers it, and reads the next only once
// the answer is sent, so a connection never holds more than one head and one
// answer. Bodies are shared with the cache, never copied per connection.
// Loops share only the listeners and the handler: a connection stays with
// the loop that accepted it.
#include "starter/serve/HttpServer.h"

#include "starter/serve/Sockets.h"

#include <thread>
#include <unordered_map>
#include <vector>

namespace pw::serve {

namespace {

using Clock = std::chrono::steady_clock;

// Listener i is watched under ListenerTag - i, below the poller's own tags
// at the top; connections have their serial in the high half, so none meet.
constexpr std::uint64_t ListenerTag = ~0ull - 16;

struct Connection {
    int fd = -1;
    std::uint32_t serial = 0;
    std::size_t listener = 0;
    std::string in;
    bool writing = false;
    bool watchingOutput = false;  // waiting for the socket to take more
    std::string head;
    std::size_t headSent = 0;
    std::shared_ptr<const Bytes> body;
    std::size_t bodyOffset = 0, bodyLength = 0, bodySent = 0;
    bool closeAfter = false;
    Clock::time_point headStart{};  // first byte of the request being read
    Clock::time_point lastProgress{};
};

std::uint64_t TagOf(const Connection& c)
{
    return (std::uint64_t(c.serial) << 32) | std::uint32_t(c.fd);
}

}  // namespace

// What every loop reads: set before Run, never changed while it runs.
struct Shared {
    HttpServer::Handler handler;
    ServerLimits limits;
    std::vector<int> listenFds;
    std::atomic<bool> stopping{false};
    // Set when the first loop has been told to end: the others end too once
    // their answers are sent.
    std::atomic<bool> ending{false};
};

// One event loop: its poller and the connections it accepted.
struct Loop {
    Shared& shared;
    const HttpServer::Handler& handler = shared.handler;
    ServerLimits limits;
    net::Poller poller;
    std::uint32_t nextSerial = 1;
    std::unordered_map<int, Connection> connections;
    std::atomic<std::size_t> connectionCount{0};

    Loop(Shared& s, std::size_t maxConnections) : shared(s), limits(s.limits)
    {
        limits.maxConnections = maxConnections;
    }

    void Close(int fd)
    {
        poller.Remove(fd);
        net::CloseSocket(fd);
        connections.erase(fd);
        connectionCount = connections.size();
    }

    // The connection waiting longest for a request; null when all are answering.
    Connection* OldestReader()
    {
        Connection* oldest = nullptr;
        for (auto& [fd, c] : connections)
            if (!c.writing && (!oldest || c.lastProgress < oldest->lastProgress))
                oldest = &c;
        return oldest;
    }

    // Takes the waiting clients; only one when other loops share the
    // listener, so that a burst of clients is spread over the loops.
    void Accept(std::size_t listener, bool alone)
    {
        for (bool first = true; alone || first;) {
            bool again = false;
            const int fd = net::AcceptClient(shared.listenFds[listener], again);
            if (fd < 0) {
                if (again)
                    continue;
                return;
            }
            first = false;
            if (connections.size() >= limits.maxConnections) {
                // Full: the client idling longest makes room, so slow or idle
                // clients cannot lock readers out.
                Connection* oldest = OldestReader();
                if (!oldest) {
                    net::CloseSocket(fd);
                    continue;
                }
                Close(oldest->fd);
            }
            Connection& c = connections[fd];
            c.fd = fd;
            c.serial = nextSerial++;
            c.listener = listener;
            c.lastProgress = Clock::now();
            connectionCount = connections.size();
            poller.Add(fd, TagOf(c), false);
        }
    }

    void StartAnswer(Connection& c, const HttpResponse& response, bool keepAlive)
    {
        c.head = response.HeadText(keepAlive);
        c.headSent = 0;
        c.body = response.headOnly ? nullptr : response.body;
        c.bodyOffset = response.offset;
        c.bodyLength = response.headOnly || !response.body ? 0 : response.length;
        c.bodySent = 0;
        c.closeAfter = !keepAlive;
        c.writing = true;
        c.lastProgress = Clock::now();
    }

    HttpResponse Answer(const HttpRequest& request)
    {
        if (request.HasBody()) {
            HttpResponse refused = MessagePage(413, "Requests with a body are not accepted.");
            refused.close = true;
            return refused;
        }
        if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
            HttpResponse refused = MessagePage(405, "Only GET, HEAD and POST are answered.");
            refused.AddHeader("Allow", "GET, HEAD, POST");
            refused.close = true;
            return refused;
        }
        // A request names one host; HTTP/1.0 may leave it out.
        const std::size_t hosts = request.HeaderCount("host");
        if (hosts > 1 || (hosts == 0 && request.version == "HTTP/1.1")) {
            HttpResponse refused = MessagePage(400, hosts ? "The request names more than one host."
                                                          : "The request names no host.");
            refused.close = true;
            return refused;
        }
        HttpResponse response = handler(request);
        response.headOnly = request.method == "HEAD";
        return response;
    }

    // Answers every whole head that has arrived, one at a time; refuses a
    // bad one. Returns false when the connection was closed.
    bool Serve(Connection& c)
    {
        while (!c.writing) {
            HttpRequest request;
            std::size_t consumed = 0;
            const HeadStatus status = ParseRequestHead(c.in, request, consumed);
            if (status == HeadStatus::Incomplete)
                return true;
            if (status == HeadStatus::Complete) {
                c.in.erase(0, consumed);
                request.listener = c.listener;
                const HttpResponse response = Answer(request);
                StartAnswer(c, response, request.KeepAlive() && !response.close);
            } else {
                const int code = status == HeadStatus::LineTooLong    ? 414
                                 : status == HeadStatus::HeadTooLarge ? 431
                                                                      : 400;
                c.in.clear();
                StartAnswer(c, MessagePage(code, ReasonPhrase(code)), false);
            }
            if (!Send(c))
                return false;
        }
        return true;
    }

    // Sends what the socket takes. Returns false when the connection was closed.
    bool Send(Connection& c)
    {
        while (c.headSent < c.head.size() || c.bodySent < c.bodyLength) {
            const char* body = c.bodySent < c.bodyLength
                                   ? reinterpret_cast<const char*>(c.body->data()) + c.bodyOffset + c.bodySent
                                   : nullptr;
            const long sent = net::SendParts(c.fd, c.head.data() + c.headSent, c.head.size() - c.headSent, body,
                                             c.bodyLength - c.bodySent);
            if (sent < 0) {
                const net::Failure failure = net::LastFailure();
                if (failure == net::Failure::Interrupted)
                    continue;
                if (failure == net::Failure::WouldBlock) {
                    if (!c.watchingOutput)
                        poller.Change(c.fd, TagOf(c), true);
                    c.watchingOutput = true;
                    return true;
                }
                Close(c.fd);
                return false;
            }
            std::size_t rest = static_cast<std::size_t>(sent);
            const std::size_t fromHead = std::min(rest, c.head.size() - c.headSent);
            c.headSent += fromHead;
            c.bodySent += rest - fromHead;
            c.lastProgress = Clock::now();
        }
        return FinishAnswer(c);
    }

    bool FinishAnswer(Connection& c)
    {
        if (c.closeAfter) {
            net::ShutdownSending(c.fd);
            Close(c.fd);
            return false;
        }
        c.writing = false;
        c.body.reset();
        c.head.clear();
        c.headStart = c.lastProgress;
        if (c.watchingOutput) {
            c.watchingOutput = false;
            poller.Change(c.fd, TagOf(c), false);
        }
        return true;
    }

    void Receive(Connection& c)
    {
        char buffer[16 * 1024];
        for (;;) {
            const long got = net::Receive(c.fd, buffer, sizeof buffer);
            const net::Failure failure = got < 0 ? net::LastFailure() : net::Failure::Other;
            if (got == 0 || (got < 0 && failure == net::Failure::Other)) {
                Close(c.fd);
                return;
            }
            if (got < 0) {
                if (failure == net::Failure::Interrupted)
                    continue;
                return;
            }
            if (c.in.empty())
                c.headStart = Clock::now();
            c.in.append(buffer, static_cast<std::size_t>(got));
            c.lastProgress = Clock::now();
            if (!Serve(c) || c.writing)
                return;
        }
    }

    void OnEvent(const net::ReadyEvent& event)
    {
        const int fd = static_cast<int>(event.tag & 0xffffffffu);
        const auto found = connections.find(fd);
        if (found == connections.end() || TagOf(found->second) != event.tag)
            return;  // closed earlier in this round
        Connection& c = found->second;
        if (event.failed) {
            Close(fd);
            return;
        }
        if (!c.writing)
            Receive(c);
        else if (Send(c) && !c.writing)
            Serve(c);
    }

    // Closes connections that are slow to send a head, idle too long, or do
    // not take their answer.
    void Sweep(Clock::time_point now)
    {
        std::vector<int> expired;
        for (const auto& [fd, c] : connections) {
            const bool late = c.writing      ? now - c.lastProgress > limits.writeTimeout
                              : c.in.empty() ? now - c.lastProgress > limits.idleTimeout
                                             : now - c.headStart > limits.headTimeout;
            if (late)
                expired.push_back(fd);
        }
        for (const int fd : expired)
            Close(fd);
    }

    bool AnyAnswerInProgress() const
    {
        for (const auto& [fd, c] : connections)
            if (c.writing)
                return true;
        return false;
    }

    // Serves until the server stops, or `carryOn` answers false and no
    // answer is in progress.
    void Run(const std::function<bool()>& carryOn, bool alone)
    {
        Clock::time_point lastSweep = Clock::now();
        net::ReadyEvent events[256];
        while (!shared.stopping) {
            const int count = poller.Wait(events, 256, 1000);
            for (int i = 0; i < count; ++i) {
                const std::uint64_t listener = ListenerTag - events[i].tag;
                if (listener < shared.listenFds.size())
                    Accept(static_cast<std::size_t>(listener), alone);
                else
                    OnEvent(events[i]);
            }
            const Clock::time_point now = Clock::now();
            if (now - lastSweep >= std::chrono::seconds(1)) {
                Sweep(now);
                lastSweep = now;
            }
            if (carryOn && !carryOn() && !AnyAnswerInProgress())
                break;
        }
    }

    ~Loop()
    {
        for (auto& [fd, c] : connections)
            net::CloseSocket(fd);
    }
};

struct HttpServer::Impl {
    Shared shared;
    std::vector<std::unique_ptr<Loop>> loops;
    std::vector<std::uint16_t> ports;
};

HttpServer::HttpServer(Handler handler, ServerLimits limits) : impl_(std::make_unique<Impl>())
{
    Shared& shared = impl_->shared;
    shared.handler = std::move(handler);
    shared.limits = limits;
    shared.limits.loops = std::max<std::size_t>(limits.loops, 1);
    shared.limits.maxConnections = net::ConnectionRoom(limits.maxConnections);
    // Each loop evicts among its own connections, so each has its share.
    const std::size_t share = std::max<std::size_t>(shared.limits.maxConnections / shared.limits.loops, 1);
    for (std::size_t i = 0; i < shared.limits.loops; ++i)
        impl_->loops.push_back(std::make_unique<Loop>(shared, share));
}

HttpServer::~HttpServer()
{
    impl_->loops.clear();
    for (const int fd : impl_->shared.listenFds)
        net::CloseSocket(fd);
}

bool HttpServer::Listen(const std::string& address, std::uint16_t port, std::string& error)
{
    const int fd = net::OpenListener(address, port, error);
    if (fd < 0)
        return false;
    std::vector<int>& listenFds = impl_->shared.listenFds;
    const std::uint64_t tag = ListenerTag - listenFds.size();
    for (const auto& loop : impl_->loops) {
        if (impl_->loops.size() > 1)
            loop->poller.AddShared(fd, tag);
        else
            loop->poller.Add(fd, tag, false);
    }
    listenFds.push_back(fd);
    impl_->ports.push_back(net::BoundPort(fd));
    return true;
}

std::uint16_t HttpServer::Port(std::size_t listener) const
{
    return listener < impl_->ports.size() ? impl_->ports[listener] : 0;
}

void HttpServer::Run(const std::function<bool()>& carryOn)
{
    Shared& shared = impl_->shared;
    const bool alone = impl_->loops.size() == 1;
    shared.ending = false;
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < impl_->loops.size(); ++i)
        others.emplace_back(
            [&shared, loop = impl_->loops[i].get()] { loop->Run([&shared] { return !shared.ending; }, false); });
    impl_->loops.front()->Run(carryOn, alone);
    shared.ending = true;
    for (std::size_t i = 1; i < impl_->loops.size(); ++i)
        impl_->loops[i]->poller.Wake();
    for (std::thread& other : others)
        other.join();
}

void HttpServer::Stop()
{
    impl_->shared.stopping = true;
    for (const auto& loop : impl_->loops)
        loop->poller.Wake();
}

std::size_t HttpServer::ConnectionCount() const
{
    std::size_t count = 0;
    for (const auto& loop : impl_->loops)
        count += loop->connectionCount;
    return count;
}

}  // namespace pw::serve
