// The reader's full-text search over the pages whose search mark is set.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace pw::viewer {

struct SearchHit {
    QString Entry;    // entry name of the page
    QString Title;    // the page title, else the file name
    QString Snippet;  // text around the first hit in the page body
    bool InTitle = false;
    int Count = 0;    // hits in title and body
};

// Told the pages indexed so far and the total; answers false to stop.
using IndexProgress = std::function<bool(int done, int total)>;

// The text of a book's searched pages, held in memory, and the look-up over
// it. Building reads and decodes every page, so it belongs on a worker
// thread; a built index is only read, so several threads may search it.
class SearchIndex {
public:
    // Reads `entries` from the book at `bookPath` through a reader of its
    // own. Damaged or missing pages are skipped. Answers nothing when
    // `progress` said stop. Throws Error when the book cannot be opened.
    static std::optional<SearchIndex> Build(const QString& bookPath, const QByteArray& bookKey,
                                            const QStringList& entries, const IndexProgress& progress);

    // Adds one page from its file bytes: HTML is decoded by its byte-order
    // mark or charset declaration and its text extracted; plain text files
    // are taken as they are; other files are left out. Never throws.
    void AddPage(const QString& entryName, QByteArrayView bytes);

    int PageCount() const { return int(m_pages.size()); }

    // The pages holding `query` as a substring of their title or text,
    // letter case aside (Unicode case folding, so CJK text matches as it
    // is): pages whose title matches first, each group in index order; at
    // most `maxHits`. Empty for a blank query.
    QList<SearchHit> Find(const QString& query, int maxHits = 500) const;

private:
    struct Page {
        QString Entry;
        QString Title;
        QString Text;
        QString FoldedTitle;
        QString FoldedText;
    };
    QList<Page> m_pages;
};

}  // namespace pw::viewer
