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

// A title that starts with what a reader has typed, or has a word that does.
struct SearchSuggestion {
    std::string title;  // UTF-8, without the tail most of the book's titles share
    std::string path;  // entry name of the page
};

// The entries of a book that a stored index is read from, by need.
class SearchPartSource {
public:
    virtual ~SearchPartSource() = default;
    // The plain bytes of the index entry `name`. False when the book has no
    // such entry (`error` left empty) or it is damaged (`error` says how).
    virtual bool ReadPart(std::string_view name, std::vector<std::uint8_t>& out, std::string& error) const = 0;
    // The plain bytes of the packed file `path` (snippets of text files).
    virtual bool ReadFile(std::string_view path, std::vector<std::uint8_t>& out, std::string& error) const = 0;
};

// Reads a stored index and answers queries. Thread-safe for concurrent Find
// and Suggest calls once loaded. Query syntax: words (all must occur; a word
// also finds longer words it starts), "exact phrase", case- and
// accent-insensitive; CJK text matches by its characters.
class BookSearch {
public:
    // The index a book stores: in parts read by need ("SearchHead" ...), else
    // the whole-text index of earlier books ("SearchIndex" ...). Null with
    // `error` empty when the book has neither, with `error` set (naming the
    // entry, field and offset) when what it has is damaged.
    static std::unique_ptr<BookSearch> Open(std::shared_ptr<const SearchPartSource> source, std::string& error);
    // Takes a whole-text index's plain bytes (the parts of "SearchIndex"
    // joined). Returns null and sets error (naming the field and offset)
    // when the bytes are damaged.
    static std::unique_ptr<BookSearch> Load(std::vector<std::uint8_t> bytes, std::string& error);
    virtual ~BookSearch() = default;

    virtual SearchResults Find(std::string_view query, std::size_t limit) const = 0;
    // Titles for what a reader has typed so far, best first; none where the
    // engine keeps no titles.
    virtual std::vector<SearchSuggestion> Suggest(std::string_view, std::size_t) const { return {}; }
};

// The index in parts, when the source holds its head: null with `error` empty
// when it does not, with `error` set when the head is damaged.
std::unique_ptr<BookSearch> OpenPartsSearch(std::shared_ptr<const SearchPartSource> source, std::string& error);

}  // namespace pw
