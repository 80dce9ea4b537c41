// The search index of a book: written by the compile from its searched
// pages, read back by the readers, or built from the pages of a book that
// has none.
#pragma once

#include "format/BookSearch.h"
#include "format/SearchIndexWriter.h"
#include "text/PageText.h"

#include <QString>
#include <functional>
#include <memory>

namespace pw {

class BookReader;

inline const QString EntrySearchIndex = QString::fromLatin1(SearchIndexEntryName.data(), SearchIndexEntryName.size());

// Adds a page's search text under its entry name.
void AddSearchText(SearchIndexWriter& writer, const QString& entryName, const PageText& text);

// Told the pages indexed so far and the total; answers false to stop.
using IndexProgress = std::function<bool(int done, int total)>;

// The index stored in the book; null when it has none. Throws Error when
// the book cannot be read or the index is damaged (naming the field).
std::unique_ptr<BookSearch> LoadStoredSearch(BookReader& reader);

// The stored index, else one built from the searched pages (BuildBookSearch).
std::unique_ptr<BookSearch> OpenBookSearch(BookReader& reader, const IndexProgress& progress);

// The search index of the book's searched pages, built from the pages. Null
// when `progress` said stop. Throws nothing for damaged pages (they are left
// out); throws Error when the book cannot be read.
std::unique_ptr<BookSearch> BuildBookSearch(BookReader& reader, const IndexProgress& progress);

}  // namespace pw
