// What the reader keeps per book in the reader's settings: bookmarks, the
// window's own size and position, the place left and the page colours.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QSettings;

namespace pw::viewer {

struct Bookmark {
    QString Name;
    QString Entry;  // entry name, "#fragment" allowed
    bool operator==(const Bookmark&) const = default;
};

// Where the reader left the book: the page and how far down it was scrolled.
struct ReadingPlace {
    QString Entry;  // empty when the reader has not left the book yet
    double ScrollY = 0;
};

// How pages are coloured for the reader; stored by these numbers.
enum class PageColours { Original = 0, Dark = 1, Sepia = 2 };

// The settings of one book, keyed by its book id (the book's file name when
// it has none), in a borrowed QSettings. Every change is written at once.
// Used on one thread.
class ReaderStore {
public:
    ReaderStore(QSettings& settings, const QString& bookId, const QString& bookPath);

    QList<Bookmark> Bookmarks() const;
    // False, adding nothing, when a bookmark of the same entry exists.
    bool AddBookmark(const Bookmark& bookmark);
    // Out-of-range indices are ignored.
    void RenameBookmark(int index, const QString& name);
    void RemoveBookmark(int index);

    // The window geometry saved by QWidget::saveGeometry; empty before the
    // first close.
    QByteArray WindowGeometry() const;
    void SetWindowGeometry(const QByteArray& geometry);

    ReadingPlace Place() const;
    void SetPlace(const ReadingPlace& place);
    PageColours Colours() const;
    void SetColours(PageColours colours);

private:
    void WriteBookmarks(const QList<Bookmark>& bookmarks);

    QSettings& m_settings;
    QString m_group;
};

}  // namespace pw::viewer
