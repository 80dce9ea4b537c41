// Finding where a page's first token that could run script may stand, and
// its <link> tags, without a parser: both follow the HTML tokenizer's rules
// for comments, doctypes and attribute quotes, compared without regard to
// case.
#include "starter/serve/PageGuard.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace pw::serve {

namespace {

constexpr std::size_t CharsetWindow = 4096;

enum class Bom { None, Utf8, Utf16Le, Utf16Be };

Bom BomOf(const Bytes& page)
{
    if (page.size() >= 2 && page[0] == 0xff && page[1] == 0xfe)
        return Bom::Utf16Le;
    if (page.size() >= 2 && page[0] == 0xfe && page[1] == 0xff)
        return Bom::Utf16Be;
    if (page.size() >= 3 && page[0] == 0xef && page[1] == 0xbb && page[2] == 0xbf)
        return Bom::Utf8;
    return Bom::None;
}

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix)
{
    if (text.size() - std::min(at, text.size()) < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i])
            return false;
    return true;
}

// Just past the end of the comment starting at `at` ("<!--"): "-->",
// "--!>", or the abrupt "<!-->" and "<!--->".
std::size_t AfterComment(std::string_view text, std::size_t at)
{
    for (const std::string_view abrupt : {"<!-->", "<!--->"})
        if (text.substr(at, abrupt.size()) == abrupt)
            return at + abrupt.size();
    std::size_t end = text.size();
    for (const std::string_view close : {"-->", "--!>"}) {
        const std::size_t found = text.find(close, at + 4);
        if (found != std::string_view::npos)
            end = std::min(end, found + close.size());
    }
    return end;
}

// Just past the '>' closing the tag that starts at `at`, quotes honoured
// from the first white space on (attribute values); the end when unclosed.
std::size_t AfterTag(std::string_view text, std::size_t at)
{
    char quote = 0;
    bool inAttributes = false;
    char lastSeen = 0;  // the last character outside white space
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        const bool space = std::isspace(static_cast<unsigned char>(c));
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '>') {
            return i + 1;
        } else if (space || c == '/') {
            inAttributes = true;
        } else if (inAttributes && (c == '"' || c == '\'') && lastSeen == '=') {
            quote = c;
        }
        if (!space)
            lastSeen = c;
    }
    return text.size();
}

// Where white space, comments, processing instructions and the doctype at
// the start of `text` end.
std::size_t AfterPrologue(std::string_view text, std::size_t at)
{
    while (at < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        else if (text.substr(at, 4) == "<!--")
            at = AfterComment(text, at);
        else if (text.substr(at, 2) == "<?" || StartsWithNoCase(text, at, "<!doctype"))
            at = std::min(text.find('>', at), text.size() - 1) + 1;
        else
            break;
    }
    return at;
}

// The page's bytes as text with one byte per character: UTF-16 is read
// from its low bytes, which hold every ASCII character the search needs.
std::string AsciiView(const Bytes& page, Bom bom)
{
    if (bom != Bom::Utf16Le && bom != Bom::Utf16Be)
        return std::string(page.begin(), page.end());
    std::string text;
    const std::size_t low = bom == Bom::Utf16Le ? 0 : 1;
    for (std::size_t i = 2; i + 1 < page.size(); i += 2)
        text += page[i + 1 - low] == 0 ? static_cast<char>(page[i + low]) : '\x7f';
    return text;
}

bool IsConnectionHint(std::string_view rel)
{
    std::string lower(rel);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const std::string_view hint : {"preconnect", "dns-prefetch", "prefetch", "prerender"})
        if (lower.find(hint) != std::string::npos)
            return true;
    return false;
}

// Where the rel attributes of the link tag [begin, end) start, when one of
// them names a connection hint.
std::vector<std::size_t> HintRels(std::string_view text, std::size_t begin, std::size_t end)
{
    std::vector<std::size_t> relNames;
    bool hint = false;
    std::size_t i = begin + 5;
    while (i < end) {
        while (i < end && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '/'))
            ++i;
        const std::size_t name = i;
        while (i < end && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '=' && text[i] != '>'
               && text[i] != '/')
            ++i;
        const bool isRel = i - name == 3 && StartsWithNoCase(text, name, "rel");
        std::size_t valueStart = i, valueEnd = i;
        if (i < end && text[i] == '=') {
            ++i;
            const char quote = i < end && (text[i] == '"' || text[i] == '\'') ? text[i] : 0;
            valueStart = quote ? ++i : i;
            while (i < end
                   && (quote ? text[i] != quote : !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '>'))
                ++i;
            valueEnd = i;
            i += quote && i < end ? 1 : 0;
        }
        if (isRel) {
            relNames.push_back(name);
            hint = hint || IsConnectionHint(text.substr(valueStart, valueEnd - valueStart));
        }
        if (i == name)
            ++i;
    }
    return hint ? relNames : std::vector<std::size_t>();
}

}  // namespace

Bytes WithTagsFirst(const Bytes& page, std::string_view tags, bool xml)
{
    const Bom bom = BomOf(page);
    const bool utf16 = bom == Bom::Utf16Le || bom == Bom::Utf16Be;
    const std::string text = AsciiView(page, bom);
    std::size_t at = AfterPrologue(text, utf16 ? 0 : bom == Bom::Utf8 ? 3 : 0);
    if (xml && at < text.size() && text[at] == '<')
        at = AfterTag(text, at);
    Bytes inserted;
    for (const char c : tags) {
        if (bom == Bom::Utf16Be)
            inserted.push_back(0);
        inserted.push_back(static_cast<std::uint8_t>(c));
        if (bom == Bom::Utf16Le)
            inserted.push_back(0);
    }
    const std::size_t byteAt = utf16 ? 2 + 2 * at : at;
    Bytes out;
    out.reserve(page.size() + inserted.size());
    out.insert(out.end(), page.begin(), page.begin() + static_cast<std::ptrdiff_t>(byteAt));
    out.insert(out.end(), inserted.begin(), inserted.end());
    out.insert(out.end(), page.begin() + static_cast<std::ptrdiff_t>(byteAt), page.end());
    return out;
}

Bytes WithoutConnectionHints(Bytes page)
{
    const Bom bom = BomOf(page);
    const std::string text = AsciiView(page, bom);
    // The byte of character `at`: UTF-16 keeps ASCII in its low bytes.
    const auto byteOf = [bom](std::size_t at) {
        return bom == Bom::Utf16Le ? 2 + 2 * at : bom == Bom::Utf16Be ? 3 + 2 * at : at;
    };
    for (std::size_t at = 0; (at = text.find('<', at)) != std::string_view::npos; ++at) {
        if (!StartsWithNoCase(text, at, "<link") || at + 5 >= text.size())
            continue;
        const char next = text[at + 5];
        if (!std::isspace(static_cast<unsigned char>(next)) && next != '/')
            continue;
        const std::size_t end = AfterTag(text, at);
        for (const std::size_t rel : HintRels(text, at, end))
            page[byteOf(rel + 2)] = 'v';
        at = end - 1;
    }
    return page;
}

bool DeclaresCharset(const Bytes& page)
{
    if (BomOf(page) != Bom::None)
        return true;
    const std::string_view text(reinterpret_cast<const char*>(page.data()), std::min(page.size(), CharsetWindow));
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("charset") != std::string::npos;
}

}  // namespace pw::serve
