// Content types of a book's files, by file name extension.
#pragma once

#include <string_view>

namespace pw::serve {

// The type a browser expects for `entryName`; "application/octet-stream"
// for an unknown extension.
std::string_view MimeTypeOf(std::string_view entryName);
bool IsHtmlType(std::string_view mimeType);

}  // namespace pw::serve
