// The search index of a book: written by the compile from its searched
// pages, read back by the readers, or built from the pages of a book that
// has none.
#pragma once

#include "format/BookSearch.h"
#include "format/SearchIndexLayout.h"
#include "format/SearchIndexWriter.h"
#include "format/SearchPartsWriter.h"
#include "page/PageText.h"

#include <QString>
#include <functional>
#include <memory>

namespace pw {

class BookReader;

inline const QString EntrySearchIndex = QString::fromLatin1(SearchIndexEntryName.data(), SearchIndexEntryName.size());

// Splits UTF-8 text at Unicode word boundaries (ICU's rules) and tells each
// word folded; blanks and punctuation between words are left out. Reentrant.
void SplitSearchWords(std::string_view utf8, const std::function<void(std::string_view)>& word);

// The share of a page's visible text that is link text (0..1), estimated
// from its HTML: the text inside <a> elements against `text`'s body.
double LinkTextShare(QByteArrayView html, const PageText& text);

// The names a page's parts are reached by: the values of its id and name
// attributes (`<a name>` of older pages) that hold no digit (generated ones, "id3", "index-12", say
// nothing), separated by blanks. Counted with the headings: in reference
// pages they name what each part defines ("os.path.join").
QByteArray AnchorNames(QByteArrayView html);

// Adds a page's search text under its entry name: to a whole-text index
// (the layout of earlier books), or to the index in parts.
void AddSearchText(SearchIndexWriter& writer, const QString& entryName, const PageText& text);
// A text file (by its name's type) is marked so, its text read for snippets
// from the file.
void AddSearchText(SearchPartsWriter& writer, const QString& entryName, const PageText& text, double linkShare,
                   const QByteArray& anchors);

// The words of a page's search text and anchors as AddSearchText counts them
// (SplitSearchWords); reentrant, so that the compile splits pages on its
// workers.
SearchPageWords SplitSearchText(const PageText& text, const QByteArray& anchors);
// AddSearchText with the page's words split before.
void AddSearchText(SearchPartsWriter& writer, const QString& entryName, const PageText& text, double linkShare,
                   const QByteArray& anchors, const SearchPageWords& words);

// A writer of the index in parts that splits words with SplitSearchWords.
SearchPartsWriter NewSearchPartsWriter();

// Told the pages indexed so far and the total; answers false to stop.
using IndexProgress = std::function<bool(int done, int total)>;

// The index stored in the book (in parts, or whole as earlier books have
// it); null when it has none. The engine reads the book's entries by need,
// through a reader of its own. Throws Error when the book cannot be read or
// the index is damaged (naming the entry and field).
std::unique_ptr<BookSearch> LoadStoredSearch(BookReader& reader);

// The stored index, else one built from the searched pages (BuildBookSearch).
std::unique_ptr<BookSearch> OpenBookSearch(BookReader& reader, const IndexProgress& progress);

// The search index of the book's searched pages, built from the pages into
// memory. Null when `progress` said stop. Throws nothing for damaged pages
// (they are left out); throws Error when the book cannot be read.
std::unique_ptr<BookSearch> BuildBookSearch(BookReader& reader, const IndexProgress& progress);

}  // namespace pw
