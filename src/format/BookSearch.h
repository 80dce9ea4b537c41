// Full-text search over the index a book stores beside its pages.
#pragma once

#include "format/SearchIndexLayout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

// A byte range of a snippet to highlight.
struct SnippetMark {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// One page that matches a query.
struct SearchHit {
    std::string path;  // entry name of the page, with '\' separators
    std::string title;  // page title, UTF-8
    std::string snippet;  // UTF-8 text around the first match
    std::vector<SnippetMark> marks;  // matched words inside snippet
    bool titleMatch = false;
    double score = 0;
};

struct SearchResults {
    std::vector<SearchHit> hits;  // best first, at most the limit asked for
    std::size_t total = 0;  // matching pages counted, up to totalCap
    bool totalCapped = false;  // more pages matched than were counted
};

// Reads a stored index and answers queries. Thread-safe for concurrent Find
// calls once loaded. Query syntax: words (all must occur), "exact phrase",
// case- and accent-insensitive; CJK text matches as substrings.
class BookSearch {
public:
    // Takes the index entry's plain bytes. Returns null and sets error (naming
    // the field and offset) when the bytes are damaged.
    static std::unique_ptr<BookSearch> Load(std::vector<std::uint8_t> bytes, std::string& error);
    virtual ~BookSearch() = default;

    virtual SearchResults Find(std::string_view query, std::size_t limit) const = 0;
};

}  // namespace pw
