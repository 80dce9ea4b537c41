// One parse of a page for every walk that reads it.
#include "page/PageParse.h"

#include "page/GumboArena.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace pw {

namespace {

// Elements that never hold others, or that the next of their kind closes:
// they leave the nesting depth as it was. `name` is ASCII letters, digits
// and '-'.
bool LeavesDepth(QByteArrayView name)
{
    static constexpr std::string_view names[] = {"area", "base", "br",     "col",    "embed", "hr",  "img", "input",
                                                 "link", "meta", "param",  "source", "track", "wbr", "p",   "li",
                                                 "dt",   "dd",   "option", "tr",     "td",    "th"};
    constexpr size_t Longest = 6;
    if (name.size() > qsizetype(Longest))
        return false;
    char lower[Longest];
    for (qsizetype i = 0; i < name.size(); ++i)
        lower[i] = char(std::tolower(uchar(name[i])));
    const std::string_view key(lower, size_t(name.size()));
    return std::find(std::begin(names), std::end(names), key) != std::end(names);
}

// The number of tags times the deepest nesting, estimated from the tags
// alone: the parser's work on the page grows with it.
qsizetype EstimatedWork(QByteArrayView html)
{
    qsizetype tags = 0, depth = 0, deepest = 0;
    for (qsizetype at = 0; (at = html.indexOf('<', at)) >= 0; ++at) {
        ++tags;
        const bool closing = at + 1 < html.size() && html[at + 1] == '/';
        qsizetype end = at + (closing ? 2 : 1);
        const qsizetype start = end;
        while (end < html.size() && (std::isalnum(uchar(html[end])) || html[end] == '-'))
            ++end;
        if (end == start || LeavesDepth(html.sliced(start, end - start)))
            continue;
        depth = closing ? std::max<qsizetype>(0, depth - 1) : depth + 1;
        deepest = std::max(deepest, depth);
    }
    return tags * std::max<qsizetype>(1, deepest);
}

// The end of the piece that starts at `from`: just before its
// (PageParsePieceTags + 1)-th '<', or the end of the text.
qsizetype PieceEnd(QByteArrayView html, qsizetype from)
{
    qsizetype at = from;
    for (qsizetype tags = 0; (at = html.indexOf('<', at)) >= 0; ++at) {
        if (++tags > PageParsePieceTags)
            return at;
    }
    return html.size();
}

}  // namespace

bool ParsePage(QByteArrayView utf8, const PieceWalk& walk)
{
    QByteArrayView html = utf8;
    const bool cut = html.size() > PageParseMaxBytes;
    if (cut) {
        qsizetype end = PageParseMaxBytes;
        while (end > 0 && (uchar(html[end]) & 0xC0) == 0x80)
            --end;
        html = html.first(end);
    }
    const bool whole = EstimatedWork(html) <= PageParseWholeWork;
    int lineOffset = 0;
    for (qsizetype from = 0; from < html.size();) {
        const qsizetype end = whole ? html.size() : PieceEnd(html, from);
        const QByteArrayView piece = html.sliced(from, end - from);
        GumboArena arena;
        const GumboOptions options = arena.Options();
        if (const GumboOutput* output = gumbo_parse_with_options(&options, piece.data(), size_t(piece.size())))
            walk(*output->document, lineOffset);
        lineOffset += int(piece.count('\n'));
        from = end;
    }
    return !cut;
}

}  // namespace pw
