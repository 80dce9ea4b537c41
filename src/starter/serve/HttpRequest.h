// One HTTP/1.1 request head, read from bytes a client sent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pw::serve {

// The longest request head (request line and headers) a client may send.
inline constexpr std::size_t MaxRequestHead = 16 * 1024;
inline constexpr std::size_t MaxRequestLine = 8 * 1024;
inline constexpr std::size_t MaxHeaderCount = 64;

struct HttpRequest {
    std::string method;
    std::string target;  // as sent: path and query, still percent-encoded
    std::string version;  // "HTTP/1.1" or "HTTP/1.0"
    std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
    std::size_t listener = 0;  // which of the server's listeners took it

    // The value of the first header named `lowerName`, or null.
    const std::string* Header(std::string_view lowerName) const;
    std::size_t HeaderCount(std::string_view lowerName) const;
    bool KeepAlive() const;
    bool HasBody() const;
};

enum class HeadStatus {
    Incomplete,  // wait for more bytes
    Complete,
    Malformed,  // answer 400 and close
    LineTooLong,  // answer 414 and close
    HeadTooLarge  // too long, or too many header lines: answer 431 and close
};

// Parses the request head at the start of `bytes`; lines end in CRLF or in
// a bare LF. On Complete, `consumed` is the head's length including its
// blank line. Bodies are not read.
HeadStatus ParseRequestHead(std::string_view bytes, HttpRequest& request, std::size_t& consumed);

}  // namespace pw::serve
