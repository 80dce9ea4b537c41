// The document title through gumbo, parsing no more of the page than needed.
#include "text/HtmlTitle.h"

#include "Error.h"
#include "text/GumboArena.h"
#include "text/HtmlDecoder.h"

#include <QByteArray>
#include <gumbo.h>
#include <vector>

namespace pw {

namespace {

// The parse of `html`, its memory in `arena`.
const GumboOutput& Parse(QByteArrayView html, GumboArena& arena)
{
    const GumboOptions options = arena.Options();
    const GumboOutput* output = gumbo_parse_with_options(&options, html.data(), size_t(html.size()));
    if (!output)
        throw Error(QStringLiteral("The page could not be parsed as HTML"));
    return *output;
}

bool IsElement(const GumboNode* node, GumboTag tag)
{
    return node && node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag
           && node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

// The first HTML title element in tree order; template contents are not
// part of the document and are skipped.
const GumboNode* FindTitle(const GumboOutput& output)
{
    std::vector<const GumboNode*> pending{output.root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (IsElement(node, GUMBO_TAG_TITLE))
            return node;
        if (node->type != GUMBO_NODE_ELEMENT)
            continue;
        const GumboVector& children = node->v.element.children;
        for (unsigned i = children.length; i-- > 0;)
            pending.push_back(static_cast<const GumboNode*>(children.data[i]));
    }
    return nullptr;
}

// A title closed by its end tag inside the head cannot be changed, nor
// preceded by another, by anything that follows it in the page.
bool IsFinal(const GumboNode* title)
{
    return title->v.element.original_end_tag.length > 0 && IsElement(title->parent, GUMBO_TAG_HEAD);
}

bool IsAsciiWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The title's child text, ASCII white space stripped and collapsed.
QString TitleText(const GumboNode* title)
{
    QByteArray text;
    bool pendingSpace = false;
    const GumboVector& children = title->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const GumboNode* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type != GUMBO_NODE_TEXT && child->type != GUMBO_NODE_WHITESPACE)
            continue;
        for (const char* c = child->v.text.text; *c; ++c) {
            if (IsAsciiWhiteSpace(*c)) {
                pendingSpace = !text.isEmpty();
                continue;
            }
            if (pendingSpace)
                text.append(' ');
            pendingSpace = false;
            text.append(*c);
        }
    }
    return QString::fromUtf8(text);
}

// The part of the page the title is looked for in: at most the byte and tag
// limits, never ending inside a UTF-8 sequence.
QByteArrayView Capped(QByteArrayView html)
{
    qsizetype end = qMin(html.size(), TitleParseMaxBytes);
    qsizetype tag = -1;
    for (qsizetype tags = 0; (tag = html.first(end).indexOf('<', tag + 1)) >= 0;) {
        if (++tags > TitleParseMaxTags) {
            end = tag;
            break;
        }
    }
    while (end > 0 && end < html.size() && (uchar(html[end]) & 0xC0) == 0x80)
        --end;
    return html.first(end);
}

// Whether the first `end` bytes of `html` lie inside Capped(html) with at
// least one byte of it after them, found without walking the rest: the cut
// for the byte limit lands at most three bytes short of it, and the one for
// the tag limit on a tag past the limit.
bool EndsInsideCap(QByteArrayView html, qsizetype end)
{
    return end < html.size() && end + 3 < TitleParseMaxBytes && html.first(end + 1).count('<') <= TitleParseMaxTags;
}

// Where `name` (lower case) next stands in `html` at or after `from`, in any
// letter case, or -1.
qsizetype FindIgnoringCase(QByteArrayView html, QByteArrayView name, qsizetype from)
{
    for (qsizetype at = from; (at = html.indexOf(name.front(), at)) >= 0; ++at) {
        if (at + name.size() > html.size())
            return -1;
        if (QByteArrayView(html.data() + at, name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return at;
    }
    return -1;
}

// Where the page up to the first title's end tag ends, or -1.
qsizetype EndOfFirstTitle(QByteArrayView html)
{
    const qsizetype start = FindIgnoringCase(html, "<title", 0);
    const qsizetype endTag = start < 0 ? -1 : FindIgnoringCase(html, "</title", start);
    const qsizetype close = endTag < 0 ? -1 : html.indexOf('>', endTag);
    return close < 0 ? -1 : close + 1;
}

}  // namespace

QString ReadHtmlTitle(QByteArrayView page)
{
    // Pages in UTF-8 are their own text: only the rest are decoded.
    const std::optional<QByteArrayView> text = Utf8PageText(page);
    const QByteArray decoded = text ? QByteArray() : DecodeHtmlStream(page).toUtf8();
    const QByteArrayView utf8 = text ? *text : QByteArrayView(decoded);
    // Most pages settle their title in the head: parse just that far first.
    const qsizetype end = EndOfFirstTitle(utf8.first(qMin(utf8.size(), TitleParseMaxBytes)));
    if (end > 0 && EndsInsideCap(utf8, end)) {
        GumboArena arena;
        if (const GumboNode* title = FindTitle(Parse(utf8.first(end), arena)); title && IsFinal(title))
            return TitleText(title);
    }
    const QByteArrayView html = Capped(utf8);
    // Without the start tag's name anywhere there is no title element.
    if (FindIgnoringCase(html, "<title", 0) < 0)
        return QString();
    GumboArena arena;
    const GumboNode* title = FindTitle(Parse(html, arena));
    return title ? TitleText(title) : QString();
}

}  // namespace pw
