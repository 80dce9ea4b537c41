// Talking HTTP to a server under test over loopback, and the hostile
// requests every server of books must meet the same way.
#pragma once

#include "starter/serve/BookServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pw::serve::httptest {

inline int Connect(std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

inline void SendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// Bytes the server sends until it closes, or until `enough` says the answer
// is whole; empty when it closes without answering.
inline std::string Receive(int fd, const std::function<bool(const std::string&)>& enough)
{
    std::string received;
    char buffer[65536];
    pollfd wait{fd, POLLIN, 0};
    while (!enough(received) && poll(&wait, 1, 20000) == 1) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    return received;
}

// Whole answers in `text`: heads with their Content-Length bodies.
inline std::size_t WholeAnswers(const std::string& text)
{
    std::size_t count = 0, at = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n\r\n", at);
        if (end == std::string::npos)
            return count;
        const std::string head = text.substr(at, end - at);
        const std::size_t length = head.find("Content-Length: ");
        const std::size_t body = length == std::string::npos ? 0 : std::stoul(head.substr(length + 16));
        if (text.size() < end + 4 + body)
            return count;
        at = end + 4 + body;
        ++count;
    }
}

inline std::string Exchange(std::uint16_t port, std::string_view request, std::size_t answers = 1)
{
    const int fd = Connect(port);
    SendAll(fd, request);
    std::string answer = Receive(fd, [answers](const std::string& text) { return WholeAnswers(text) >= answers; });
    close(fd);
    return answer;
}

inline int StatusOf(const std::string& answer)
{
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
}

inline std::string BodyOf(const std::string& answer)
{
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

inline std::string HeaderOf(const std::string& answer, const std::string& name)
{
    const std::size_t at = answer.find("\r\n" + name + ": ");
    if (at == std::string::npos || at > answer.find("\r\n\r\n"))
        return {};
    const std::size_t start = at + name.size() + 4;
    return answer.substr(start, answer.find("\r\n", start) - start);
}

struct HostileCase {
    const char* name;
    // "HOST" stands for the server's own address, "COOKIE" for the session
    // cookie's header line (CRLF-ended), "COOKIELF" for it ended by a bare LF
    // (both empty where there is no session); sent to the pages' port unless
    // `listener` says otherwise.
    std::string request;
    int status;  // 0: the connection is closed without an answer
    Listener listener = PageListener;
};

// Requests a page or a client on the network could send that must not
// reach a file, or must not be answered at all, for a book whose routes lie
// under `base`, which holds index.html and `upperCaseFile` (named in another
// letter case than the book's).
inline std::vector<HostileCase> SharedHostileCases(const std::string& base, const std::string& upperCaseFile)
{
    const std::string longPath(9000, 'a');
    std::string manyHeaders;
    for (int i = 0; i < 100; ++i)
        manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    return {
        {"the page itself", "GET " + base + "/book/index.html HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 200},
        {"any letter case", "GET " + base + "/book/" + upperCaseFile + " HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 200},
        {"dot-dot segments", "GET " + base + "/book/../../etc/passwd HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 400},
        {"encoded dot-dot", "GET " + base + "/book/%2e%2e/%2E%2E/etc/passwd HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 400},
        {"encoded slashes", "GET " + base + "/book/pics%2f..%2findex.html HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 400},
        {"backslash", "GET " + base + "/book/pics\\a.png HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 400},
        {"encoded backslash", "GET " + base + "/book/pics%5Ca.png HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 400},
        {"encoded NUL", "GET " + base + "/book/index.html%00.png HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 400},
        {"broken escape", "GET " + base + "/book/index%zz.html HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 400},
        {"empty segment", "GET " + base + "/book//index.html HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 400},
        {"not in the book", "GET " + base + "/book/etc/passwd HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 404},
        {"another host (DNS rebinding)", "GET " + base + "/book/index.html HTTP/1.1\r\nHost: evil.example\r\n\r\n",
         403},
        {"no host", "GET " + base + "/book/index.html HTTP/1.1\r\nCOOKIE\r\n", 400},
        {"absolute-form target", "GET http://evil.example" + base + "/ HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 400},
        {"request line too long", "GET /" + longPath + " HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 414},
        {"headers too large", "GET / HTTP/1.1\r\nHost: HOST\r\nCOOKIEX-Big: " + std::string(20000, 'b') + "\r\n\r\n",
         431},
        {"too many headers", "GET / HTTP/1.1\r\nHost: HOST\r\nCOOKIE" + manyHeaders + "\r\n", 431},
        {"two hosts", "GET " + base + "/book/index.html HTTP/1.1\r\nHost: HOST\r\nHost: HOST\r\nCOOKIE\r\n", 400},
        {"two hosts, one elsewhere",
         "GET " + base + "/book/index.html HTTP/1.1\r\nHost: HOST\r\nhost: evil.example\r\nCOOKIE\r\n", 400},
        {"bare LF line ends", "GET " + base + "/book/index.html HTTP/1.1\nHost: HOST\nCOOKIELF\n", 200},
        {"CRLF and bare LF mixed", "GET " + base + "/book/index.html HTTP/1.1\r\nHost: HOST\nCOOKIE\r\n", 200},
        {"bare CR in a header", "GET " + base + "/ HTTP/1.1\r\nHost: HOST\r\nCOOKIEX: a\rb\r\n\r\n", 400},
        {"bare CR ending lines", "GET " + base + "/ HTTP/1.1\rHost: HOST\r\r", 400},
        {"a method that writes", "POST " + base + "/ HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 405},
        {"a body", "GET " + base + "/ HTTP/1.1\r\nHost: HOST\r\nCOOKIEContent-Length: 5\r\n\r\nhello", 413},
        {"chunked body",
         "GET " + base + "/ HTTP/1.1\r\nHost: HOST\r\nCOOKIETransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 413},
        {"not HTTP", "HELLO\r\n\r\n", 400},
        {"unknown version", "GET " + base + "/ HTTP/2.0\r\nHost: HOST\r\nCOOKIE\r\n", 400},
        {"control bytes in a header", "GET " + base + "/ HTTP/1.1\r\nHost: HOST\r\nCOOKIEX: a\x01z\r\n\r\n", 400},
        {"unknown route", "GET " + base + "/etc/passwd HTTP/1.1\r\nHost: HOST\r\nCOOKIE\r\n", 404},

    };
}

}  // namespace pw::serve::httptest
