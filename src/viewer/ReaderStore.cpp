// Per-book reader settings in QSettings.
#include "viewer/ReaderStore.h"

#include <QFileInfo>
#include <QSettings>

namespace pw::viewer {

namespace {

// A settings key made of the id: separators and other special characters of
// QSettings keys are written as hex.
QString KeyOf(const QString& id)
{
    QString key;
    for (const QChar c : id) {
        // The percent sign is escaped too and each escape has four hex digits, so different ids
        // give different text: "a/b" becomes "a%002fb".
        if (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'{' || c == u'}' || c == u'.')
            key += c;
        else
            key += QStringLiteral("%%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return key;
}

}  // namespace

// With no book id the file name is the key, so such a book keeps its settings when moved to
// another folder but not when renamed.
ReaderStore::ReaderStore(QSettings& settings, const QString& bookId, const QString& bookPath)
    : m_settings(settings),
      m_group(QStringLiteral("Books/") + KeyOf(bookId.isEmpty() ? QFileInfo(bookPath).fileName() : bookId))
{}

// Reads the list afresh on each call. Group and array are state of the shared QSettings and must
// be closed in reverse order, or later keys would land inside them.
QList<Bookmark> ReaderStore::Bookmarks() const
{
    QList<Bookmark> bookmarks;
    m_settings.beginGroup(m_group);
    // Answers 0 when nothing was stored, which gives an empty list.
    const int count = m_settings.beginReadArray(QStringLiteral("Bookmarks"));
    for (int i = 0; i < count; ++i) {
        m_settings.setArrayIndex(i);
        bookmarks << Bookmark{m_settings.value("Name").toString(), m_settings.value("Entry").toString()};
    }
    m_settings.endArray();
    m_settings.endGroup();
    return bookmarks;
}

void ReaderStore::WriteBookmarks(const QList<Bookmark>& bookmarks)
{
    m_settings.beginGroup(m_group);
    // The old array goes first; otherwise a shorter list would leave the former last entries
    // behind in the settings.
    m_settings.remove(QStringLiteral("Bookmarks"));
    m_settings.beginWriteArray(QStringLiteral("Bookmarks"), int(bookmarks.size()));
    for (int i = 0; i < bookmarks.size(); ++i) {
        m_settings.setArrayIndex(i);
        m_settings.setValue("Name", bookmarks[i].Name);
        m_settings.setValue("Entry", bookmarks[i].Entry);
    }
    m_settings.endArray();
    m_settings.endGroup();
    m_settings.sync();
}

// Like renaming and removing, this reads the whole list, changes the copy and writes it back. The
// fragment is part of the comparison, so "a.html" and "a.html#s1" can both be kept, while "A.html"
// counts as a duplicate of "a.html".
bool ReaderStore::AddBookmark(const Bookmark& bookmark)
{
    QList<Bookmark> bookmarks = Bookmarks();
    for (const Bookmark& kept : bookmarks)
        if (kept.Entry.compare(bookmark.Entry, Qt::CaseInsensitive) == 0)
            return false;
    bookmarks << bookmark;
    WriteBookmarks(bookmarks);
    return true;
}

void ReaderStore::RenameBookmark(int index, const QString& name)
{
    QList<Bookmark> bookmarks = Bookmarks();
    if (index < 0 || index >= bookmarks.size())
        return;
    bookmarks[index].Name = name;
    WriteBookmarks(bookmarks);
}

// Later bookmarks move down by one, so indices taken before the call no longer fit.
void ReaderStore::RemoveBookmark(int index)
{
    QList<Bookmark> bookmarks = Bookmarks();
    if (index < 0 || index >= bookmarks.size())
        return;
    bookmarks.removeAt(index);
    WriteBookmarks(bookmarks);
}

QByteArray ReaderStore::WindowGeometry() const
{
    // A full key path is used, so no group needs opening and closing.
    return m_settings.value(m_group + QStringLiteral("/Geometry")).toByteArray();
}

void ReaderStore::SetWindowGeometry(const QByteArray& geometry)
{
    m_settings.setValue(m_group + QStringLiteral("/Geometry"), geometry);
    m_settings.sync();
}

// Missing values read as an empty entry and 0, the state of a book not yet left.
ReadingPlace ReaderStore::Place() const
{
    return {m_settings.value(m_group + QStringLiteral("/PlaceEntry")).toString(),
            m_settings.value(m_group + QStringLiteral("/PlaceScrollY")).toDouble()};
}

void ReaderStore::SetPlace(const ReadingPlace& place)
{
    // Entry and scroll position belong together; both are set before the one sync.
    m_settings.setValue(m_group + QStringLiteral("/PlaceEntry"), place.Entry);
    m_settings.setValue(m_group + QStringLiteral("/PlaceScrollY"), place.ScrollY);
    m_settings.sync();
}

PageColours ReaderStore::Colours() const
{
    const int stored = m_settings.value(m_group + QStringLiteral("/Colours")).toInt();
    // The number is checked before the cast, so a stored 7, a missing value or text that is no
    // number gives Original.
    return stored == int(PageColours::Dark) || stored == int(PageColours::Sepia) ? PageColours(stored)
                                                                                 : PageColours::Original;
}

void ReaderStore::SetColours(PageColours colours)
{
    m_settings.setValue(m_group + QStringLiteral("/Colours"), int(colours));
    m_settings.sync();
}

}  // namespace pw::viewer
