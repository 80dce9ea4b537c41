// Reading a request head strictly: CRLF line ends, token header names, and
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

bool ParseHeaderLine(std::string_view line, HttpRequest& request)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)))
        return false;
    const std::string_view value = Trim(line.substr(colon + 1));
    if (!IsFieldText(value) || request.headers.size() >= MaxHeaderCount)
        return false;
    request.headers.emplace_back(Lower(line.substr(0, colon)), std::string(value));
    return true;
}

}  // namespace

const std::string* HttpRequest::Header(std::string_view lowerName) const
{
    for (const auto& [name, value] : headers)
        if (name == lowerName)
            return &value;
    return nullptr;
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
    const std::size_t end = bytes.find("\r\n\r\n");
    const std::size_t lineEnd = bytes.find("\r\n");
    if (std::min(lineEnd, bytes.size()) > MaxRequestLine)
        return HeadStatus::LineTooLong;
    if (end == std::string_view::npos)
        return bytes.size() > MaxRequestHead ? HeadStatus::HeadTooLarge : HeadStatus::Incomplete;
    if (end + 4 > MaxRequestHead)
        return HeadStatus::HeadTooLarge;

    request = HttpRequest();
    if (!ParseRequestLine(bytes.substr(0, lineEnd), request))
        return HeadStatus::Malformed;
    std::size_t at = lineEnd + 2;
    while (at < end + 2) {
        const std::size_t next = bytes.find("\r\n", at);
        if (!ParseHeaderLine(bytes.substr(at, next - at), request))
            return HeadStatus::Malformed;
        at = next + 2;
    }
    consumed = end + 4;
    return HeadStatus::Complete;
}

}  // namespace pw::serve
