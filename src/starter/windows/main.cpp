// The book starter on Windows: a window-less program, so a double-click opens
// no console. Started from a console it writes there; started without one, what
// it has to say of a failure comes in a message box (Complain).
#include "starter/Starter.h"

#include "format/win32/WideText.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool HasStandardHandle(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Gives standard output and error the console this program was started from,
// unless they already lead somewhere. Without either, failures are told in
// message boxes (Complain).
void ConnectOutput()
{
    if (!HasStandardHandle(STD_ERROR_HANDLE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
}

}  // namespace

int wmain(int argc, wchar_t* argv[])
{
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(pw::Utf8Text(argv[i]));
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    ConnectOutput();
    return pw::RunStarter(argc, pointers.data());
}
