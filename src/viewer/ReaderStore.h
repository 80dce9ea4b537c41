// What the reader keeps per book in the reader's settings: bookmarks and the
// window's own size and position.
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

// The settings of one book, keyed by its book id (the book's file name when
// it has none), in a borrowed QSettings. Every change is written at once.
// Used on one thread.
class ReaderStore {
public:
    ReaderStore(QSettings& settings, const QString& bookId, const QString& bookPath);

    QList<Bookmark> Bookmarks() const;
    void AddBookmark(const Bookmark& bookmark);
    // Out-of-range indices are ignored.
    void RenameBookmark(int index, const QString& name);
    void RemoveBookmark(int index);

    // The window geometry saved by QWidget::saveGeometry; empty before the
    // first close.
    QByteArray WindowGeometry() const;
    void SetWindowGeometry(const QByteArray& geometry);

private:
    void WriteBookmarks(const QList<Bookmark>& bookmarks);

    QSettings& m_settings;
    QString m_group;
};

}  // namespace pw::viewer
