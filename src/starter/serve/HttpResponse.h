// An answer to one request: status, headers and a shared body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pw::serve {

using Bytes = std::vector<std::uint8_t>;

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    // The body is shared with the server's cache; only [offset, offset+length)
    // is sent, which is how a range is answered without a copy.
    std::shared_ptr<const Bytes> body;
    std::size_t offset = 0;
    std::size_t length = 0;
    bool headOnly = false;  // a HEAD request: headers as for GET, no body
    bool close = false;  // close the connection after this answer

    void SetBody(std::shared_ptr<const Bytes> bytes);
    void SetBody(std::string_view text);
    void AddHeader(std::string name, std::string value);
    // The status line and headers, Content-Length included.
    std::string HeadText(bool keepAlive) const;
};

// A short HTML page saying `message`, with status `status`.
HttpResponse MessagePage(int status, std::string_view message);

std::string_view ReasonPhrase(int status);

}  // namespace pw::serve
