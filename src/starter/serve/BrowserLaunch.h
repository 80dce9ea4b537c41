// Opening an address in the desktop's browser.
#pragma once

#include <memory>
#include <string>

namespace pw::serve {

// Starts each command of $BROWSER in turn (separated by ':'; "%s" stands
// for the address, which is appended when there is none), then xdg-open,
// until one opens the address: a command that cannot start, or ends with a
// failure, gives way to the next. On Windows, the shell's default browser.
class BrowserLaunch {
public:
    enum class State {
        Starting,  // a command runs: a launcher not yet done, or the browser itself
        Opened,  // a launcher ended well
        Failed,  // every command failed
    };

    explicit BrowserLaunch(std::string url);
    ~BrowserLaunch();
    BrowserLaunch(const BrowserLaunch&) = delete;
    BrowserLaunch& operator=(const BrowserLaunch&) = delete;

    // Looks at the command running, without waiting, and starts the next
    // when it has failed.
    State Poll();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pw::serve
