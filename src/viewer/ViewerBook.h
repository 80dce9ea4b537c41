// A book as the viewer shows it: its settings, table of contents, files and
// pictures, read on demand from the container behind the viewer program.
#pragma once

#include "container/BookReader.h"
#include "tree/TreeModel.h"

#include <QCache>
#include <QSet>
#include <memory>

namespace pw::viewer {

// One file as the web view gets it.
struct FetchedFile {
    QByteArray MimeType;
    QByteArray Bytes;
    bool Found = true;  // false: Bytes is the "not in this book" page
};

// Marks the content type of the "not in this book" page, so the page's
// scripts can answer 404 for it.
inline constexpr char MissingFileMark[] = "pagewright-missing";

// Most bytes of decoded files kept for repeated requests.
inline constexpr qsizetype FileCacheBytes = 48 << 20;

// An opened book. Opening reads the index, the settings records, the table
// of contents and the start page, none of the other files. Not thread-safe:
// one thread (the GUI thread) uses it; other threads open their own reader
// of Path().
class ViewerBook {
public:
    // Opens the book at `path` and reads its start page. Throws Error with a
    // message for the reader when the file cannot be read, holds no
    // container, its settings or table of contents are damaged, or the start
    // page does not decode (damaged, or enciphered with another key).
    ViewerBook(const QString& path, QByteArray bookKey);

    // True when the file at `path` ends with the viewer's icon image and so is
    // the viewer program without a book behind it. Never throws.
    static bool IsPlainViewer(const QString& path);

    const QString& Path() const { return m_reader.Path(); }
    const QByteArray& BookKey() const { return m_bookKey; }
    const TeBookSet2& Settings() const { return m_settings; }
    // The table of contents; without nodes when the book has none.
    const TreeModel& Toc() const { return *m_toc; }
    // StartFile; when it is empty the first packed page, else the first
    // packed file, else empty.
    QString StartEntry() const;
    // Packed files whose search mark is set, in index order.
    QStringList SearchedEntries() const;

    // True when a packed file of this name exists (any letter case).
    bool HasFile(const QString& entryName) const;
    // The decoded bytes of a packed file, cached within FileCacheBytes.
    // Throws Error when the file is missing or damaged.
    QByteArray ReadFile(const QString& entryName);
    // A file for the web view with its MIME type; a missing file gives the
    // "not in this book" page, a damaged one a page saying so. HTML is
    // declared in `charset`, else in the one its search text is read in
    // (PageCharset). Never throws.
    FetchedFile Fetch(const QString& entryName, const QByteArray& charset = {});

    // The splash picture (BMP bytes), when the book has one. Throws Error
    // when it does not decode.
    std::optional<QByteArray> ReadSplash() { return m_reader.ReadSplash(); }
    // The icon image at the end of the viewer program in front of the
    // container (2216 bytes); empty when the file is too short. Never throws.
    QByteArray ReadIconImage() const;

    // Who signed the book, checked when it was opened.
    const signature::SignatureState& Signature() const { return m_signature; }

private:
    BookReader m_reader;
    QByteArray m_bookKey;
    TeBookSet2 m_settings;
    std::unique_ptr<TreeModel> m_toc;
    QSet<QString> m_packedNames;  // lower-cased
    qint64 m_viewerEnd = 0;  // offset of the first payload
    QCache<QString, QByteArray> m_cache{FileCacheBytes};
    signature::SignatureState m_signature;
};

// The page shown for a link to a file the book does not hold.
QByteArray NotInBookPage(const QString& entryName);
// The page shown for an address a book may not open.
QByteArray BlockedAddressPage(const QString& address);

}  // namespace pw::viewer
