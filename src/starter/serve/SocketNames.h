// Socket addresses and names, the same calls on every system.
#pragma once

#include "starter/serve/SystemSockets.h"

#include <cstdint>
#include <string>

namespace pw::serve::net {

// Fills `storage` and `length` from "localhost" (127.0.0.1) or an IPv4 or
// IPv6 literal (brackets allowed); false, with `error` saying so, when
// `address` is none of them.
bool SocketAddressOf(const std::string& address, std::uint16_t port, sockaddr_storage& storage, socklen_t& length,
                     std::string& error);

// "Cannot listen on ADDRESS port PORT: REASON".
std::string ListenFailure(const std::string& address, std::uint16_t port, const std::string& reason);

}  // namespace pw::serve::net
