// Path, text, version and GUID helpers.
#include "base/SysUtils.h"

#include "Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <cmath>

namespace pw {

namespace {

QString WithTrailing(const QString& text, QChar separator)
{
    return text.endsWith(separator) ? text : text + separator;
}

bool IsBlankOrControl(QChar c)
{
    // Covers the space, tab, line breaks and other characters up to U+0020; a no-break space
    // (U+00A0) is not trimmed.
    return c.unicode() <= u' ';
}

// Splits at CR LF, CR or LF the way a line list reads a text: no element for
// a final line break, so "" gives none and "a\n" one.
QStringList SplitLines(const QString& text)
{
    // CR LF must come first among the alternatives; otherwise "a\r\nb" would break twice and give
    // an empty element between "a" and "b".
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // split gives at least one element even for an empty text, so last() has something to answer.
    // Only one empty element goes: "a\n\n" still gives "a" and "".
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

QString AddSlashIfDirectory(const QString& path)
{
    return QFileInfo(path).isDir() ? WithTrailing(path, u'/') : path;
}

QString GetTempDir()
{
    return WithTrailing(QDir::tempPath(), u'/');
}

qint64 GetFileSize(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\"").arg(path));
    return file.size();
}

ExplodeArray Explode(const QString& text, const QString& delimiter)
{
    QString joined = text.left(text.indexOf(QChar(u'\0')));  // -1 keeps it all
    // Turning delimiters into line breaks leaves one kind of split to do: "a;b\nc" with delimiter
    // ";" gives "a", "b" and "c".
    if (!delimiter.isEmpty())
        joined.replace(delimiter, QStringLiteral("\r\n"), Qt::CaseInsensitive);
    return SplitLines(joined);
}

SQLParserArray ParseKeyValues(const QString& text, const QString& delimiter)
{
    SQLParserArray pairs;
    for (const QString& element : Explode(text, delimiter)) {
        const qsizetype equals = element.indexOf(u'=');
        KeyValue pair;
        if (equals >= 0) {
            pair.name = TrimBlanks(element.left(equals));
            pair.value = TrimBlanks(element.mid(equals + 1));
        } else {
            pair.value = TrimBlanks(element);
        }
        // Runs after trimming, so blanks inside the quotes survive. The last character goes
        // whether or not it is a quote. For a lone quote the length is -1, which means the rest of
        // the text, here empty.
        if (pair.value.startsWith(u'\'') || pair.value.startsWith(u'"'))
            pair.value = pair.value.mid(1, pair.value.size() - 2);
        pairs.append(pair);
    }
    return pairs;
}

QString BoolToText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

double VersionToFloat(const QString& version)
{
    bool ok = false;
    const double number = version.toDouble(&ok);  // always the C locale
    if (!ok || !std::isfinite(number))
        throw Error(QStringLiteral("\"%1\" is not a valid version number").arg(version));
    return number;
}

QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toLower();
}

QString RelativePath(const QString& fullPath, const QString& root)
{
    // cleanPath resolves "." and ".." and doubled slashes in the text alone, so both paths are
    // compared in the same form.
    const QString path = QDir::cleanPath(fullPath).toLower();
    QString relative = path;
    if (!root.isEmpty()) {
        // Matching "path/" keeps the root at a folder boundary; the root itself gives "".
        const QString folder = WithTrailing(QDir::cleanPath(root).toLower(), u'/');
        // With root "/Site", folder is "/site/", 6 characters long, and "/Site/Images/a.gif"
        // leaves "images/a.gif"; "/site2/a.gif" does not match and stays whole.
        if ((path + u'/').startsWith(folder))
            relative = path.mid(folder.size());
    }
    return relative.replace(u'/', u'\\');
}

QString WithTrailingBackslash(const QString& text)
{
    return WithTrailing(text, u'\\');
}

QString TrimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // The bound first < last ends the loop on a text of blanks only; the second loop then does
    // nothing and the result is empty.
    while (first < last && IsBlankOrControl(text[first]))
        ++first;
    while (last > first && IsBlankOrControl(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

}  // namespace pw
