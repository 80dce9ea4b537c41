// The server's system calls: non-blocking TCP sockets and a readiness
// poller, on epoll and POSIX sockets here (Sockets.cpp), on Winsock and
// WSAPoll for Windows (windows/Sockets.cpp). A socket is an int: Winsock's
// handles are small kernel handle values, which fit one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pw::serve::net {

// Why the last call on a socket failed.
enum class Failure {
    WouldBlock,  // nothing to do now; wait for readiness
    Interrupted,  // try again at once
    Other,  // the socket is of no more use
};
Failure LastFailure();

// Binds and listens on the IPv4 or IPv6 literal `address` (brackets allowed);
// -1 with `error` when it is no address or cannot be bound.
int OpenListener(const std::string& address, std::uint16_t port, std::string& error);
std::uint16_t BoundPort(int listener);

// A waiting client as a non-blocking socket without send delay; -1 when none
// is waiting or it cannot be taken. `again` says whether to try at once.
// When out of descriptors, one client is taken and dropped, so that it does
// not wait forever.
int AcceptClient(int listener, bool& again);

// Sends what the socket takes of `first` then `second`; -1 on failure.
long SendParts(int socket, const char* first, std::size_t firstLength, const char* second, std::size_t secondLength);
// Receives into `buffer`; 0 when the client has closed, -1 on failure.
long Receive(int socket, char* buffer, std::size_t length);
void ShutdownSending(int socket);
void CloseSocket(int socket);

// This machine's name, as shown in addresses; "localhost" when it has none.
std::string HostName();

// Room for `wanted` connections within the process's descriptor limit.
std::size_t ConnectionRoom(std::size_t wanted);

// How many event loops, each on a thread of its own, serve best here: one
// per core where a client wakes only one of the pollers sharing a listener;
// one where every poller would wake for every client.
std::size_t LoopsWorthRunning();

struct ReadyEvent {
    std::uint64_t tag;
    bool failed;  // an error or hang-up on the socket
};

// Waits for sockets to become ready for reading or for writing.
class Poller {
public:
    Poller();
    ~Poller();
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

    // Watches `socket` for input, or for room for output, under `tag`.
    void Add(int socket, std::uint64_t tag, bool output);
    // Watches a listening socket that other pollers watch too, so that a
    // waiting client wakes only one of them.
    void AddShared(int listener, std::uint64_t tag);
    void Change(int socket, std::uint64_t tag, bool output);
    void Remove(int socket);
    // Up to `capacity` ready sockets, waiting at most `timeoutMs`.
    int Wait(ReadyEvent* events, int capacity, int timeoutMs);
    // Ends a Wait early; safe from a signal handler.
    void Wake();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pw::serve::net
