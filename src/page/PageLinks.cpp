// References of a page through gumbo, and of style sheets through a small
// scanner of their comments, strings, url() and @import.
#include "page/PageLinks.h"

#include "page/PageParse.h"
#include "page/PageScan.h"

#include <QByteArray>
#include <algorithm>
#include <cctype>
#include <gumbo.h>
#include <string_view>
#include <vector>

namespace pw {

namespace {

// The five ASCII white space characters of HTML. QChar::isSpace would also take the no-break space
// and other Unicode blanks, which belong to the text or the URL.
bool IsSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

QString Trimmed(const char* text)
{
    return TrimmedUrl(QString::fromUtf8(text));
}

// ASCII white space stripped and collapsed, as in the document title.
QString Collapsed(const QString& text)
{
    QString collapsed;
    bool pendingBlank = false;
    for (const QChar c : text) {
        if (IsSpace(c)) {
            // Blanks are only noted here and written before the next visible character, so leading
            // ones are dropped and trailing ones never appear: "  A \n B " becomes "A B".
            pendingBlank = !collapsed.isEmpty();
            continue;
        }
        if (pendingBlank)
            collapsed += u' ';
        pendingBlank = false;
        collapsed += c;
    }
    return collapsed;
}

const GumboNode* ChildAt(const GumboVector& children, unsigned i)
{
    return static_cast<const GumboNode*>(children.data[i]);
}

// Compares whole words after lowering the list, so `word` must be given in lower case. For "icon"
// the end of a word is enough, which lets "apple-touch-icon" and "mask-icon" through.
bool HasWord(const QString& list, QLatin1StringView word)
{
    for (const QString& item : list.toLower().split(u' ', Qt::SkipEmptyParts))
        if (item == word || (word == QLatin1StringView("icon") && item.endsWith(word)))
            return true;
    return false;
}

// A <link> loads its target only for these relations; the others (canonical,
// next, author ...) merely name a page.
bool LinkLoads(const GumboElement& element)
{
    // A link element without a rel attribute loads nothing, so its href is recorded as a plain
    // link.
    const GumboAttribute* rel = gumbo_get_attribute(&element.attributes, "rel");
    return rel && RelLoads(QString::fromUtf8(rel->value));
}

bool IsNavigation(const GumboElement& element)
{
    if (element.tag == GUMBO_TAG_NAV)
        return true;
    const GumboAttribute* role = gumbo_get_attribute(&element.attributes, "role");
    return role && RoleIsNavigation(QString::fromUtf8(role->value));
}

// Gathers title, anchors and references into the PageLinks given to it, which must outlive the
// collector. One collector serves all pieces of a page in turn: line offset and navigation depth
// start afresh with each Walk, while the title flag carries over, so only the first title of the
// page counts.
class LinkCollector {
public:
    explicit LinkCollector(PageLinks& links) : m_links(links) {}

    // Walks one parsed piece of the page, whose first line is line
    // `lineOffset` + 1 of the page.
    void Walk(const GumboNode* root, int lineOffset)
    {
        m_lineOffset = lineOffset;
        m_navigationDepth = 0;
        // An explicit stack: deep hostile nesting cannot exhaust the call stack.
        // A null entry closes the navigation element opened before it.
        std::vector<const GumboNode*> pending{root};
        while (!pending.empty()) {
            const GumboNode* node = pending.back();
            pending.pop_back();
            if (!node) {
                // The marker lies below the children of its navigation element on the stack, so it
                // comes up only after all their descendants were visited. Nested navigation
                // elements each add one, and the depth returns to the outer value.
                --m_navigationDepth;
                continue;
            }
            if (node->type == GUMBO_NODE_DOCUMENT) {
                PushChildren(node->v.document.children, pending);
                continue;
            }
            if (node->type != GUMBO_NODE_ELEMENT)
                continue;
            const GumboElement& element = node->v.element;
            // A template is inert until a script uses it, so neither its attributes nor its
            // content count.
            if (element.tag == GUMBO_TAG_TEMPLATE)
                continue;
            // Visited before the depth rises: the attributes of the navigation element itself are
            // judged by what surrounds it, those of its descendants as inside it.
            Visit(element);
            if (IsNavigation(element)) {
                ++m_navigationDepth;
                pending.push_back(nullptr);
            }
            PushChildren(element.children, pending);
        }
    }

private:
    static void PushChildren(const GumboVector& children, std::vector<const GumboNode*>& pending)
    {
        // Pushed last to first, so that the stack hands the children out in document order. The
        // first title and the order of the references depend on it.
        for (unsigned i = children.length; i-- > 0;)
            pending.push_back(ChildAt(children, i));
    }

