// The default browser, through the shell's own association for web
// addresses, which answers at once whether it could open the address.
#include "starter/serve/BrowserLaunch.h"

#include "format/win32/WideText.h"

#include <windows.h>
#include <shellapi.h>

namespace pw::serve {

struct BrowserLaunch::Impl {
    State state = State::Failed;
};

BrowserLaunch::BrowserLaunch(std::string url) : impl_(std::make_unique<Impl>())
{
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", WideText(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) > 32)
        impl_->state = State::Opened;
}

BrowserLaunch::~BrowserLaunch() = default;

BrowserLaunch::State BrowserLaunch::Poll()
{
    return impl_->state;
}

}  // namespace pw::serve
