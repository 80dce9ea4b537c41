// Starting the shelf: the address parsed as `--serve` parses it, one
// listener, loopback Host names only when listening on loopback.
#include "shelf/RunShelf.h"

#include "shelf/ShelfServer.h"
#include "starter/serve/HttpServer.h"
#include "starter/serve/ReaderSession.h"
#include "starter/serve/SessionPlatform.h"
#include "starter/serve/Sockets.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace pw::shelf {

namespace {

bool IsLoopback(const std::string& address)
{
    return address.rfind("127.", 0) == 0 || address == "::1";
}

std::string HostForm(const std::string& address)
{
    // An IPv6 address needs brackets before a port can follow: "::1" becomes "[::1]", as in
    // "[::1]:8080".
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

// A rebinding name never reaches a shelf on loopback.
std::vector<std::string> LoopbackHosts(const std::string& address, std::uint16_t port)
{
    std::vector<std::string> hosts;
    for (const std::string& name :
         {std::string("127.0.0.1"), std::string("localhost"), std::string("[::1]"), HostForm(address)})
        if (std::find(hosts.begin(), hosts.end(), name + ":" + std::to_string(port)) == hosts.end())
            hosts.push_back(name + ":" + std::to_string(port));
    return hosts;
}

}  // namespace

int RunShelf(const ShelfOptions& options)
{
    std::string address, prefix, error;
    std::uint16_t port = 0;
    if (!serve::ParseServeAddress(options.listen, address, port, error)
        || !NormalPrefix(options.prefix, prefix, error)) {
        serve::Complain(error);
        return 1;
    }
    // Checked before anything is opened, since ShelfBooks would take a missing root for a book
    // file and list it as damaged.
    for (const std::string& root : options.roots) {
        struct stat status {};
        if (stat(root.c_str(), &status) != 0) {
            serve::Complain(root + ": no such folder or book");
            return 2;
        }
    }
    serve::RaiseFileLimit();
    ShelfBooks books(options.roots, prefix, options.limits);
    // Declared before the server, whose handler refers to it, so it is destroyed after the server.
    // It stays null until the port is bound and must be set before Run.
    std::unique_ptr<ShelfServer> routes;
    serve::HttpServer server([&routes](const serve::HttpRequest& request) { return routes->Respond(request); });
    if (!server.Listen(address, port, error)) {
        serve::Complain(error);
        return 2;
    }
    // The Host names need the port really bound, so this follows Listen. An empty list turns the
    // Host check off in ShelfServer::Respond.
    routes = std::make_unique<ShelfServer>(
        books, prefix, IsLoopback(address) ? LoopbackHosts(address, server.Port()) : std::vector<std::string>());
    // The wildcard addresses are no destination for a browser, so the machine's name is shown in
    // their place.
    const std::string shown = address == "0.0.0.0" || address == "::" ? serve::net::HostName() : HostForm(address);
    const std::size_t served = static_cast<std::size_t>(std::count_if(
        books.Books().begin(), books.Books().end(), [](const ShelfBook& book) { return book.damaged.empty(); }));
    std::printf("Serving a shelf of %zu books at http://%s:%u%s/\nPress Ctrl+C to stop.\n", served, shown.c_str(),
                unsigned(server.Port()), prefix.c_str());
    // Output to a pipe or file is buffered, and Run blocks, so without the flush the address could
    // stay unseen until the end.
    std::fflush(stdout);
    serve::StopServerOnInterrupt(&server);
    server.Run();
    // The handler was given a pointer to a local object, so it is taken back before the server
    // goes out of scope.
    serve::StopServerOnInterrupt(nullptr);
    return 0;
}

}  // namespace pw::shelf
