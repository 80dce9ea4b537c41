// A small HTTP/1.1 server: event loops over non-blocking sockets, one per
// thread, with limits on connections, request sizes and slow clients.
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
    // Event loops sharing the listeners, each with its own connections (and
    // its share of maxConnections); all but the first on threads of their own.
    std::size_t loops = 1;
};

class HttpServer {
public:
    // Called on the loops' threads: with more than one loop, from several
    // threads at once.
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

    // Serves until Stop, or until `carryOn` (asked on the calling thread
    // after every round of its loop's events, at least once a second)
    // answers false and no loop is still sending an answer. The first loop
    // runs on the calling thread; the others are started and joined here.
    void Run(const std::function<bool()>& carryOn = {});
    // Ends Run from any thread or from a signal handler.
    void Stop();

    std::size_t ConnectionCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pw::serve
