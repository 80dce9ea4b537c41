// Browser commands are split on blanks and run without a shell, so an
// address can never become part of a shell command.
#include "starter/serve/BrowserLaunch.h"

#include <spawn.h>

#include <cctype>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace pw::serve {

namespace {

// The non-empty parts of `text` between separators. (No string streams: their
// locale machinery would double the static starter's size.)
template <typename IsSeparator>
std::vector<std::string> Split(const std::string& text, IsSeparator isSeparator)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (!isSeparator(c))
            parts.back() += c;
        else if (!parts.back().empty())
            parts.emplace_back();
    }
    if (parts.back().empty())
        parts.pop_back();
    return parts;
}

std::vector<std::string> Arguments(const std::string& command, const std::string& url)
{
    std::vector<std::string> arguments;
    bool placed = false;
    for (std::string word : Split(command, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; })) {
        for (std::size_t at; (at = word.find("%s")) != std::string::npos; placed = true)
            word.replace(at, 2, url);
        arguments.push_back(word);
    }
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
    if (const char* browsers = std::getenv("BROWSER")) {
        for (const std::string& command : Split(browsers, [](char c) { return c == ':'; }))
            if (Start(Arguments(command, url)))
                return true;
    }
    return Start({"xdg-open", url});
}

}  // namespace pw::serve
