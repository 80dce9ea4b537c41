// The book starter on Windows: a window-less program, so a double-click opens
// no console. Started from a console it writes there; started without one, what
// it has to say of a failure comes in a message box.
#include "starter/Starter.h"

#include "format/windows/WideText.h"

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

bool HasStandardHandle(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Gives standard output and error the console this program was started from,
// unless they already lead somewhere. False when they lead nowhere.
bool ConnectOutput()
{
    if (HasStandardHandle(STD_ERROR_HANDLE))
        return true;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return false;
    return std::freopen("CONOUT$", "w", stdout) && std::freopen("CONOUT$", "w", stderr);
}

// Error output gathered in a temporary file, shown in a message box at the end.
class ErrorCapture {
public:
    ErrorCapture()
    {
        wchar_t folder[MAX_PATH + 1];
        wchar_t file[MAX_PATH + 1];
        if (GetTempPathW(MAX_PATH + 1, folder) && GetTempFileNameW(folder, L"pwb", 0, file)
            && _wfreopen(file, L"w+", stderr))
            m_path = file;
    }

    ~ErrorCapture()
    {
        if (m_path.empty())
            return;
        std::fflush(stderr);
        std::string text;
        std::rewind(stderr);
        for (int c; (c = std::fgetc(stderr)) != EOF;)
            text += char(c);
        std::fclose(stderr);
        DeleteFileW(m_path.c_str());
        if (!text.empty())
            MessageBoxW(nullptr, pw::WideText(text).c_str(), L"Pagewright book", MB_OK | MB_ICONERROR);
    }

private:
    std::wstring m_path;
};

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
    std::optional<ErrorCapture> capture;
    if (!ConnectOutput())
        capture.emplace();
    return pw::RunStarter(argc, pointers.data());
}
