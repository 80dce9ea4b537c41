// The book's settings, contents and search answers as JSON for the reader shell.
#pragma once

#include "format/BookArchive.h"
#include "format/BookSearch.h"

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
// Hits in the engine's order (every reader shows the same); each snippet
// split into parts, marked parts being the matched words.
std::string SearchJson(const SearchResults& results);
// {"suggestions":[{"title","path"}]}, path with "/" separators.
std::string SuggestJson(const std::vector<SearchSuggestion>& suggestions);
std::string ErrorJson(std::string_view message);
// "yyyy-mm-ddThh:mm:ss.zzz" of a day count since 1899-12-30; empty when out
// of the years 100 to 9999.
std::string IsoDateTimeOfDays(double days);

}  // namespace pw::serve
