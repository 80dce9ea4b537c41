// Local reading binds two ports of 127.0.0.1 (the shell's and the pages'),
// the same ones at every start of a book where they are free, behind a
// one-time address, a session cookie and a Host check; publishing binds
// where asked, without the address or cookie, and never ends by itself.
#include "starter/serve/ReaderSession.h"

#include "starter/serve/BrowserLaunch.h"
#include "starter/serve/HttpServer.h"
#include "starter/serve/SessionPlatform.h"
#include "starter/serve/SocketNames.h"
#include "starter/serve/Sockets.h"
#include "starter/serve/TextEscape.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <cstdio>

namespace pw::serve {

namespace {

// Shell ports are even numbers in [20000, 30000): below the systems'
// ranges for outgoing connections, so rarely taken.
constexpr std::uint16_t FirstStablePort = 20000;
constexpr std::uint32_t StablePairs = 5000;
constexpr int StableTries = 4;

bool IsLoopback(const std::string& address)
{
    return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

// The address as a URL or a Host header names it: IPv6 in brackets.
std::string HostForm(const std::string& address)
{
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

// The Host values a loopback server answers on both its ports: the usual
// names of this machine, and the address it listens on.
std::vector<std::string> LoopbackHosts(const std::string& address, std::uint16_t shellPort, std::uint16_t pagePort)
{
    std::vector<std::string> hosts;
    for (const std::uint16_t port : {shellPort, pagePort}) {
        const std::string suffix = ":" + std::to_string(port);
        for (const std::string& name :
             {std::string("127.0.0.1"), std::string("localhost"), std::string("[::1]"), HostForm(address)})
            if (std::find(hosts.begin(), hosts.end(), name + suffix) == hosts.end())
                hosts.push_back(name + suffix);
    }
    return hosts;
}

// Binds the shell's port and the pages' port, `port` and the next one (any
// two free ones for 0). Null with `error` when they cannot be bound.
std::unique_ptr<HttpServer> ListenOnPair(const std::string& address, std::uint16_t port, HttpServer::Handler handler,
                                         std::string& error, ServerLimits limits = {})
{
    auto server = std::make_unique<HttpServer>(std::move(handler), limits);
    if (!server->Listen(address, port, error) || !server->Listen(address, port ? port + 1 : 0, error))
        return nullptr;
    return server;
}

// The local reader's ports: a pair drawn from the book's id, so the shell
// has the same origin (and the browser the same storage) at every start;
// another drawing when it is taken, any free pair after a few.
std::unique_ptr<HttpServer> ListenForBook(const std::string& bookId, const HttpServer::Handler& handler,
                                          std::string& error)
{
    for (int attempt = 0; attempt < StableTries && !bookId.empty(); ++attempt) {
        const std::uint16_t port = StableShellPort(bookId, attempt);
        if (auto server = ListenOnPair("127.0.0.1", port, handler, error))
            return server;
    }
    return ListenOnPair("127.0.0.1", 0, handler, error);
}

std::string ShownAddress(const std::string& address)
{
    if (address == "0.0.0.0" || address == "::")
        return net::HostName();
    return HostForm(address);
}

// Opens the browser and serves until the reader leaves or closes the book;
// 2 when no browser starts, said at once on the terminal or else on the
// desktop, since nobody would read the address the book waits at.
int ReadLocally(HttpServer& server, const std::string& url, const ReaderPresence& presence, const bool& closing)
{
    std::fflush(stdout);
    BrowserLaunch launch(url);
    int status = 0;
    server.Run([&] {
        if (status == 0 && !presence.Visited() && launch.Poll() == BrowserLaunch::State::Failed) {
            Complain("The browser reader found no browser to start (set BROWSER to one), and ends.");
            status = 2;
        }
        return status == 0 && !closing && !presence.Gone(ReaderPresence::Clock::now());
    });
    return status;
}

}  // namespace

std::uint16_t StableShellPort(const std::string& bookId, int attempt)
{
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : bookId + "#" + std::to_string(attempt))
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return static_cast<std::uint16_t>(FirstStablePort + 2 * (hash % StablePairs));
}

bool ParseServeAddress(const std::string& text, std::string& address, std::uint16_t& port, std::string& error)
{
    const std::size_t colon = text.rfind(':');
    const std::string portText = colon == std::string::npos ? text : text.substr(colon + 1);
    address = colon == std::string::npos || colon == 0 ? "0.0.0.0" : text.substr(0, colon);
    unsigned value = 0;
    const auto [end, failure] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
    if (portText.empty() || failure != std::errc() || end != portText.data() + portText.size() || value > 65535) {
        error = "\"" + text + "\" is not [ADDRESS:]PORT: the port must be a number from 0 to 65535";
        return false;
    }
    if (address.find(':') != std::string::npos && (address.front() != '[' || address.back() != ']')) {
        error = "\"" + text + "\" is not [ADDRESS:]PORT: an IPv6 ADDRESS goes in brackets, as in [::1]:8080";
        return false;
    }
    if (address.front() == '[')
        address = address.substr(1, address.size() - 2);
    port = static_cast<std::uint16_t>(value);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (!net::SocketAddressOf(address, port, storage, length, error)) {
        error = "\"" + text + "\" is not [ADDRESS:]PORT: " + error;
        return false;
    }
    return true;
}

std::string RandomToken()
{
    unsigned char bytes[16];
    if (!RandomBytes(bytes, sizeof bytes))
        return {};
    std::string token;
    for (const unsigned char b : bytes) {
        token += "0123456789abcdef"[b >> 4];
        token += "0123456789abcdef"[b & 15];
    }
    return token;
}

int RunReaderSession(const BookArchive& book, const StarterOptions& options, SearchLoader loadSearch,
                     const ReaderTimes& times)
{
    const bool serve = !options.serve.empty();
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;
    std::string error;
    if (serve && !ParseServeAddress(options.serve, address, port, error)) {
        Complain(error);
        return 1;
    }
    ServeSettings settings;
    if (!serve && ((settings.openKey = RandomToken()).empty() || (settings.session = RandomToken()).empty())) {
        Complain("Cannot draw a random address for the reader.");
        return 2;
    }
    if (serve)
        RaiseFileLimit();
    ReaderPresence presence(times, ReaderPresence::Clock::now());
    bool closing = false;
    std::unique_ptr<BookServer> routes;
    // Publishing runs a loop per core and never asks whether anyone reads;
    // the local reader has one reader and one loop, which keeps the presence.
    const HttpServer::Handler handler = [&, serve](const HttpRequest& request) {
        if (!serve)
            presence.Heard(ReaderPresence::Clock::now());
        return routes->Respond(request);
    };
    ServerLimits publishing;
    publishing.loops = net::LoopsWorthRunning();
    const std::unique_ptr<HttpServer> listening = serve ? ListenOnPair(address, port, handler, error, publishing)
                                                        : ListenForBook(book.Settings().bookId, handler, error);
    if (!listening) {
        Complain(error);
        return 2;
    }
    HttpServer& server = *listening;
    settings.shellPort = server.Port(ShellListener);
    settings.pagePort = server.Port(PageListener);
    if (!serve || IsLoopback(address))
        settings.hosts = LoopbackHosts(address, settings.shellPort, settings.pagePort);
    if (!serve) {
        settings.heartbeat = [&presence](bool hidden) { presence.Heard(ReaderPresence::Clock::now(), hidden); };
        settings.close = [&closing] { closing = true; };
    }
    routes = std::make_unique<BookServer>(book, std::move(loadSearch), settings);

    const std::string host = serve ? ShownAddress(address) : "127.0.0.1";
    std::string url = "http://" + host + ":" + std::to_string(settings.shellPort) + routes->OpeningPath();
    if (!options.page.empty())
        url += "?page=" + PercentEncodedPath(options.page);
    StopServerOnInterrupt(&server);
    const std::string& title = book.Settings().title;
    int status = 0;
    if (serve) {
        std::printf("Serving %s at %s\nPress Ctrl+C to stop.\n", title.empty() ? "the book" : title.c_str(),
                    url.c_str());
        std::fflush(stdout);
        server.Run();
    } else {
        std::printf("Reading %s in the browser at %s\n", title.empty() ? "the book" : title.c_str(), url.c_str());
        if (OutputIsTerminal())
            std::printf("Press Ctrl+C to stop; the reader also stops half a minute after its page is closed.\n");
        status = ReadLocally(server, url, presence, closing);
    }
    StopServerOnInterrupt(nullptr);
    return status;
}

}  // namespace pw::serve
