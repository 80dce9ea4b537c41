// Winsock sockets under WSAPoll. WSAPoll cannot be woken, so a stop is seen
// within the wait's timeout (a second).
#include "starter/serve/Sockets.h"

#include "format/win32/WideText.h"
#include "starter/serve/SocketNames.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace pw::serve::net {

namespace {

// Sockets cross this module's interface as int, while Winsock's SOCKET is an unsigned,
// pointer-sized type. OpenListener and AcceptClient narrow it on the way out; this turns it back
// for each Winsock call.
SOCKET Handle(int socket)
{
    return SOCKET(socket);
}

bool MakeNonBlocking(SOCKET socket)
{
    u_long on = 1;
    return ioctlsocket(socket, FIONBIO, &on) == 0;
}

}  // namespace

// Winsock keeps the last error per thread, so this must run on the thread whose call failed,
// before another Winsock call there can replace the code.
Failure LastFailure()
{
    const int code = WSAGetLastError();
    if (code == WSAEWOULDBLOCK)
        return Failure::WouldBlock;
    return code == WSAEINTR ? Failure::Interrupted : Failure::Other;
}

int OpenListener(const std::string& address, std::uint16_t port, std::string& error)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (!SocketAddressOf(address, port, storage, length, error))
        return -1;
    const SOCKET socket = ::socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
    // Exclusive use: on Windows a plain reuse would let another program take the port over.
    const int one = 1, zero = 0;
    // [::] takes IPv4 clients too: Windows makes IPv6 sockets IPv6-only by default.
    if (socket != INVALID_SOCKET && storage.ss_family == AF_INET6)
        setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&zero), sizeof zero);
    // The chain stops at the first step that fails, so the error read below belongs to that step.
    // SO_EXCLUSIVEADDRUSE has to be set before bind to count for it.
    if (socket == INVALID_SOCKET
        || setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one) != 0
        || bind(socket, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(socket, SOMAXCONN) != 0
        || !MakeNonBlocking(socket)) {
        // The message is built before closesocket, which could replace the error code.
        error = ListenFailure(address, port, SystemMessage(WSAGetLastError()));
        if (socket != INVALID_SOCKET)
            closesocket(socket);
        return -1;
    }
    return int(socket);
}

int AcceptClient(int listener, bool& again)
{
    const SOCKET socket = accept(Handle(listener), nullptr, nullptr);
    if (socket == INVALID_SOCKET) {
        const int code = WSAGetLastError();
        // True when the call was interrupted or a waiting client reset its connection, so another
        // accept may still succeed. An empty queue (WSAEWOULDBLOCK) gives false. On success the
        // flag is left as the caller set it.
        again = code == WSAEINTR || code == WSAECONNRESET;
        return -1;
    }
    // Accepted sockets inherit non-blocking mode from the listener.
    const int one = 1;
    // Small writes go out at once instead of waiting for earlier ones to be acknowledged. The
    // result is ignored because the connection works without the option.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    return int(socket);
}

long SendParts(int socket, const char* first, std::size_t firstLength, const char* second, std::size_t secondLength)
{
    WSABUF parts[2];
    DWORD count = 0;
    // Empty parts are left out, so a lone second part lands in parts[0]. Each length is capped at
    // 1 << 30 before it is narrowed to ULONG.
    if (firstLength > 0)
        parts[count++] = {ULONG(std::min<std::size_t>(firstLength, 1u << 30)), const_cast<char*>(first)};
    if (secondLength > 0)
        parts[count++] = {ULONG(std::min<std::size_t>(secondLength, 1u << 30)), const_cast<char*>(second)};
    DWORD sent = 0;
    if (WSASend(Handle(socket), parts, count, &sent, 0, nullptr, nullptr) != 0)
        return -1;
    // May be less than both parts together, as the socket does not block; the caller has to send
    // the rest.
    return long(sent);
}

long Receive(int socket, char* buffer, std::size_t length)
{
    // 0 means the peer has finished sending, -1 a failure to be read with LastFailure.
    return recv(Handle(socket), buffer, int(length), 0);
}

void ShutdownSending(int socket)
{
    shutdown(Handle(socket), SD_SEND);
}

void CloseSocket(int socket)
{
    closesocket(Handle(socket));
}

std::size_t ConnectionRoom(std::size_t wanted)
{
    return wanted;  // sockets are not counted against a descriptor limit here
}

// WSAPoll wakes every poller of a listener for each client.
std::size_t LoopsWorthRunning()
{
    return 1;
}

struct Poller::Impl {
    struct Watch {
        std::uint64_t tag;
        bool output;
    };
    std::unordered_map<int, Watch> watched;
    // Rebuilt by every Wait; kept here so its storage is reused.
    std::vector<WSAPOLLFD> polled;
};

Poller::Poller() : impl_(std::make_unique<Impl>())
{
    // Winsock counts startups, and the destructor's WSACleanup gives this one back.
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}

Poller::~Poller()
{
    WSACleanup();
}

void Poller::Add(int socket, std::uint64_t tag, bool output)
{
    impl_->watched[socket] = {tag, output};
}

void Poller::AddShared(int listener, std::uint64_t tag)
{
    Add(listener, tag, false);
}

void Poller::Change(int socket, std::uint64_t tag, bool output)
{
    impl_->watched[socket] = {tag, output};
}

void Poller::Remove(int socket)
{
    impl_->watched.erase(socket);
}

int Poller::Wait(ReadyEvent* events, int capacity, int timeoutMs)
{
    std::vector<WSAPOLLFD>& polled = impl_->polled;
    polled.clear();
    // A socket is watched for writing or for reading, not both; errors and hang-ups are reported
    // either way.
    for (const auto& [socket, watch] : impl_->watched)
        polled.push_back({Handle(socket), SHORT(watch.output ? POLLWRNORM : POLLRDNORM), 0});
    // WSAPoll rejects an empty list, so the timeout is slept through instead of returning at once
    // and making the caller spin.
    if (polled.empty()) {
        Sleep(DWORD(timeoutMs));
        return 0;
    }
    if (WSAPoll(polled.data(), ULONG(polled.size()), timeoutMs) <= 0)
        return 0;
    int count = 0;
    for (const WSAPOLLFD& entry : polled) {
        // Sockets beyond the capacity are not lost: their state is still there for a later Wait to
        // report.
        if (entry.revents == 0 || count == capacity)
            continue;
        const Impl::Watch& watch = impl_->watched[int(entry.fd)];
        events[count++] = {watch.tag, (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0};
    }
    return count;
}

void Poller::Wake()
{}

}  // namespace pw::serve::net
