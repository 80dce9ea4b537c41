// Writing response heads and the server's short message pages.
#include "starter/serve/HttpResponse.h"

#include "starter/serve/TextEscape.h"

namespace pw::serve {

// Builds an answer in memory: SetBody stores shared bytes and the range to send, AddHeader
// collects header lines, and HeadText turns status, headers and length into the text sent ahead of
// the body. MessagePage runs the first two steps for a short HTML page. HeadText reads the length
// as it stands, so the body and any narrower range must be set before it is called.
void HttpResponse::SetBody(std::shared_ptr<const Bytes> bytes)
{
    body = std::move(bytes);
    // Resets to the whole body, so a range must be set after this call; a null body gives length
    // 0.
    offset = 0;
    length = body ? body->size() : 0;
}

void HttpResponse::SetBody(std::string_view text)
{
    // Copies the text, so the caller's view need not outlive the call.
    SetBody(std::make_shared<const Bytes>(text.begin(), text.end()));
}

void HttpResponse::AddHeader(std::string name, std::string value)
{
    headers.emplace_back(std::move(name), std::move(value));
}

std::string HttpResponse::HeadText(bool keepAlive) const
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(ReasonPhrase(status)) + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    // These two statuses never carry a body. A HEAD answer still states the length GET would have.
    if (status != 204 && status != 304)
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return head;
}

HttpResponse MessagePage(int status, std::string_view message)
{
    HttpResponse response;
    response.status = status;
    response.AddHeader("Content-Type", "text/html; charset=utf-8");
    const std::string text = HtmlEscaped(message);
    response.SetBody("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + text
                     + "</title></head><body style=\"font-family:sans-serif;margin:2em\"><p>" + text
                     + "</p></body></html>\n");
    return response;
}

std::string_view ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 416:
        return "Range Not Satisfiable";
    case 421:
        return "Misdirected Request";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        // An unlisted status still gets a complete status line: 418 gives "HTTP/1.1 418 Unknown".
        return "Unknown";
    }
}

}  // namespace pw::serve
