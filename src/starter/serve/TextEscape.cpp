// Escaping for the server's HTML and JSON answers and its URLs.
#include "starter/serve/TextEscape.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace pw::serve {

namespace {

// Rewrites text byte by byte for the place it will stand in, HTML, a JSON string or a URL path,
// and reads URL values back. Bytes from 0x80 up, and so UTF-8 letters, pass through the HTML and
// JSON forms unchanged, while a path encodes each of them. QueryValue splits the raw query first
// and decodes afterwards, so an encoded "&" stays inside its value.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsUnreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

}  // namespace

std::string HtmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // A single quote passes unchanged, so an attribute value must stand in double quotes.
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || c == '<' || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", b);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

std::optional<std::string> PercentDecoded(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must be there: "%41" passes with i at 0 and size 3, "%4" fails.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            c = ' ';
        }
        // Refuses a zero byte, raw or written as "%00", since it would cut the text short wherever
        // it is used as a C string.
        if (c == '\0')
            return std::nullopt;
        out += c;
    }
    return out;
}

std::string PercentEncodedPath(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (IsUnreserved(b) || c == '/') {
            out += c;
        } else {
            // Takes the unsigned byte, so 0xC3 gives "%C3"; a negative char would print more
            // digits than fit.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", b);
            out += escape;
        }
    }
    return out;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string QueryValue(std::string_view query, std::string_view name)
{
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // The name is compared undecoded, and the first pair with a "=" wins. For "page",
        // "page=a+b" gives "a b", while a bare "page" is passed over.
        if (pair.substr(0, pair.find('=')) == name && pair.size() > name.size()) {
            const std::optional<std::string> value = PercentDecoded(pair.substr(name.size() + 1), true);
            // A value that cannot be decoded looks the same to the caller as a missing one.
            return value ? *value : std::string();
        }
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    return {};
}

}  // namespace pw::serve
