// Console events, randomness, consoles and message boxes through Windows'
// own calls.
#include "starter/serve/SessionPlatform.h"

#include "format/win32/WideText.h"
#include "starter/serve/HttpServer.h"

#include <windows.h>
#include <bcrypt.h>
#include <io.h>

#include <cstdio>

namespace pw::serve {

namespace {

HttpServer* runningServer = nullptr;

// Ctrl+C, Ctrl+Break and the console's closing arrive on a thread of their own.
BOOL WINAPI StopOnConsoleEvent(DWORD)
{
    if (runningServer)
        runningServer->Stop();
    return TRUE;
}

bool IsConsole(DWORD which)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

void StopServerOnInterrupt(HttpServer* server)
{
    runningServer = server;
    SetConsoleCtrlHandler(StopOnConsoleEvent, TRUE);
}

void RaiseFileLimit()
{}

bool RandomBytes(unsigned char* bytes, std::size_t length)
{
    return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, ULONG(length), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool OutputIsTerminal()
{
    return IsConsole(STD_OUTPUT_HANDLE);
}

// A program started without a console has no standard error at all: its
// handle is missing, or the C library's stream leads nowhere.
void Complain(const std::string& text)
{
    const int descriptor = _fileno(stderr);
    const intptr_t handle = descriptor >= 0 ? _get_osfhandle(descriptor) : -1;
    if (handle != -1 && handle != -2 && handle != 0) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
        return;
    }
    MessageBoxW(nullptr, WideText(text).c_str(), L"Pagewright book", MB_OK | MB_ICONERROR);
}

}  // namespace pw::serve
