// Console events, randomness and consoles through Windows' own calls.
#include "starter/serve/SessionPlatform.h"

#include "starter/serve/HttpServer.h"

#include <windows.h>
#include <bcrypt.h>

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

void StopServerOnInterrupt(HttpServer* server, bool)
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

bool ErrorIsTerminal()
{
    return IsConsole(STD_ERROR_HANDLE);
}

}  // namespace pw::serve
