// A small HTTP/1.1 server on one thread: a poller over non-blocking sockets,
// with limits on connections, request sizes and slow clients.
#pragma once

#include "starter/serve/HttpRequest.h"
#include "starter/serve/HttpResponse.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pw::serve {

struct ServerLimits {
    std::size_t maxConnections = 1000;
    // A request head must arrive whole within this time of its first byte.
    std::chrono::milliseconds headTimeout{10'000};
    // A kept-alive connection without a request is closed after this time.
    std::chrono::milliseconds idleTimeout{30'000};
    // An answer whose client reads nothing for this long is dropped.
    std::chrono::milliseconds writeTimeout{30'000};
};

class HttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit HttpServer(Handler handler, ServerLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens on `address` (IPv4 or IPv6 literal, port 0 for a free
    // one). False with `error` when the address cannot be bound. Each call
    // adds a listener; requests say which one they came on.
    bool Listen(const std::string& address, std::uint16_t port, std::string& error);
    // The port of the `listener`th Listen call; 0 when there is none.
    std::uint16_t Port(std::size_t listener = 0) const;

    // Serves on the calling thread until Stop, or until `carryOn` (asked
    // after every round of events, at least once a second) answers false and
    // no answer is still being sent.
    void Run(const std::function<bool()>& carryOn = {});
    // Ends Run from any thread or from a signal handler.
    void Stop();

    std::size_t ConnectionCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pw::serve
