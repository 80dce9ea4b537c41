// The quick title: a plain search for the bare title tags.
#include "text/HtmlParser.h"

namespace pw {

namespace {

// Upper case by simple mapping, one UTF-16 unit for one, so that positions
// found in the copy are positions in the original.
QString UpperSameLength(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper) {
        if (!c.isSurrogate())
            c = c.toUpper();
    }
    return upper;
}

}  // namespace

QString THTMLParser::GetTitle() const
{
    QString joined;
    for (const QString& line : Lines)
        joined += line + QStringLiteral("\r\n");
    const QString upper = UpperSameLength(joined);
    static constexpr QStringView StartTag = u"<TITLE>";
    const qsizetype start = upper.indexOf(StartTag);
    const qsizetype end = upper.indexOf(u"</TITLE>");
    if (start < 0 || end < start + StartTag.size())
        return QString();
    QString title = joined.mid(start + StartTag.size(), end - start - StartTag.size());
    return title.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
}

}  // namespace pw
