// Opening a book for reading and handing out its files.
#include "viewer/ViewerBook.h"

#include "Error.h"
#include "compile/IconChange.h"
#include "format/IconImage.h"
#include "page/HtmlDecoder.h"
#include "page/MimeTypes.h"
#include "tree/TocTree.h"
#include "tree/TreeModelStream.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <limits>

namespace pw::viewer {

namespace {

// Opens one book and hands out its files by entry name. The constructor does its checks up front:
// it loads the table of contents, collects the packed names, works out where the viewer program
// ends and reads the start page as a trial. Later calls build on that: Fetch asks HasFile, reads
// through ReadFile and its cache, and turns a missing or damaged file into a small HTML page.
// Letter case does not count in look-ups, so the name set and the cache both use lower-case keys.
constexpr qsizetype IconSize = TIconChange::IconImageSize;
constexpr quint32 IconHeaderWord = icon::HeaderWord;

// Answers exactly `length` bytes or none at all: a negative offset, a file that cannot be opened
// and a short read all give an empty array.
QByteArray ReadAt(const QString& path, qint64 offset, qint64 length)
{
    QFile file(path);
    if (offset < 0 || !file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    QByteArray bytes = file.read(length);
    return bytes.size() == length ? bytes : QByteArray();
}

bool IsPage(const QString& name)
{
    return name.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
}

// Both texts are escaped because they can hold entry names and addresses. They go in through one
// arg() call, so a "%2" inside the title is not taken for a placeholder.
QByteArray MessagePage(const QString& title, const QString& text)
{
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
               "<style>body{font-family:sans-serif;margin:3em;color:#444}</style></head>"
               "<body><h2>%1</h2><p>%2</p></body></html>")
        .arg(title.toHtmlEscaped(), text.toHtmlEscaped())
        .toUtf8();
}

}  // namespace

QByteArray NotInBookPage(const QString& entryName)
{
    return MessagePage(QStringLiteral("Not in this book"),
                       QStringLiteral("\u201c%1\u201d is not in this book.").arg(entryName));
}

QByteArray BlockedAddressPage(const QString& address)
{
    return MessagePage(QStringLiteral("Not opened"),
                       QStringLiteral("A book opens only web and e-mail addresses, in your browser or mail "
                                      "program. \u201c%1\u201d was not opened.")
                           .arg(address));
}

// Members are initialised in the order the class declares them. m_reader must stay ahead of
// m_bookKey, which moves the key away, and ahead of m_settings and m_signature, which are read
// from it.
ViewerBook::ViewerBook(const QString& path, QByteArray bookKey)
    : m_reader(path, bookKey), m_bookKey(std::move(bookKey)), m_settings(m_reader.Settings()), m_toc(NewTocTree()),
      m_signature(m_reader.Signature())
{
    if (!m_settings.TocTree.isEmpty()) {
        try {
            ReadTreeStream(m_settings.TocTree, *m_toc);
        } catch (const Error& error) {
            throw Error(QStringLiteral("The table of contents of %1 is damaged: %2").arg(path, error.message()));
        }
    }
    // Becomes the lowest offset of an entry that holds bytes: with offsets 7000 and 5000 it ends
    // at 5000. An entry of size 0 is passed over. The maximum stays in place when there is no such
    // entry, and ReadIconImage tests for it.
    m_viewerEnd = std::numeric_limits<qint64>::max();
    for (const TResEntry& entry : m_reader.Entries()) {
        if (entry.Size > 0)
            m_viewerEnd = std::min<qint64>(m_viewerEnd, entry.Offset);
        if (BookReader::IsPackedFile(entry))
            m_packedNames.insert(entry.Name.toLower());
    }
    // The start page is read now, and cached: a book whose files do not
    // decode (damaged, or enciphered with another key) is refused at once.
    if (const QString start = StartEntry().section(u'#', 0, 0); HasFile(start)) {
        // A start page that is not packed skips this trial, so such a book still opens.
        try {
            ReadFile(start);
        } catch (const Error& error) {
            throw Error(QStringLiteral("The pages of %1 cannot be read: %2").arg(path, error.message()));
        }
    }
}

// True when the file's last IconSize bytes begin with the icon header word. A missing or shorter
// file gives a negative offset, so ReadAt answers nothing and the result is false.
bool ViewerBook::IsPlainViewer(const QString& path)
{
    const qint64 size = QFileInfo(path).size();
    const QByteArray header = ReadAt(path, size - IconSize, 4);
    return header.size() == 4 && qFromLittleEndian<quint32>(header.constData()) == IconHeaderWord;
}

// The start file from the settings is answered unchecked and may carry a fragment. Without one,
// the first packed page wins, else the first packed file: a.css, b.html, c.htm gives b.html. With
// nothing packed the answer is empty.
QString ViewerBook::StartEntry() const
{
    const QString start = m_settings.SourceInfo.StartFile();
    if (!start.isEmpty())
        return start;
    QString firstFile;
    for (const TResEntry& entry : m_reader.Entries()) {
        if (!BookReader::IsPackedFile(entry))
            continue;
        if (IsPage(entry.Name))
            return entry.Name;
        if (firstFile.isEmpty())
            firstFile = entry.Name;
    }
    return firstFile;
}

QStringList ViewerBook::SearchedEntries() const
{
    QStringList names;
    QSet<QString> seen;
    for (const TResEntry& entry : m_reader.Entries()) {
        // Look-ups answer the first of same-named entries; later ones are unreachable.
        if (BookReader::IsPackedFile(entry) && !seen.contains(entry.Name.toLower())) {
            // Marked before the IsSearched test, so a first entry that is not searched still hides
            // a later one of the same name.
            seen.insert(entry.Name.toLower());
            if (BookReader::IsSearched(entry))
                names << entry.Name;
        }
    }
    return names;
}

bool ViewerBook::HasFile(const QString& entryName) const
{
    return m_packedNames.contains(entryName.toLower());
}

QByteArray ViewerBook::ReadFile(const QString& entryName)
{
    const QString key = entryName.toLower();
    // Answers a copy, since a later insert may evict the cached object and delete it.
    if (const QByteArray* cached = m_cache.object(key))
        return *cached;
    QByteArray bytes = m_reader.ReadPackedFile(entryName);
    // QCache deletes an object that costs more than its limit, so a larger file is just returned
    // and is read again next time. The cost is the size in bytes.
    if (bytes.size() <= m_cache.maxCost())
        m_cache.insert(key, new QByteArray(bytes), bytes.size());
    return bytes;
}

// The last field is false only for a file the book does not have; a damaged one answers true with
// a message page. The missing case also carries MissingFileMark in its type.
FetchedFile ViewerBook::Fetch(const QString& entryName, const QByteArray& charset)
{
    if (!HasFile(entryName))
        return {QByteArray("text/html; charset=utf-8; ") + MissingFileMark, NotInBookPage(entryName), false};
    QByteArray type = MimeTypeOf(entryName);
    try {
        QByteArray bytes = ReadFile(entryName);
        // Told the charset, the web view reads a page as the search does.
        const QByteArray read = !IsHtmlType(type) ? QByteArray() : charset.isEmpty() ? PageCharset(bytes) : charset;
        // Only HTML gets a charset: the caller's if given, else what PageCharset finds in the
        // bytes. If that is empty too, the type goes out without one.
        if (!read.isEmpty())
            type += "; charset=" + read;
        return {type, std::move(bytes), true};
    } catch (const Error& error) {
        return {"text/html; charset=utf-8", MessagePage(QStringLiteral("Damaged page"), error.message()), true};
    }
}

// The icon image lies just before the first packed byte, so with m_viewerEnd at 5000 it starts at
// 5000 - IconSize. With no packed bytes it is taken from the end of the file.
QByteArray ViewerBook::ReadIconImage() const
{
    const qint64 end = m_viewerEnd == std::numeric_limits<qint64>::max() ? QFileInfo(Path()).size() : m_viewerEnd;
    return ReadAt(Path(), end - IconSize, IconSize);
}

}  // namespace pw::viewer
