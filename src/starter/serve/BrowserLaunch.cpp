// Browser commands are split on blanks and run without a shell, so an
// address can never become part of a shell command.
#include "starter/serve/BrowserLaunch.h"

#include <spawn.h>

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

bool Start(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return false;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    return posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
}

}  // namespace

bool OpenInBrowser(const std::string& url)
{
    if (const char* browsers = std::getenv("BROWSER"))
        for (const std::string& command : Split(browsers, ':'))
            if (Start(Arguments(command, url)))
                return true;
    return Start({"xdg-open", url});
}

}  // namespace pw::serve
