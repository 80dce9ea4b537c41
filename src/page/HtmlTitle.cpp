// The document title through the page scan, reading no more of the page than needed.
#include "page/HtmlTitle.h"

#include "page/HtmlDecoder.h"
#include "page/PageScan.h"

#include <QByteArray>

namespace pw {

namespace {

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
    // Most pages settle their title in the head: read just that far first.
    const qsizetype end = EndOfFirstTitle(utf8.first(qMin(utf8.size(), TitleParseMaxBytes)));
    if (end > 0 && EndsInsideCap(utf8, end)) {
        bool closed = false;
        const QString title = ScanTitle(utf8.first(end), &closed);
        if (closed)
            return title;
    }
    const QByteArrayView html = Capped(utf8);
    // Without the start tag's name anywhere there is no title element.
    if (FindIgnoringCase(html, "<title", 0) < 0)
        return QString();
    return ScanTitle(html);
}

}  // namespace pw
