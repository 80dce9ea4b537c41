// Opening an address in the desktop's browser.
#pragma once

#include <string>

namespace pw::serve {

// Starts each command of $BROWSER in turn (separated by ':'; "%s" stands
// for the address, which is appended when there is none), then xdg-open,
// until one starts. Does not wait for the browser. False when none started.
bool OpenInBrowser(const std::string& url);

}  // namespace pw::serve
