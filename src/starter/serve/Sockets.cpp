// POSIX sockets under epoll, woken through an eventfd.
#include "starter/serve/Sockets.h"

#include "starter/serve/SocketNames.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace pw::serve::net {

namespace {

// A descriptor kept in reserve, given up to accept and drop a client when
// the process is out of descriptors.
int& ReserveDescriptor()
{
    // Opened at the first call, which OpenListener makes before there are clients: once
    // descriptors have run out, it would be too late to open one.
    static int reserve = open("/dev/null", O_RDONLY | O_CLOEXEC);
    return reserve;
}

// More loops than this only share the same cores' time.
constexpr std::size_t MaxLoops = 16;

void DropOneClient(int listener)
{
    // Loops out of descriptors at once take turns with the one reserve.
    static std::mutex turn;
    const std::lock_guard<std::mutex> hold(turn);
    int& reserve = ReserveDescriptor();
    // The order matters: closing the reserve frees the descriptor that accept needs, and closing
    // the client frees it again for the new reserve.
    close(reserve);
    // The listener is non-blocking, so this returns -1 instead of waiting when another loop has
    // already taken the client.
    const int fd = accept(listener, nullptr, nullptr);
    if (fd >= 0)
        close(fd);
    reserve = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

}  // namespace

// Reads errno, so it must come right after the failed call, before another one can change it.
Failure LastFailure()
{
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return Failure::WouldBlock;
    return errno == EINTR ? Failure::Interrupted : Failure::Other;
}

int OpenListener(const std::string& address, std::uint16_t port, std::string& error)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (!SocketAddressOf(address, port, storage, length, error))
        return -1;
    ReserveDescriptor();
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1, zero = 0;
    // [::] takes IPv4 clients too, whatever the system's default.
    if (fd >= 0 && storage.ss_family == AF_INET6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    // SO_REUSEADDR has to be set before bind; it lets a restarted server take a port whose old
    // connections are still winding down. The chain stops at the first failure, so errno belongs
    // to that step.
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0
        || bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(fd, 511) != 0) {
        // The message is made before the close, which could change errno.
        error = ListenFailure(address, port, std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

int AcceptClient(int listener, bool& again)
{
    const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE)
            DropOneClient(listener);
        again = errno == EINTR || errno == ECONNABORTED;
        return -1;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

long SendParts(int socket, const char* first, std::size_t firstLength, const char* second, std::size_t secondLength)
{
    iovec parts[2];
    int count = 0;
    // Empty parts are left out, so an answer without a body goes out as one part.
    if (firstLength > 0)
        parts[count++] = {const_cast<char*>(first), firstLength};
    if (secondLength > 0)
        parts[count++] = {const_cast<char*>(second), secondLength};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE failure instead of a signal.
    // The result may be less than both lengths together, and the caller must go on from there.
    return sendmsg(socket, &message, MSG_NOSIGNAL);
}

long Receive(int socket, char* buffer, std::size_t length)
{
    return recv(socket, buffer, length, 0);
}

// Closes one direction only: the client sees the end of the answer, while Receive can still read
// what it sends.
void ShutdownSending(int socket)
{
    shutdown(socket, SHUT_WR);
}

void CloseSocket(int socket)
{
    close(socket);
}

std::size_t ConnectionRoom(std::size_t wanted)
{
    // Some descriptors stay for the book and the rest of the process.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return wanted;
    // A limit of 1024 leaves room for at most 960 connections; a limit of 64 or less still allows
    // one.
    return limit.rlim_cur > 64 ? std::min<std::size_t>(wanted, limit.rlim_cur - 64) : 1;
}

std::size_t LoopsWorthRunning()
{
    // hardware_concurrency may return 0 when the number is unknown, which becomes one loop here.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MaxLoops);
}

struct Poller::Impl {
    int epollFd = epoll_create1(EPOLL_CLOEXEC);
    int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};

namespace {

// Marks the wake descriptor among the ready ones, so no socket may be added under this tag: Wait
// would drop its events.
constexpr std::uint64_t WakeTag = ~0ull - 1;

void Control(int epollFd, int op, int socket, std::uint64_t tag, std::uint32_t events)
{
    epoll_event event{};
    event.events = events;
    event.data.u64 = tag;
    epoll_ctl(epollFd, op, socket, &event);
}

}  // namespace

Poller::Poller() : impl_(std::make_unique<Impl>())
{
    // Nothing reads the eventfd back, so after one Wake it stays ready and later Waits return at
    // once too.
    Control(impl_->epollFd, EPOLL_CTL_ADD, impl_->wakeFd, WakeTag, EPOLLIN);
}

Poller::~Poller()
{
    close(impl_->epollFd);
    close(impl_->wakeFd);
}

void Poller::Add(int socket, std::uint64_t tag, bool output)
{
    Control(impl_->epollFd, EPOLL_CTL_ADD, socket, tag, output ? EPOLLOUT : EPOLLIN);
}

void Poller::AddShared(int listener, std::uint64_t tag)
{
    // The kernel takes EPOLLEXCLUSIVE only when adding and refuses to modify such an entry, so
    // Change does not work on a listener added here.
    Control(impl_->epollFd, EPOLL_CTL_ADD, listener, tag, EPOLLIN | EPOLLEXCLUSIVE);
}

void Poller::Change(int socket, std::uint64_t tag, bool output)
{
    // Replaces what was watched before: a socket waits for input or for output, not for both.
    Control(impl_->epollFd, EPOLL_CTL_MOD, socket, tag, output ? EPOLLOUT : EPOLLIN);
}

void Poller::Remove(int socket)
{
    epoll_ctl(impl_->epollFd, EPOLL_CTL_DEL, socket, nullptr);
}

int Poller::Wait(ReadyEvent* events, int capacity, int timeoutMs)
{
    epoll_event ready[256];
    // A larger capacity is still cut to the 256 entries of the local array; sockets left over are
    // reported by a later Wait.
    const int count = epoll_wait(impl_->epollFd, ready, std::min(capacity, 256), timeoutMs);
    int kept = 0;
    // A failed or interrupted wait gives -1, which skips the loop and returns 0, just as a timeout
    // does.
    for (int i = 0; i < count; ++i) {
        // epoll reports errors and hang-ups without being asked, so they arrive whichever
        // direction is watched.
        if (ready[i].data.u64 != WakeTag)
            events[kept++] = {ready[i].data.u64, (ready[i].events & (EPOLLERR | EPOLLHUP)) != 0};
    }
    return kept;
}

void Poller::Wake()
{
    const std::uint64_t one = 1;
    // An eventfd takes exactly eight bytes. It is non-blocking, so a signal handler cannot hang
    // here, and a write refused because the counter is full finds the descriptor ready anyway.
    [[maybe_unused]] const ssize_t written = write(impl_->wakeFd, &one, sizeof one);
}

}  // namespace pw::serve::net