    void Visit(const GumboElement& element)
    {
        // The namespace test leaves out the title elements of SVG drawings, which label a shape
        // and not the page. An empty first title still sets the flag, so a later one does not
        // replace it.
        if (element.tag == GUMBO_TAG_TITLE && element.tag_namespace == GUMBO_NAMESPACE_HTML && !m_haveTitle) {
            m_haveTitle = true;
            m_links.Title = Collapsed(ChildText(element));
        }
        if (element.tag == GUMBO_TAG_STYLE) {
            AddStyle(element);
            return;
        }
        const bool svg = element.tag_namespace == GUMBO_NAMESPACE_SVG;
        const bool clicked = element.tag == GUMBO_TAG_A || element.tag == GUMBO_TAG_AREA;
        const bool frame = element.tag == GUMBO_TAG_IFRAME || element.tag == GUMBO_TAG_FRAME;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            const QByteArrayView name(attribute->name);
            const int line = int(attribute->value_start.line) + m_lineOffset;
            if (name == "id" || (name == "name" && element.tag == GUMBO_TAG_A)) {
                m_links.Anchors << QString::fromUtf8(attribute->value);
            } else if (name == "href" || name == "xlink:href") {
                // Outside <link>, an href loads its target only in SVG, as on <image> or <use>; an
                // <a> there is still something the reader clicks.
                const bool loads = element.tag == GUMBO_TAG_LINK ? LinkLoads(element) : svg && !clicked;
                Add(Trimmed(attribute->value), line, loads ? ReferenceKind::Resource : ReferenceKind::Link);
            } else if (name == "src" || name == "poster" || name == "background"
                       || (name == "data" && element.tag == GUMBO_TAG_OBJECT)) {
                Add(Trimmed(attribute->value), line, ReferenceKind::Resource, frame);
            } else if (name == "srcset") {
                for (const QString& url : SrcsetUrls(QString::fromUtf8(attribute->value)))
                    Add(url, line, ReferenceKind::Resource);
            } else if (name == "style") {
                // The value's own line is passed as the first one, so references further down in a
                // style attribute of several lines are counted on from it.
                AddAll(ReadStyleReferences(QString::fromUtf8(attribute->value), line));
            }
        }
    }

    static QString ChildText(const GumboElement& element)
    {
        QString text;
        for (unsigned i = 0; i < element.children.length; ++i) {
            const GumboNode* child = ChildAt(element.children, i);
            if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
                text += QString::fromUtf8(child->v.text.text);
        }
        return text;
    }

    void AddStyle(const GumboElement& element)
    {
        for (unsigned i = 0; i < element.children.length; ++i) {
            const GumboNode* child = ChildAt(element.children, i);
            if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
                AddAll(ReadStyleReferences(QString::fromUtf8(child->v.text.text),
                                           int(child->v.text.start_pos.line) + m_lineOffset));
        }
    }

    void Add(QString url, int line, ReferenceKind kind, bool frame = false)
    {
        m_links.References.push_back({std::move(url), line, kind, m_navigationDepth > 0, frame});
    }

    void AddAll(std::vector<PageReference> references)
    {
        for (PageReference& reference : references) {
            // ReadStyleReferences knows nothing of the page around the style and leaves this
            // false, so it is filled in here from the current depth.
            reference.InNavigation = m_navigationDepth > 0;
            m_links.References.push_back(std::move(reference));
        }
    }

