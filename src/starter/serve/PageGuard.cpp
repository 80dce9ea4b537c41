// Finding the head of a page without parsing it: the first tag named head,
// html or doctype, compared without regard to case.
#include "starter/serve/PageGuard.h"

#include <algorithm>
#include <cctype>

namespace pw::serve {

namespace {

constexpr std::size_t CharsetWindow = 4096;

bool StartsWithBom(const Bytes& page, bool utf16Only)
{
    const bool utf16 = page.size() >= 2
                       && ((page[0] == 0xff && page[1] == 0xfe) || (page[0] == 0xfe && page[1] == 0xff));
    const bool utf8 = page.size() >= 3 && page[0] == 0xef && page[1] == 0xbb && page[2] == 0xbf;
    return utf16 || (!utf16Only && utf8);
}

std::size_t FindNoCase(const Bytes& page, std::string_view needle, std::size_t from, std::size_t limit)
{
    const auto end = page.begin() + static_cast<std::ptrdiff_t>(std::min(limit, page.size()));
    const auto found = std::search(
        page.begin() + static_cast<std::ptrdiff_t>(from), end, needle.begin(), needle.end(),
        [](std::uint8_t a, char b) { return std::tolower(a) == std::tolower(static_cast<unsigned char>(b)); });
    return found == end ? std::string_view::npos : static_cast<std::size_t>(found - page.begin());
}

// Just past the '>' of the first tag `<name` followed by a space or '>'.
std::size_t AfterTag(const Bytes& page, std::string_view name)
{
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = FindNoCase(page, name, from, page.size());
        if (at == std::string_view::npos)
            return std::string_view::npos;
        const std::size_t next = at + name.size();
        if (next < page.size() && (page[next] == '>' || std::isspace(page[next]))) {
            const auto close = std::find(page.begin() + static_cast<std::ptrdiff_t>(next), page.end(), '>');
            return close == page.end() ? std::string_view::npos : static_cast<std::size_t>(close - page.begin()) + 1;
        }
        from = next;
    }
}

}  // namespace

Bytes WithTagsInHead(const Bytes& page, std::string_view tags)
{
    if (StartsWithBom(page, true))
        return page;
    std::size_t at = std::string_view::npos;
    for (const std::string_view tag : {"<head", "<html", "<!doctype"})
        if ((at = AfterTag(page, tag)) != std::string_view::npos)
            break;
    if (at == std::string_view::npos)
        at = StartsWithBom(page, false) ? 3 : 0;
    Bytes out;
    out.reserve(page.size() + tags.size());
    out.insert(out.end(), page.begin(), page.begin() + static_cast<std::ptrdiff_t>(at));
    out.insert(out.end(), tags.begin(), tags.end());
    out.insert(out.end(), page.begin() + static_cast<std::ptrdiff_t>(at), page.end());
    return out;
}

bool DeclaresCharset(const Bytes& page)
{
    return StartsWithBom(page, false) || FindNoCase(page, "charset", 0, CharsetWindow) != std::string_view::npos;
}

}  // namespace pw::serve
