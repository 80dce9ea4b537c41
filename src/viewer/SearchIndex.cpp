// Building and searching the page text index.
#include "viewer/SearchIndex.h"

#include "Error.h"
#include "container/BookReader.h"
#include "text/PageText.h"
#include "viewer/MimeTypes.h"
#include "viewer/PageDecoding.h"


namespace pw::viewer {

namespace {

// Holds page titles and texts in memory and finds pages by substring. Build reads each entry and
// hands its bytes to AddPage, which keeps title and text twice, as written and case-folded. Find
// matches on the folded copies and cuts snippets from the written ones. There is no locking, so
// adding pages must be over before threads share the index.
constexpr qsizetype SnippetBefore = 40;
constexpr qsizetype SnippetAfter = 100;

// Without a backslash lastIndexOf gives -1, and the whole name is returned.
QString FileNameOf(const QString& entryName)
{
    return entryName.mid(entryName.lastIndexOf(u'\\') + 1);
}

// Hits don't overlap: "aa" occurs twice in "aaaa". The query must not be empty, or the search
// would never advance; Find returns early for a blank one.
int CountOf(const QString& folded, const QString& query)
{
    int count = 0;
    for (qsizetype at = folded.indexOf(query); at >= 0; at = folded.indexOf(query, at + query.size()))
        ++count;
    return count;
}

QString SnippetAt(const QString& text, qsizetype at)
{
    // A hit at 10 in a text of 500 gives the range 0 to 110, with an ellipsis at the end alone.
    const qsizetype from = std::max<qsizetype>(0, at - SnippetBefore);
    const qsizetype to = std::min(text.size(), at + SnippetAfter);
    QString snippet = text.mid(from, to - from);
    if (from > 0)
        snippet.prepend(u'\u2026');
    if (to < text.size())
        snippet.append(u'\u2026');
    return snippet;
}

}  // namespace

std::optional<SearchIndex> SearchIndex::Build(const QString& bookPath, const QByteArray& bookKey,
                                              const QStringList& entries, const IndexProgress& progress)
{
    // Opened outside the try block, so a book that can't be opened reaches the caller as an Error
    // while a bad page is merely skipped.
    BookReader reader(bookPath, bookKey);
    SearchIndex index;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!progress(int(i), int(entries.size())))
            return std::nullopt;
        try {
            index.AddPage(entries[i], reader.ReadPackedFile(entries[i]));
        } catch (const Error&) {
            // A damaged page is left out of the search; showing it says why.
        }
    }
    // Reports completion, and for an empty list is the sole call. A stop here still discards the
    // finished index.
    if (!progress(int(entries.size()), int(entries.size())))
        return std::nullopt;
    return index;
}

void SearchIndex::AddPage(const QString& entryName, QByteArrayView bytes)
{
    const QByteArray type = MimeTypeOf(entryName);
    Page page;
    page.Entry = entryName;
    if (IsHtmlType(type)) {
        PageText text = ExtractPageText(DecodePage(bytes));
        page.Title = std::move(text.Title);
        page.Text = std::move(text.Body);
    } else if (type == "text/plain") {
        // Line breaks and runs of spaces become single spaces. Find does the same to the query, so
        // a phrase matches across a line break.
        page.Text = DecodePage(bytes).simplified();
    } else {
        return;
    }
    if (page.Title.isEmpty())
        page.Title = FileNameOf(entryName);
    page.FoldedTitle = page.Title.toCaseFolded();
    page.FoldedText = page.Text.toCaseFolded();
    m_pages << std::move(page);
}

QList<SearchHit> SearchIndex::Find(const QString& query, int maxHits) const
{
    const QString folded = query.simplified().toCaseFolded();
    if (folded.isEmpty())
        return {};
    QList<SearchHit> inTitle;
    QList<SearchHit> inText;
    for (const Page& page : m_pages) {
        const int titleCount = CountOf(page.FoldedTitle, folded);
        const qsizetype at = page.FoldedText.indexOf(folded);
        if (titleCount == 0 && at < 0)
            continue;
        // The count starts with the title's hits; one there and three in the text make 4.
        SearchHit hit{page.Entry, page.Title, {}, titleCount > 0, titleCount};
        if (at >= 0) {
            hit.Count += CountOf(page.FoldedText, folded);
            // Folding keeps the length for nearly all text; clamp for the rest.
            hit.Snippet = SnippetAt(page.Text, std::min(at, page.Text.size()));
        } else {
            // Matched by title alone, so the snippet shows the start of the page.
            hit.Snippet = SnippetAt(page.Text, 0);
        }
        (hit.InTitle ? inTitle : inText) << std::move(hit);
    }
    inTitle << inText;
    // Cut after joining, so title matches push text matches out and not the reverse.
    if (inTitle.size() > maxHits)
        inTitle.resize(maxHits);
    return inTitle;
}

}  // namespace pw::viewer
