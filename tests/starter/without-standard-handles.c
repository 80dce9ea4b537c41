/* Starts a Windows program as a double-click in Explorer does: without
 * standard handles and without a console. Waits at most SECONDS for it to
 * end and prints "exit: CODE", or "still running" (exit status 2) when it
 * does not end in time. Built with MinGW by tests/starter/windows-book-in-wine.
 * Usage: without-standard-handles.exe SECONDS PROGRAM [ARGUMENTS...] */
#include <windows.h>
#include <stdio.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 3;
    /* Each argument in quotes: the test passes no quotes of its own. */
    static wchar_t line[32768];
    for (int i = 2; i < argc; ++i) {
        if (wcslen(line) + wcslen(argv[i]) + 4 >= sizeof line / sizeof line[0])
            return 3;
        wcscat(line, L"\"");
        wcscat(line, argv[i]);
        wcscat(line, L"\" ");
    }
    STARTUPINFOW start = {0};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES; /* all three left null */
    PROCESS_INFORMATION started;
    if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, DETACHED_PROCESS, NULL, NULL, &start, &started)) {
        printf("cannot start: error %lu\n", GetLastError());
        return 3;
    }
    if (WaitForSingleObject(started.hProcess, (DWORD)_wtoi(argv[1]) * 1000) != WAIT_OBJECT_0) {
        printf("still running\n");
        TerminateProcess(started.hProcess, 9);
        return 2;
    }
    DWORD code = 0;
    GetExitCodeProcess(started.hProcess, &code);
    printf("exit: %lu\n", code);
    return 0;
}
