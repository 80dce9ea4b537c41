// Text conversions through Windows' own code page functions.
#include "format/win32/WideText.h"

#include <windows.h>

namespace pw {

// Converts between UTF-8 and UTF-16 through Windows and turns error codes into UTF-8 messages.
// Both conversions call the system twice with the same input, first without a buffer to learn the
// length, then to fill a string of that length.
std::wstring WideText(std::string_view utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

std::string Utf8Text(std::wstring_view wide)
{
    // The size is passed explicitly, so no terminator is counted. Empty input gives length 0 and
    // an empty string.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string SystemMessage(unsigned long code)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in `text`, hence the
    // cast; LocalFree releases it once the message is copied. IGNORE_INSERTS leaves placeholders
    // such as %1 alone, as no arguments are given.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length ? std::wstring(text, length) : L"error " + std::to_wstring(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return Utf8Text(message);
}

}  // namespace pw
