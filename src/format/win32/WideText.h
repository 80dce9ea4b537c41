// UTF-8 text to and from Windows' UTF-16, and Windows' error texts.
#pragma once

#include <string>
#include <string_view>

namespace pw {

std::wstring WideText(std::string_view utf8);
std::string Utf8Text(std::wstring_view wide);

// What Windows says of the error code `code` (GetLastError, WSAGetLastError).
std::string SystemMessage(unsigned long code);

}  // namespace pw
