// The probe run and the hand-over to the viewer.
#include "starter/ViewerLaunch.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pw {

namespace {

// A viewer whose libraries are missing fails in milliseconds; one that
// takes longer than this to start its window system is of no use either.
constexpr auto ProbeTimeout = std::chrono::seconds(5);
constexpr std::size_t MaxDiagnostics = 4096;

[[noreturn]] void RunProbe(const std::string& path, int errorPipe)
{
    dup2(errorPipe, STDERR_FILENO);
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    setenv("LD_BIND_NOW", "1", 1);  // a missing symbol fails now, not when first called
    const char* arguments[] = {path.c_str(), "--probe", nullptr};
    execv(path.c_str(), const_cast<char* const*>(arguments));
    _exit(127);
}

// Reads the probe's error output until it closes or the deadline passes.
void Collect(int errorPipe, std::string& diagnostics, std::chrono::steady_clock::time_point deadline)
{
    char buffer[512];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline
                                                                                - std::chrono::steady_clock::now());
        pollfd ready{errorPipe, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0)
            return;
        const ssize_t got = read(errorPipe, buffer, sizeof buffer);
        if (got <= 0)
            return;
        if (diagnostics.size() < MaxDiagnostics)
            diagnostics.append(buffer, std::size_t(got));
    }
}

}  // namespace

bool ViewerRuns(const std::string& path, std::string& diagnostics)
{
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        diagnostics = std::string("Cannot start the viewer: ") + std::strerror(errno);
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(errorPipe[0]);
        RunProbe(path, errorPipe[1]);
    }
    close(errorPipe[1]);
    if (child < 0) {
        diagnostics = std::string("Cannot start the viewer: ") + std::strerror(errno);
        close(errorPipe[0]);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + ProbeTimeout;
    Collect(errorPipe[0], diagnostics, deadline);
    close(errorPipe[0]);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            diagnostics += "The viewer did not start in time";
            return false;
        }
        usleep(5000);  // the probe has closed its output and is ending
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ExecViewer(const std::string& path, const std::string& bookPath, const StarterOptions& options)
{
    std::vector<std::string> arguments{path, bookPath};
    if (!options.page.empty())
        arguments.insert(arguments.end(), {"--page", options.page});
    if (!options.render.empty())
        arguments.insert(arguments.end(), {"--render", options.render});
    if (options.ignoreSignature)
        arguments.push_back("--ignore-signature");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    return "Cannot start the viewer " + path + ": " + std::strerror(errno);
}

}  // namespace pw
