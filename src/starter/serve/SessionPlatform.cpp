// Signals, the descriptor limit, randomness and terminals through POSIX;
// desktop notifications through notify-send, never waited for.
#include "starter/serve/SessionPlatform.h"

#include "starter/serve/HttpServer.h"

#include <spawn.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

// Ties the process to POSIX signals, limits, randomness and terminals. One file-level pointer
// carries the server to the signal handler, so only one server at a time can be stopped this way,
// and the caller must clear it before that server is destroyed.
extern char** environ;

namespace pw::serve {

namespace {

HttpServer* runningServer = nullptr;

void StopOnSignal(int)
{
    if (runningServer)
        runningServer->Stop();
}

}  // namespace

void StopServerOnInterrupt(HttpServer* server)
{
    // Set before the handlers are installed, so the first signal they catch already finds the
    // server. With null the handlers stay in place and do nothing.
    runningServer = server;
    struct sigaction action {};
    action.sa_handler = StopOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

void RaiseFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 16384);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

bool RandomBytes(unsigned char* bytes, std::size_t length)
{
    // A short read counts as failure too, so true means that every byte was filled.
    return getrandom(bytes, length, 0) == static_cast<ssize_t>(length);
}

bool OutputIsTerminal()
{
    return isatty(STDOUT_FILENO);
}

void Complain(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    const bool desktop = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (isatty(STDERR_FILENO) || !desktop)
        return;
    const char* argv[] = {"notify-send", "--app-name=Pagewright", "--urgency=critical", "Pagewright book", text.c_str(),
                          nullptr};
    pid_t child = 0;
    posix_spawnp(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ);
}

}  // namespace pw::serve
