// Browser commands are split on blanks and run without a shell, so an
// address can never become part of a shell command. Each is watched with
// waitpid, never waited for: a browser started directly runs on.
#include "starter/serve/BrowserLaunch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

extern char** environ;

namespace pw::serve {

namespace {

// `text` cut at every `separator`; empty pieces are dropped.
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::vector<std::string> Arguments(const std::string& command, const std::string& url)
{
    std::vector<std::string> arguments = Split(command, ' ');
    bool placed = false;
    for (std::string& word : arguments)
        for (std::size_t at; (at = word.find("%s")) != std::string::npos; placed = true)
            word.replace(at, 2, url);
    if (!placed && !arguments.empty())
        arguments.push_back(url);
    return arguments;
}

// The started program's id; 0 when it cannot be started.
pid_t Start(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return 0;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    return posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? child : 0;
}

}  // namespace

struct BrowserLaunch::Impl {
    std::vector<std::vector<std::string>> commands;
    std::size_t next = 0;
    pid_t running = 0;
    State state = State::Starting;

    // Starts the next command that can start; Failed when none is left.
    void StartNext()
    {
        while (next < commands.size())
            if ((running = Start(commands[next++])) != 0)
                return;
        state = State::Failed;
    }
};

BrowserLaunch::BrowserLaunch(std::string url) : impl_(std::make_unique<Impl>())
{
    if (const char* browsers = std::getenv("BROWSER"))
        for (const std::string& command : Split(browsers, ':'))
            impl_->commands.push_back(Arguments(command, url));
    impl_->commands.push_back({"xdg-open", url});
    impl_->StartNext();
}

BrowserLaunch::~BrowserLaunch() = default;

BrowserLaunch::State BrowserLaunch::Poll()
{
    Impl& s = *impl_;
    int status = 0;
    if (s.state != State::Starting || waitpid(s.running, &status, WNOHANG) != s.running)
        return s.state;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        s.state = State::Opened;
    else
        s.StartNext();
    return s.state;
}

}  // namespace pw::serve
