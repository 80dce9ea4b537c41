// The default browser, through the shell's own association for web addresses.
#include "starter/serve/BrowserLaunch.h"

#include "format/windows/WideText.h"

#include <windows.h>
#include <shellapi.h>

namespace pw::serve {

bool OpenInBrowser(const std::string& url)
{
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", WideText(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace pw::serve
