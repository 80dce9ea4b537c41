// Escaping text for HTML and JSON, and percent-decoding URL parts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pw::serve {

std::string HtmlEscaped(std::string_view text);
// Appends `text` as a JSON string literal; "<" is escaped too, so the
// literal is safe inside a page.
void AppendJsonString(std::string& out, std::string_view text);
// Decodes %XX escapes (and "+" as a space when `plusIsSpace`); nothing when
// an escape is malformed or decodes to a NUL byte.
std::optional<std::string> PercentDecoded(std::string_view text, bool plusIsSpace);
// Encodes everything but unreserved characters and "/".
std::string PercentEncodedPath(std::string_view text);
// ASCII letters in lower case.
std::string Lower(std::string_view text);
// The decoded value of `name` in a query string; empty when absent or malformed.
std::string QueryValue(std::string_view query, std::string_view name);

}  // namespace pw::serve
