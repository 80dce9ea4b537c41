// The starter on Windows: the module's own path; the rich viewer, a Linux
// program, never runs here.
#include "starter/StarterPlatform.h"

#include "format/win32/WideText.h"

#include <windows.h>

namespace pw {

std::string SelfPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return Utf8Text(path);
        }
        path.resize(path.size() * 2);
    }
}

std::string RealPath(const std::string& path)
{
    const std::wstring wide = WideText(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    if (length == 0 || GetFullPathNameW(wide.c_str(), length, full.data(), nullptr) >= length)
        return path;
    full.resize(length - 1);
    return Utf8Text(full);
}

bool ViewerMayRun(std::string& why)
{
    why = "The book viewer runs on Linux only";
    return false;
}

}  // namespace pw
