// Reading a request head strictly: token header names, no bare CR, and
// limits on every length so a client cannot make the server hold much.
#include "starter/serve/HttpRequest.h"

#include <algorithm>

namespace pw::serve {

namespace {

bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// Visible ASCII, tabs and bytes above 127 (as field values may carry).
bool IsFieldText(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t') || b == 0x7f;
    });
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower;
}

bool ParseRequestLine(std::string_view line, HttpRequest& request)
{
    const std::size_t first = line.find(' ');
    const std::size_t last = line.rfind(' ');
    if (first == std::string_view::npos || first == last)
        return false;
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, last - first - 1);
    const std::string_view version = line.substr(last + 1);
    if (!IsToken(method) || target.empty() || target.find(' ') != std::string_view::npos || !IsFieldText(target))
        return false;
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return false;
    request.method = method;
    request.target = target;
    request.version = version;
    return true;
}

// False when the line is not a header field; `tooMany` says it is one too many.
bool ParseHeaderLine(std::string_view line, HttpRequest& request, bool& tooMany)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)))
        return false;
    const std::string_view value = Trim(line.substr(colon + 1));
    if (!IsFieldText(value))
        return false;
    tooMany = request.headers.size() >= MaxHeaderCount;
    if (tooMany)
        return false;
    request.headers.emplace_back(Lower(line.substr(0, colon)), std::string(value));
    return true;
}

// The line of `bytes` that starts at `at`, without its end: LF, or CRLF
// (a recipient may take a bare LF as the end of a line). `next` is where the
// following line starts; npos when the line has not ended yet.
std::string_view LineAt(std::string_view bytes, std::size_t at, std::size_t& next)
{
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) {
        next = std::string_view::npos;
        return {};
    }
    next = end + 1;
    std::string_view line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

HeadStatus Unfinished(std::string_view bytes)
{
    return bytes.size() > MaxRequestHead ? HeadStatus::HeadTooLarge : HeadStatus::Incomplete;
}

// A CR that is not the end of its line: the line is bad before it is whole.
bool HasBareCr(std::string_view text)
{
    for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
        if (at + 1 < text.size() && text[at + 1] != '\n')
            return true;
    return false;
}

}  // namespace

const std::string* HttpRequest::Header(std::string_view lowerName) const
{
    for (const auto& [name, value] : headers)
        if (name == lowerName)
            return &value;
    return nullptr;
}

std::size_t HttpRequest::HeaderCount(std::string_view lowerName) const
{
    return std::count_if(headers.begin(), headers.end(), [lowerName](const auto& h) { return h.first == lowerName; });
}

bool HttpRequest::KeepAlive() const
{
    const std::string* connection = Header("connection");
    const std::string value = connection ? Lower(*connection) : std::string();
    if (version == "HTTP/1.0")
        return value.find("keep-alive") != std::string::npos;
    return value.find("close") == std::string::npos;
}

bool HttpRequest::HasBody() const
{
    const std::string* length = Header("content-length");
    return Header("transfer-encoding") || (length && *length != "0");
}

HeadStatus ParseRequestHead(std::string_view bytes, HttpRequest& request, std::size_t& consumed)
{
    std::size_t at = 0;
    const std::string_view requestLine = LineAt(bytes, 0, at);
    if (std::min(at, bytes.size()) > MaxRequestLine)
        return HeadStatus::LineTooLong;
    if (at == std::string_view::npos && HasBareCr(bytes))
        return HeadStatus::Malformed;
    request = HttpRequest();
    if (at != std::string_view::npos && !ParseRequestLine(requestLine, request))
        return HeadStatus::Malformed;
    while (at != std::string_view::npos) {
        if (at > MaxRequestHead)
            return HeadStatus::HeadTooLarge;
        std::size_t next = 0;
        const std::string_view line = LineAt(bytes, at, next);
        if (next == std::string_view::npos)
            return HasBareCr(bytes.substr(at)) ? HeadStatus::Malformed : Unfinished(bytes);
        if (line.empty()) {
            consumed = next;
            return next > MaxRequestHead ? HeadStatus::HeadTooLarge : HeadStatus::Complete;
        }
        bool tooMany = false;
        if (!ParseHeaderLine(line, request, tooMany))
            return tooMany ? HeadStatus::HeadTooLarge : HeadStatus::Malformed;
        at = next;
    }
    return Unfinished(bytes);
}

}  // namespace pw::serve
