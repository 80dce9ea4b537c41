// Local reading binds 127.0.0.1 on a free port behind a random path and a
// Host check; publishing binds where asked, without either, and never ends
// by itself.
#include "starter/serve/ReaderSession.h"

#include "starter/serve/BrowserLaunch.h"
#include "starter/serve/HttpServer.h"
#include "starter/serve/SessionPlatform.h"
#include "starter/serve/SocketNames.h"
#include "starter/serve/Sockets.h"
#include "starter/serve/TextEscape.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace pw::serve {

namespace {

bool IsLoopback(const std::string& address)
{
    return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

// The address as a URL or a Host header names it: IPv6 in brackets.
std::string HostForm(const std::string& address)
{
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

// The Host values a loopback server answers: the usual names of this
// machine, and the address it listens on.
std::vector<std::string> LoopbackHosts(const std::string& address, std::uint16_t port)
{
    const std::string suffix = ":" + std::to_string(port);
    std::vector<std::string> hosts = {"127.0.0.1" + suffix, "localhost" + suffix, "[::1]" + suffix};
    if (std::find(hosts.begin(), hosts.end(), HostForm(address) + suffix) == hosts.end())
        hosts.push_back(HostForm(address) + suffix);
    return hosts;
}

std::string ShownAddress(const std::string& address)
{
    if (address == "0.0.0.0" || address == "::")
        return net::HostName();
    return HostForm(address);
}

// Says that no browser could be started; false when nobody can see the
// address to open it by hand, so serving on is pointless.
bool TellNoBrowser()
{
    if (OutputIsTerminal() || ErrorIsTerminal()) {
        std::fprintf(stderr,
                     "The browser reader found no browser to start (set BROWSER to one): "
                     "open the address above in one.\n");
        return true;
    }
    Complain("The browser reader found no browser to start (set BROWSER to one), and ends.");
    return false;
}

// Opens the browser and serves until the reader leaves or closes the book;
// 2 when no browser starts and nobody sees the address.
int ReadLocally(HttpServer& server, const std::string& url, const ReaderPresence& presence, const bool& closing)
{
    std::fflush(stdout);
    BrowserLaunch launch(url);
    bool watchLaunch = true;
    int status = 0;
    server.Run([&] {
        if (watchLaunch && !presence.Visited() && launch.Poll() == BrowserLaunch::State::Failed) {
            watchLaunch = false;
            if (!TellNoBrowser()) {
                status = 2;
                return false;
            }
        }
        return !closing && !presence.Gone(ReaderPresence::Clock::now());
    });
    return status;
}

}  // namespace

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
    if (!serve && (settings.token = RandomToken()).empty()) {
        Complain("Cannot draw a random address for the reader.");
        return 2;
    }
    if (serve)
        RaiseFileLimit();
    ReaderPresence presence(times, ReaderPresence::Clock::now());
    bool closing = false;
    std::unique_ptr<BookServer> routes;
    HttpServer server([&](const HttpRequest& request) {
        presence.Heard(ReaderPresence::Clock::now());
        return routes->Respond(request);
    });
    if (!server.Listen(address, port, error)) {
        Complain(error);
        return 2;
    }
    if (!serve || IsLoopback(address))
        settings.hosts = LoopbackHosts(address, server.Port());
    if (!serve) {
        settings.heartbeat = [&presence](bool hidden) { presence.Heard(ReaderPresence::Clock::now(), hidden); };
        settings.close = [&closing] { closing = true; };
    }
    routes = std::make_unique<BookServer>(book, std::move(loadSearch), settings);

    const std::string host = serve ? ShownAddress(address) : "127.0.0.1";
    std::string url = "http://" + host + ":" + std::to_string(server.Port()) + routes->BasePath();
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
