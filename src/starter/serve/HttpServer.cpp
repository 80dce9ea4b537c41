// The server's event loop. Each connection reads one request head at a time
// (bounded by MaxRequestHead), answers it, and reads the next only once the
// answer is sent, so a connection never holds more than one head and one
// answer. Bodies are shared with the cache, never copied per connection.
#include "starter/serve/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace pw::serve {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t ListenerTag = ~0ull;
constexpr std::uint64_t WakeTag = ~0ull - 1;

struct Connection {
    int fd = -1;
    std::uint32_t serial = 0;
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

// Fills `storage` from an IPv4 or IPv6 literal (brackets allowed).
bool SocketAddressOf(const std::string& address, std::uint16_t port, sockaddr_storage& storage, socklen_t& length)
{
    std::memset(&storage, 0, sizeof storage);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof *v4;
        return true;
    }
    std::string bare = address;
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET6, bare.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof *v6;
        return true;
    }
    return false;
}

// Room for connections within the process's file limit, keeping some
// descriptors for the book and the rest of the process.
std::size_t ConnectionRoom(std::size_t wanted)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return wanted;
    return limit.rlim_cur > 64 ? std::min<std::size_t>(wanted, limit.rlim_cur - 64) : 1;
}

}  // namespace

struct HttpServer::Impl {
    Handler handler;
    ServerLimits limits;
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    int reserveFd = -1;  // given up to accept and drop a client when out of descriptors
    std::uint16_t port = 0;
    std::uint32_t nextSerial = 1;
    std::unordered_map<int, Connection> connections;
    std::atomic<std::size_t> connectionCount{0};
    std::atomic<bool> stopping{false};
    Clock::time_point lastRequest = Clock::now();

    void Watch(const Connection& c, std::uint32_t events, int op)
    {
        epoll_event event{};
        event.events = events;
        event.data.u64 = TagOf(c);
        epoll_ctl(epollFd, op, c.fd, &event);
    }

    void Close(int fd)
    {
        epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
        close(fd);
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

    void DropOneClient()
    {
        close(reserveFd);
        const int fd = accept(listenFd, nullptr, nullptr);
        if (fd >= 0)
            close(fd);
        reserveFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    }

    void Accept()
    {
        for (;;) {
            const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE)
                    DropOneClient();
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return;
            }
            if (connections.size() >= limits.maxConnections) {
                // Full: the client idling longest makes room, so slow or idle
                // clients cannot lock readers out.
                Connection* oldest = OldestReader();
                if (!oldest) {
                    close(fd);
                    continue;
                }
                Close(oldest->fd);
            }
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Connection& c = connections[fd];
            c.fd = fd;
            c.serial = nextSerial++;
            c.lastProgress = Clock::now();
            connectionCount = connections.size();
            Watch(c, EPOLLIN, EPOLL_CTL_ADD);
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
        lastRequest = c.lastProgress;
    }

    HttpResponse Answer(const HttpRequest& request)
    {
        if (request.HasBody()) {
            HttpResponse refused = MessagePage(413, "Requests with a body are not accepted.");
            refused.close = true;
            return refused;
        }
        if (request.method != "GET" && request.method != "HEAD") {
            HttpResponse refused = MessagePage(405, "Only GET and HEAD are answered.");
            refused.AddHeader("Allow", "GET, HEAD");
            refused.close = true;
            return refused;
        }
        if (request.version == "HTTP/1.1" && !request.Header("host"))
            return MessagePage(400, "The request names no host.");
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
                const HttpResponse response = Answer(request);
                StartAnswer(c, response, request.KeepAlive() && !response.close);
            } else {
                const int code = status == HeadStatus::LineTooLong ? 414
                    : status == HeadStatus::HeadTooLarge           ? 431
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
            iovec parts[2];
            int count = 0;
            if (c.headSent < c.head.size())
                parts[count++] = {c.head.data() + c.headSent, c.head.size() - c.headSent};
            if (c.bodySent < c.bodyLength)
                parts[count++] = {const_cast<std::uint8_t*>(c.body->data()) + c.bodyOffset + c.bodySent,
                                  c.bodyLength - c.bodySent};
            msghdr message{};
            message.msg_iov = parts;
            message.msg_iovlen = count;
            const ssize_t sent = sendmsg(c.fd, &message, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    if (!c.watchingOutput)
                        Watch(c, EPOLLOUT, EPOLL_CTL_MOD);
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
            shutdown(c.fd, SHUT_WR);
            Close(c.fd);
            return false;
        }
        c.writing = false;
        c.body.reset();
        c.head.clear();
        c.headStart = c.lastProgress;
        if (c.watchingOutput) {
            c.watchingOutput = false;
            Watch(c, EPOLLIN, EPOLL_CTL_MOD);
        }
        return true;
    }

