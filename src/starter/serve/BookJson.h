// The book's settings, contents and search answers as JSON for the reader shell.
#pragma once

#include "format/BookArchive.h"
#include "format/BookSearch.h"

#include <cstdint>
#include <string>

namespace pw::serve {

// The settings records as `pwbook info` shows them, without the author's
// local paths (source folder, output file, icon and splash files), and who
// signed the book: "Signature": {"State": "unsigned", "signed" or "failed",
// "Signer", "Fingerprint", "Line": as the starter prints it}.
std::string InfoJson(const BookArchive& book);
// The table of contents: [{"title","path","children":[...]}], path being
// the entry name with "/" separators, empty for a group.
std::string TocJson(const std::vector<BookTocNode>& toc);
// The book a search hit comes from, on a shelf.
struct HitBook {
    std::string bookId, bookTitle;
};

// Hits in the engine's order (every reader shows the same); each snippet
// split into parts, marked parts being the matched words. Where `books` is
// given, hit i names books[i] ("bookId", "bookTitle").
std::string SearchJson(const SearchResults& results, const std::vector<HitBook>& books = {});
// Where the shell finds the pages: {"port","closable"}, and on a shelf
// "base", the path of the book's routes.
std::string PagesJson(std::uint16_t port, std::string_view base, bool closable);
// {"suggestions":[{"title","path"}]}, path with "/" separators.
std::string SuggestJson(const std::vector<SearchSuggestion>& suggestions);
std::string ErrorJson(std::string_view message);
// "yyyy-mm-ddThh:mm:ss.zzz" of a day count since 1899-12-30; empty when out
// of the years 100 to 9999.
std::string IsoDateTimeOfDays(double days);

}  // namespace pw::serve
