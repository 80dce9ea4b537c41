// Signals, the descriptor limit, randomness and terminals through POSIX.
#include "starter/serve/SessionPlatform.h"

#include "starter/serve/HttpServer.h"

#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace pw::serve {

namespace {

HttpServer* runningServer = nullptr;

void StopOnSignal(int)
{
    if (runningServer)
        runningServer->Stop();
}

}  // namespace

void StopServerOnInterrupt(HttpServer* server, bool reapChildren)
{
    runningServer = server;
    struct sigaction action {};
    action.sa_handler = StopOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    if (reapChildren)
        std::signal(SIGCHLD, SIG_IGN);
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
    return getrandom(bytes, length, 0) == static_cast<ssize_t>(length);
}

bool OutputIsTerminal()
{
    return isatty(STDOUT_FILENO);
}

bool ErrorIsTerminal()
{
    return isatty(STDERR_FILENO);
}

}  // namespace pw::serve