    void Receive(Connection& c)
    {
        char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                Close(c.fd);
                return;
            }
            if (got < 0) {
                if (errno == EINTR)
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

    void OnEvent(const epoll_event& event)
    {
        const int fd = static_cast<int>(event.data.u64 & 0xffffffffu);
        const auto found = connections.find(fd);
        if (found == connections.end() || TagOf(found->second) != event.data.u64)
            return;  // closed earlier in this round
        Connection& c = found->second;
        if (event.events & (EPOLLERR | EPOLLHUP)) {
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
            const bool late = c.writing ? now - c.lastProgress > limits.writeTimeout
                : c.in.empty()          ? now - c.lastProgress > limits.idleTimeout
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
};

HttpServer::HttpServer(Handler handler, ServerLimits limits) : impl_(std::make_unique<Impl>())
{
    impl_->handler = std::move(handler);
    impl_->limits = limits;
    impl_->limits.maxConnections = ConnectionRoom(limits.maxConnections);
    impl_->epollFd = epoll_create1(EPOLL_CLOEXEC);
    impl_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    impl_->reserveFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = WakeTag;
    epoll_ctl(impl_->epollFd, EPOLL_CTL_ADD, impl_->wakeFd, &wake);
}

HttpServer::~HttpServer()
{
    for (auto& [fd, c] : impl_->connections)
        close(fd);
    for (const int fd : {impl_->listenFd, impl_->epollFd, impl_->wakeFd, impl_->reserveFd})
        if (fd >= 0)
            close(fd);
}

bool HttpServer::Listen(const std::string& address, std::uint16_t port, std::string& error)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (!SocketAddressOf(address, port, storage, length)) {
        error = "\"" + address + "\" is not an IPv4 or IPv6 address";
        return false;
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0
        || bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(fd, 511) != 0) {
        error = "Cannot listen on " + address + " port " + std::to_string(port) + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    socklen_t boundLength = sizeof storage;
    getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &boundLength);
    impl_->port = ntohs(storage.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                                     : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    impl_->listenFd = fd;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = ListenerTag;
    epoll_ctl(impl_->epollFd, EPOLL_CTL_ADD, fd, &event);
    return true;
}

std::uint16_t HttpServer::Port() const
{
    return impl_->port;
}

void HttpServer::Run(std::chrono::milliseconds quietExit)
{
    Impl& s = *impl_;
    s.lastRequest = Clock::now();
    Clock::time_point lastSweep = s.lastRequest;
    epoll_event events[256];
    while (!s.stopping) {
        const int count = epoll_wait(s.epollFd, events, 256, 1000);
        for (int i = 0; i < count; ++i) {
            if (events[i].data.u64 == ListenerTag)
                s.Accept();
            else if (events[i].data.u64 != WakeTag)
                s.OnEvent(events[i]);
        }
        const Clock::time_point now = Clock::now();
        if (now - lastSweep >= std::chrono::seconds(1)) {
            s.Sweep(now);
            lastSweep = now;
        }
        if (quietExit.count() > 0 && now - s.lastRequest > quietExit && !s.AnyAnswerInProgress())
            break;
    }
}

void HttpServer::Stop()
{
    impl_->stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(impl_->wakeFd, &one, sizeof one);
}

std::size_t HttpServer::ConnectionCount() const
{
    return impl_->connectionCount;
}

}  // namespace pw::serve
