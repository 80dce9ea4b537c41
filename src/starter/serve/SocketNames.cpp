// Socket addresses, the bound port and the host name through the calls
// POSIX and Winsock share.
#include "starter/serve/SocketNames.h"

#include "starter/serve/Sockets.h"

#include <cstring>

namespace pw::serve::net {

// Turns address literals into the structures that binding needs, and reads a port back out of
// them, without asking a resolver. IPv4 is tried before IPv6 in the same storage, and the family
// field written there tells which of the two layouts holds.
bool SocketAddressOf(const std::string& address, std::uint16_t port, sockaddr_storage& storage, socklen_t& length,
                     std::string& error)
{
    std::memset(&storage, 0, sizeof storage);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    // The one name taken without a resolver: every system calls its loopback so.
    const char* literal = address == "localhost" ? "127.0.0.1" : address.c_str();
    if (inet_pton(AF_INET, literal, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof *v4;
        return true;
    }
    std::string bare = address;
    // "[::1]" becomes "::1", the form inet_pton reads. A bare "[]" is left as it is and fails
    // below.
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET6, bare.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof *v6;
        return true;
    }
    error = "\"" + address + "\" is not localhost, an IPv4 or an IPv6 address";
    return false;
}

std::string ListenFailure(const std::string& address, std::uint16_t port, const std::string& reason)
{
    return "Cannot listen on " + address + " port " + std::to_string(port) + ": " + reason;
}

// A listener opened on port 0 gets its port from the system, and this is how the number is
// learned. The port is stored in network byte order, hence ntohs.
std::uint16_t BoundPort(int listener)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    getsockname(listener, reinterpret_cast<sockaddr*>(&storage), &length);
    return ntohs(storage.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                              : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
}

std::string HostName()
{
    char name[256] = {};
    // The last byte is held back and stays zero, so a name cut short by the buffer still ends.
    return gethostname(name, sizeof name - 1) == 0 && name[0] ? name : "localhost";
}

}  // namespace pw::serve::net