    PageLinks& m_links;
    int m_lineOffset = 0;
    int m_navigationDepth = 0;
    bool m_haveTitle = false;
};

// A CSS string or url() body starting at `at` (just past its opening quote,
// or at its first character for a bare url()), up to `close`.
QString TakeUntil(QStringView css, qsizetype& at, QChar close, int& line)
{
    QString text;
    for (; at < css.size() && css[at] != close; ++at) {
        if (css[at] == u'\n')
            ++line;
        // A backslash is dropped and the character after it taken as it is, so an escaped closing
        // character does not end the text: the bare body a\)b.png gives "a)b.png".
        if (css[at] == u'\\' && at + 1 < css.size())
            ++at;
        text += css[at];
    }
    // Steps over the closing character. When the text was never closed, `at` ends one past the
    // size, so callers must test it with < and not for equality.
    ++at;
    return text;
}

bool StartsHere(QStringView css, qsizetype at, QLatin1StringView word)
{
    // Near the end of the text mid() gives fewer characters than `word` has, which compares as
    // different, so no length check is needed.
    return css.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString TrimmedUrl(const QString& url)
{
    qsizetype start = 0, end = url.size();
    while (start < end && IsSpace(url[start]))
        ++start;
    while (end > start && IsSpace(url[end - 1]))
        --end;
    return url.mid(start, end - start);
}

bool RelLoads(const QString& rel)
{
    // One loading relation among several is enough: "alternate stylesheet" loads. Apart from icons
    // the word must match whole, so "dns-prefetch" does not count as "prefetch".
    for (const char* word : {"stylesheet", "icon", "preload", "modulepreload", "prefetch", "manifest"})
        if (HasWord(rel, QLatin1StringView(word)))
            return true;
    return false;
}

bool RoleIsNavigation(const QString& role)
{
    return HasWord(role, QLatin1StringView("navigation"));
}

QStringList SrcsetUrls(const QString& srcset)
{
    QStringList urls;
    qsizetype at = 0;
    while (at < srcset.size()) {
        while (at < srcset.size() && (IsSpace(srcset[at]) || srcset[at] == u','))
            ++at;
        const qsizetype start = at;
        // The URL runs to the next blank and not to the next comma, because a data: URL holds
        // commas itself: "data:image/png;base64,AAAA 2x" stays in one piece.
        while (at < srcset.size() && !IsSpace(srcset[at]))
            ++at;
        QString url = srcset.mid(start, at - start);
        while (url.endsWith(u','))
            url.chop(1);
        if (!url.isEmpty())
            urls << url;
        // Skips the width or density after the URL. In "a.png 1x, b.png 2x" this passes " 1x" and
        // stops at the comma, which the next round steps over before reading "b.png".
        while (at < srcset.size() && srcset[at] != u',')
            ++at;
    }
    return urls;
}

std::vector<PageReference> ReadStyleReferences(QStringView css, int firstLine)
{
    std::vector<PageReference> references;
    int line = firstLine;
    auto add = [&](const QString& url, int at) {
        // A bare url( a.png ) is read up to the parenthesis, blanks before it included, so they
        // are cut off here. Empty references are dropped.
        const QString trimmed = url.trimmed();
        if (!trimmed.isEmpty())
            references.push_back({trimmed, at, ReferenceKind::Resource, false, false});
    };
    for (qsizetype at = 0; at < css.size();) {
        const QChar c = css[at];
        if (c == u'\n') {
            ++line;
            ++at;
        } else if (c == u'/' && at + 1 < css.size() && css[at + 1] == u'*') {
            const qsizetype end = css.indexOf(u"*/", at + 2);
            // A comment without an end swallows the rest of the sheet.
            const qsizetype stop = end < 0 ? css.size() : end + 2;
            line += int(css.mid(at, stop - at).count(u'\n'));
            at = stop;
        } else if (c == u'"' || c == u'\'') {
            ++at;
            // The string is read only to get past it, so that a url( or a comment opening inside,
            // as in content: "url(x)", is not taken for a real one.
            TakeUntil(css, at, c, line);
        } else if (StartsHere(css, at, QLatin1StringView("@import"))) {
            at += 7;
            while (at < css.size() && IsSpace(css[at]))
                line += css[at++] == u'\n' ? 1 : 0;
            // For @import url(...) nothing is taken here: the next round of the loop finds the
            // url( and records it, so it is not counted twice.
            if (at < css.size() && (css[at] == u'"' || css[at] == u'\'')) {
                const int start = line;
                const QChar quote = css[at++];
                add(TakeUntil(css, at, quote, line), start);
            }
        } else if (StartsHere(css, at, QLatin1StringView("url("))) {
            at += 4;
            while (at < css.size() && IsSpace(css[at]))
                line += css[at++] == u'\n' ? 1 : 0;
            // The line is kept before the body is read, since TakeUntil moves `line` on past any
            // line break inside it.
            const int start = line;
            if (at < css.size() && (css[at] == u'"' || css[at] == u'\'')) {
                const QChar quote = css[at++];
                add(TakeUntil(css, at, quote, line), start);
            } else {
                add(TakeUntil(css, at, u')', line), start);
            }
        } else {
            ++at;
        }
    }
    return references;
}

PageLinks ReadPageLinksFromTree(QByteArrayView utf8, PageText* text)
{
    PageLinks links;
    LinkCollector collector(links);
    PageTextCollector textCollector;
    // The callback runs for each parsed piece, and both collectors keep their state between calls,
    // so the results cover the pieces together. A false return from ParsePage is reported as Cut.
    links.Cut = !ParsePage(utf8, [&](const GumboNode& document, int lineOffset) {
        collector.Walk(&document, lineOffset);
        if (text)
            textCollector.Walk(document);
    });
    if (text)
        *text = textCollector.Take();
    return links;
}

PageLinks ReadPageLinks(QByteArrayView utf8, PageText* text)
{
    PageScan scan = ScanPage(utf8, true);
    if (text)
        *text = std::move(scan.Text);
    // Links is a member of a local object, which a plain return would copy; the explicit move
    // avoids that.
    return std::move(scan.Links);
}

}  // namespace pw
